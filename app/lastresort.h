#pragma once

#include <QApplication>

#include <atomic>
#include <exception>
#include <functional>

class DriveGuard;

// The program's application object, and with it the last-resort guard. No
// exception should ever reach the event loop: the handler guard takes the
// program's own errors. One that does anyway (a HandlerError that slipped past
// its guard included) runs the safe stop, is written to stderr, and the program
// ends at once with kUnexpectedErrorStatus. std::terminate switches the lines
// off through the guard's lock-free path, reports, and runs the safe stop too
// before the program aborts. The lines go off before anything is written:
// stderr can block (a terminal that nobody reads).
class ZenitraApplication : public QApplication
{
    Q_OBJECT

public:
    static constexpr int kUnexpectedErrorStatus = 70; // EX_SOFTWARE

    ZenitraApplication(int& argc, char** argv);
    ~ZenitraApplication() override;

    // What must happen before the program ends abnormally: switch both drive
    // lines off. It may run on whatever thread fails, so it must not wait
    // long on a lock that thread holds. Replaces what stopThrough() set.
    void setSafeStop(std::function<void()> safeStop);
    // The program's stops, through the drive guard. On std::terminate its
    // lock-free off comes first, whatever lock the failing thread holds, and
    // holds every later write off; the safe stop is its orderly off, held off
    // to the end, which does not wait on a lock its own thread holds.
    void stopThrough(DriveGuard& guard);

    // How the program ends after an unexpected error; the default flushes the
    // standard streams and calls std::_Exit. Not QCoreApplication::exit(): a
    // handler waiting in a modal box's nested loop would carry on afterwards
    // and could switch a drive line back on. Not std::exit(): destroying static
    // objects while the windows still live can crash or hang on the way out.
    // Tests put a recorder here so that they live on.
    void setExitAction(std::function<void(int status)> exitAction);

    // Runs the safe stop unless it is already running (a failure inside it);
    // an exception of its own is written to stderr, never thrown.
    void runSafeStop() noexcept;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    [[noreturn]] static void onTerminate();
    void fail(const QString& what, const QEvent* event);

    std::function<void()> safeStop_;
    // Read by whatever thread fails, while the windows' thread may set it.
    std::atomic<DriveGuard*> lockFreeStop_ = nullptr;
    std::function<void(int)> exitAction_;
    std::terminate_handler previousTerminate_ = nullptr;
    std::atomic<bool> stopping_ = false;
};
