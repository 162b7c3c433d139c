#pragma once

#include <QWidget>

struct Services;

// The graph window "Eşzamanlı Grafik": the sun turned to the target angle and
// the panel turned to the motor angle, shown above the main window.
class Tresimf : public QWidget
{
    Q_OBJECT

public:
    explicit Tresimf(Services& services);
    ~Tresimf() override;

private:
    Services& services_;
};

extern Tresimf* resimf;
