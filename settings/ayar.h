#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;
class SpinEdit;
struct Services;

// The settings window "AYARLAR": places, calibration jog, tolerance and the
// average tilt calculator. Created once at start-up, shown modally from the
// main window, hidden again, never rebuilt.
class Tayarf : public QDialog
{
    Q_OBJECT

public:
    explicit Tayarf(Services& services);
    ~Tayarf() override;

    // Handlers of this window.
    void FormCreate(QObject* Sender);
    // Closes the window; the modal showing returns. Whatever runs goes on.
    void cikisClick(QObject* Sender);

    // The tracking tolerance in whole degrees, as automatic run reads it on
    // every tick: the whole number the spin's text holds now, typed or not
    // yet brought into range, or 1 when the text is no whole number.
    int hassasiyetValue() const;

    // Tolerance and exit.
    QLabel* Label5 = nullptr;
    SpinEdit* hassasiyet = nullptr;
    QPushButton* cikis = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void setTabOrder();
    void connectHandlers();

    Services& services_;
};

extern Tayarf* ayarf;
