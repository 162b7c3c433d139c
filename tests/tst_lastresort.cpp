/*
 * Checks that an exception escaping an event handler makes ZenitraApplication run its safe stop
 * once and exit with 70. Inside the test process the exit action is replaced by one that records
 * the status, so control comes back and the effects can be examined. The real exit and
 * std::terminate would end the tests, so the program starts itself again as a child with an
 * environment variable naming the case, and initTestCase() turns that process into the child
 * before any test runs. init() clears the shared counters before each test.
 */
#include "app/lastresort.h"
#include "toolkit/errors.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

// The application object is made here rather than by the test framework,
// because the guard is the application object.
class TestLastResort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void anExceptionInAnEventStopsAndExits_data();
    void anExceptionInAnEventStopsAndExits();
    void aThrowingTimerSlotIsCaughtInTheEventLoop();
    void ordinaryEventsPassThrough();
    void aFailingSafeStopStillEndsTheProgram();
    void theRealExitEndsTheProgramWith70();
    void terminateRunsTheSafeStopBeforeAborting();

private:
    // The application keeps references to argc and argv, so these members must outlive it. They
    // are declared before app_ and are therefore destroyed after it.
    int argc_ = 1;
    char name_[16] = "tst_lastresort";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<ZenitraApplication> app_;
    int safeStops_ = 0;
    QList<int> exits_;
};

namespace {

constexpr auto kThrowingEvent = QEvent::User;

// Throws whatever it is told to from event(), as a handler that escaped its
// guard would; takes the event when it does not throw.
class Thrower : public QObject
{
public:
    std::function<void()> onEvent;

    bool event(QEvent* event) override
    {
        if (event->type() != kThrowingEvent)
            return QObject::event(event);
        if (onEvent)
            onEvent();
        return true;
    }
};

// What the code under test writes to stderr while it lives.
class StderrCapture
{
public:
    // Swaps the descriptor itself, so text written past stdio is caught too. The flush comes
    // first, or text buffered earlier would end up in the file.
    StderrCapture()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QString text()
    {
        // Restoring flushes what is still buffered into the file before it is read. The seek is
        // needed because the duplicated descriptor shares the file position, which stands at the
        // end.
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore()
    {
        // Makes a second call do nothing: text() restores, and the destructor then finds -1.
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

const char* kChildMode = "ZENITRA_LASTRESORT_CHILD";

// The child's part of the two tests that need the real ending: it never
// returns to the test framework.
[[noreturn]] void runChild(const QByteArray& mode, int& argc, char** argv)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ZenitraApplication app(argc, argv);
    // Flushed at once, since neither abort() nor _Exit() promises to write out buffered text; the
    // parent counts this line.
    app.setSafeStop([] {
        std::fputs("safe stop\n", stdout);
        std::fflush(stdout);
    });
    if (mode == "terminate")
        std::terminate();
    Thrower thrower;
    thrower.onEvent = [] { throw std::runtime_error("boom"); };
    QEvent event(kThrowingEvent);
    QCoreApplication::sendEvent(&thrower, &event);
    std::fputs("carried on\n", stdout);
    // Reached only if sendEvent() returned, and status 0 then fails the parent's check for 70.
    std::_Exit(0);
}

struct ChildRun
{
    QProcess::ExitStatus exitStatus;
    int exitCode;
    QString out;
    QString err;
};

// Runs this same executable with kChildMode set to mode, so the child branches off in
// initTestCase() and does not run the tests again.
ChildRun runSelfAsChild(const char* mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildMode), QLatin1String(mode));
    env.insert(QStringLiteral("QTEST_DISABLE_CORE_DUMP"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(60'000))
        child.kill();
    return {child.exitStatus(), child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()),
            QString::fromUtf8(child.readAllStandardError())};
}

} // namespace

void TestLastResort::initTestCase()
{
    // Comes before app_ is made, because a process can hold only one QCoreApplication and
    // runChild() makes its own.
    const QByteArray mode = qgetenv(kChildMode);
    if (!mode.isEmpty())
        runChild(mode, argc_, argv_);
    app_ = std::make_unique<ZenitraApplication>(argc_, argv_);
    app_->setSafeStop([this] { ++safeStops_; });
    // Recording the status in place of exiting lets the tests go on after the guard has acted.
    app_->setExitAction([this](int status) { exits_.append(status); });
}

void TestLastResort::init()
{
    safeStops_ = 0;
    exits_.clear();
}

void TestLastResort::anExceptionInAnEventStopsAndExits_data()
{
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("what");

    QTest::newRow("std::runtime_error")
        << std::function<void()>([] { throw std::runtime_error("boom"); })
        << QStringLiteral("boom");
    QTest::newRow("a handler error past its guard") << std::function<void()>([] {
        throw zenitra::HandlerError(QStringLiteral("Kayıt açılamadı"));
    }) << QStringLiteral("Kayıt açılamadı");
    QTest::newRow("not an exception class") << std::function<void()>([] { throw 42; })
                                            << QStringLiteral("an exception of unknown type");
}

void TestLastResort::anExceptionInAnEventStopsAndExits()
{
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, what);

