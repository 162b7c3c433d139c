#pragma once

#include <QWidget>

class QLineEdit;
class RotatableImage;
struct Services;

// The graph window "Eşzamanlı Grafik": the sun turned to the target angle and
// the panel turned to the motor angle, shown above the main window. It is for
// display only: no border, and it hands the activation back to the main window.
class Tresimf : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 799;
    static constexpr int kHeight = 499;

    explicit Tresimf(Services& services);
    ~Tresimf() override;

    // Handlers of this window.
    void FormShow(QObject* Sender);
    void FormActivate(QObject* Sender);
    // The main window's target field changed / a drive tick moved motoraci.
    void targetChanged();
    void motorAngleChanged();

    RotatableImage* gunesresim = nullptr;
    RotatableImage* panelresim = nullptr;
    QLineEdit* Edit1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    Services& services_;
};

extern Tresimf* resimf;
