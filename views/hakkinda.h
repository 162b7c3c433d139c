#pragma once

#include <QDialog>

struct Services;

// The about window "Program Hakkında": photograph, credits and a small
// animation of the sun and the panel.
class Thakkindaf : public QDialog
{
    Q_OBJECT

public:
    explicit Thakkindaf(Services& services);
    ~Thakkindaf() override;

private:
    Services& services_;
};

extern Thakkindaf* hakkindaf;
