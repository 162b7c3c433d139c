#include "toolkit/windowtimer.h"

WindowTimer::WindowTimer(const QString& name, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
    // A child, so that it moves with its owner to the owner's thread.
    timer_.setParent(this);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &WindowTimer::tick);
}

void WindowTimer::setEnabled(bool enabled)
{
    if (enabled == timer_.isActive())
        return;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}
