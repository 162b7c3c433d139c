#pragma once

#include <QDialog>

struct Services;

// The settings window "AYARLAR": places, calibration jog, tolerance and the
// average tilt calculator. Shown modally from the main window.
class Tayarf : public QDialog
{
    Q_OBJECT

public:
    explicit Tayarf(Services& services);
    ~Tayarf() override;

    void FormCreate(QObject* Sender);

private:
    Services& services_;
};

extern Tayarf* ayarf;
