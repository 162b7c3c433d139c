#include "app/lastresort.h"

#include "port/driveguard.h"

#include <QMetaEnum>

#include <cstdio>
#include <cstdlib>

namespace {

void writeError(const QString& line)
{
    std::fputs(qPrintable(QStringLiteral("zenitra: %1\n").arg(line)), stderr);
    std::fflush(stderr);
}

// A type without a name in Qt's enum, such as a registered 1001, is shown as its number.
QString eventName(const QEvent* event)
{
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    return key != nullptr ? QString::fromLatin1(key) : QString::number(event->type());
}

void flushAndExit(int status)
{
    // std::_Exit need not flush the stdio buffers, so every open output stream is flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

// Reached through std::terminate: a noexcept function that threw, an exception
// on a thread with nobody to catch it, a throw during unwinding. The failing
// thread may be inside a backend call with the guard's lock held, and nothing
// unwinds it: only the lock-free path is sure to switch the lines off.
void ZenitraApplication::onTerminate()
{
    std::terminate_handler previous = nullptr;
    if (auto* app = dynamic_cast<ZenitraApplication*>(QCoreApplication::instance())) {
        if (DriveGuard* guard = app->lockFreeStop_.load())
            guard->switchDriveLinesOffNow();
        writeError(QStringLiteral("terminate called; running the safe stop"));
        app->runSafeStop();
        previous = app->previousTerminate_;
    }
    // The standard library's own handler names the exception, then aborts.
    if (previous != nullptr && previous != onTerminate)
        previous();
    std::abort();
}

ZenitraApplication::ZenitraApplication(int& argc, char** argv)
    : QApplication(argc, argv), exitAction_(flushAndExit),
      previousTerminate_(std::set_terminate(onTerminate))
{
}

ZenitraApplication::~ZenitraApplication()
{
    std::set_terminate(previousTerminate_);
}

void ZenitraApplication::setSafeStop(std::function<void()> safeStop)
{
    lockFreeStop_ = nullptr;
    safeStop_ = std::move(safeStop);
}

void ZenitraApplication::stopThrough(DriveGuard& guard)
{
    safeStop_ = [&guard] { guard.holdOffToTheEnd(); };
    lockFreeStop_ = &guard;
}

void ZenitraApplication::setExitAction(std::function<void(int status)> exitAction)
{
    exitAction_ = std::move(exitAction);
}

void ZenitraApplication::runSafeStop() noexcept
{
    // The exchange tests and sets in one step, so a second caller, nested or on another thread,
    // returns at once without waiting for the first.
    if (!safeStop_ || stopping_.exchange(true))
        return;
    try {
        safeStop_();
    } catch (const std::exception& error) {
        writeError(QStringLiteral("the safe stop failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        writeError(QStringLiteral("the safe stop failed"));
    }
    // Cleared so that a later failure runs the stop again, as when the exit action returns.
    stopping_ = false;
}

bool ZenitraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()), event);
    } catch (...) {
        fail(QStringLiteral("an exception of unknown type"), event);
    }
    return false;
}

// The receiver is left alone here: whatever threw may have destroyed it. The
// stop comes before the report, and does not wait on the guard's lock even
// where this thread still holds it further out (an event sent from inside a
// backend call).
void ZenitraApplication::fail(const QString& what, const QEvent* event)
{
    runSafeStop();
    writeError(QStringLiteral("unexpected error while handling a %1 event: %2")
                   .arg(eventName(event), what));
    writeError(QStringLiteral("stopped; exiting with status %1").arg(kUnexpectedErrorStatus));
    exitAction_(kUnexpectedErrorStatus);
}
