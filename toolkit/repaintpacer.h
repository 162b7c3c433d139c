#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

// Lets a widget repaint at most once an interval, whatever the rate of what
// it shows. What it shows changes at once (a reader of its text always finds
// the last one); a change that comes within the interval after the last
// repaint is painted at the interval's end, so the last value is always the
// one on the screen.
class RepaintPacer : public QObject
{
public:
    // 25 repaints a second: the eye sees no more, and the motor angle may
    // change 34 times a second at 3 degrees a second.
    static constexpr std::chrono::milliseconds kInterval{40};

    explicit RepaintPacer(QWidget* widget, std::chrono::milliseconds interval = kInterval);

    // Called just before what the widget shows changes.
    void aboutToChange();

private:
    void repaintNow();

    QWidget* widget_;
    std::chrono::milliseconds interval_;
    QElapsedTimer sinceRepaint_;
    QTimer pending_;
};
