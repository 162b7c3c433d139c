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

    // The tracking tolerance in whole degrees, as automatic run reads it on
    // every tick: the whole number the spin's text holds now, typed or not
    // yet brought into range, or 1 when the text is no whole number.
    int hassasiyetValue() const;

private:
    Services& services_;
};

extern Tayarf* ayarf;
