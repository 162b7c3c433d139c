#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>

// Real time: runs the event loop without ever sleeping, until `done` holds or
// `limit` passes. QTest::qWait (and so QTRY_VERIFY) sleeps between its passes,
// which holds the timers back: a tick would come late, and what a test
// measures would grow by the sleep.
template <typename Done> bool processEventsUntil(Done done, std::chrono::milliseconds limit)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
