#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// A window timer with the classic toolkit's semantics: enabling a timer that
// is already enabled changes nothing. (QTimer::start() on a running timer
// restarts it, so a 2 ms tick that keeps "enabling" a 5 ms timer would keep
// that timer from ever firing.)
class WindowTimer : public QObject
{
    Q_OBJECT

public:
    WindowTimer(const QString& name, std::chrono::milliseconds interval, QObject* parent);

    void setEnabled(bool enabled);
    bool isEnabled() const { return timer_.isActive(); }
    std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }

signals:
    void tick();

private:
    QTimer timer_;
};
