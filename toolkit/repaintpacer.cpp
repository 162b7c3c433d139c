#include "toolkit/repaintpacer.h"

#include <QWidget>

RepaintPacer::RepaintPacer(QWidget* widget, std::chrono::milliseconds interval)
    : QObject(widget), widget_(widget), interval_(interval)
{
    pending_.setSingleShot(true);
    pending_.setTimerType(Qt::PreciseTimer);
    connect(&pending_, &QTimer::timeout, this, &RepaintPacer::repaintNow);
}

void RepaintPacer::aboutToChange()
{
    if (pending_.isActive())
        return; // the change is painted with the one already waiting
    const auto since = std::chrono::milliseconds(sinceRepaint_.isValid() ? sinceRepaint_.elapsed()
                                                                         : interval_.count());
    if (since >= interval_) {
        sinceRepaint_.start();
        return; // painted as usual, at the next paint
    }
    // Held back until the interval is over. With its updates off the widget
    // keeps what it last painted on the screen.
    widget_->setUpdatesEnabled(false);
    pending_.start(interval_ - since);
}

void RepaintPacer::repaintNow()
{
    sinceRepaint_.start();
    // Turning updates on again repaints the widget with what it shows now.
    widget_->setUpdatesEnabled(true);
}