    Thrower receiver;
    receiver.onEvent = thrower;
    QEvent event(kThrowingEvent);
    StderrCapture err;
    // The guard swallows the exception and reports the event as not handled.
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), false);
    QCOMPARE(safeStops_, 1);
    QCOMPARE(exits_, QList<int>{70});
    QCOMPARE(err.text(),
             QStringLiteral("zenitra: unexpected error while handling a User event: %1\n"
                            "zenitra: stopped; exiting with status 70\n")
                 .arg(what));
}

void TestLastResort::aThrowingTimerSlotIsCaughtInTheEventLoop()
{
    StderrCapture err;
    // Even with a delay of 0 the slot runs from the event loop, which QTRY_COMPARE keeps turning
    // until the status appears.
    QTimer::singleShot(0, app_.get(), [] { throw std::logic_error("tick failed"); });
    QTRY_COMPARE(exits_, QList<int>{70});
    QCOMPARE(safeStops_, 1);
    QVERIFY(err.text().contains(QLatin1String("tick failed")));
}

void TestLastResort::ordinaryEventsPassThrough()
{
    Thrower receiver;
    QEvent handled(kThrowingEvent);                // nothing to throw
    QEvent ignored(QEvent::DynamicPropertyChange); // QObject leaves it
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &handled), true);
    // A caught exception gives false as well, so the two checks below are what tell an ignored
    // event from a failed one.
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &ignored), false);
    QCOMPARE(safeStops_, 0);
    QVERIFY(exits_.isEmpty());
}

void TestLastResort::aFailingSafeStopStillEndsTheProgram()
{
    app_->setSafeStop([this] {
        ++safeStops_;
        throw std::runtime_error("port gone");
    });
    Thrower receiver;
    receiver.onEvent = [] { throw std::runtime_error("boom"); };
    QEvent event(kThrowingEvent);
    StderrCapture err;
    QCoreApplication::sendEvent(&receiver, &event);
    // Read here and followed by a working safe stop before any check, because a failed check
    // returns from the function and would leave the throwing one in app_ for the tests that
    // follow.
    const QString text = err.text();
    app_->setSafeStop([this] { ++safeStops_; });

    QCOMPARE(safeStops_, 1);
    QCOMPARE(exits_, QList<int>{70});
    QVERIFY2(text.contains(QLatin1String("zenitra: the safe stop failed: port gone\n")),
             qPrintable(text));

    // The failure did not leave it stuck as running.
    app_->runSafeStop();
    QCOMPARE(safeStops_, 2);
}

void TestLastResort::theRealExitEndsTheProgramWith70()
{
    const ChildRun run = runSelfAsChild("exception");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 70);
    QCOMPARE(run.out.count(QLatin1String("safe stop\n")), 1);
    QVERIFY(!run.out.contains(QLatin1String("carried on")));
    QVERIFY2(run.err.contains(QLatin1String("unexpected error while handling a User event: boom")),
             qPrintable(run.err));
}

void TestLastResort::terminateRunsTheSafeStopBeforeAborting()
{
    const ChildRun run = runSelfAsChild("terminate");
    // abort() ends the process by a signal, which QProcess reports as a crash and not as a normal
    // exit.
    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QCOMPARE(run.out.count(QLatin1String("safe stop\n")), 1);
    QVERIFY2(run.err.contains(QLatin1String("zenitra: terminate called; running the safe stop")),
             qPrintable(run.err));
}

QTEST_APPLESS_MAIN(TestLastResort)
#include "tst_lastresort.moc"
