// The signals that would end or stop the program past its orderly way out:
// which inherited ignores stay, and what a real fault (a stack overflow on the
// guard's thread among them), an ignored write failure and a stop without the
// guard do. The faults run in a child (this
// program again), whose port tells the parent every write and lock-free off.

#include "app/emergencyoff.h"
#include "app/stopsignals.h"
#include "port/driveguard.h"
#include "port/lines.h"
#include "support/tellingport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* kChild = "--child";

// A stop value nobody reaches, so that the compiler sees an end to the
// recursion below and warns of none.
volatile int overflowEnd = -1;

// Each call keeps a page of its own on the stack and reads it after the next
// call returns, so that the compiler can make neither a loop nor a tail call
// of it: the thread runs out of stack.
[[gnu::noinline]] int overflow(int depth)
{
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth == overflowEnd)
        return 0;
    return overflow(depth + 1) + page[0];
}

int crash(const char* how)
{
    if (std::strcmp(how, "segv") == 0) {
        // A page that may not be touched: a null pointer would be caught by
        // UndefinedBehaviorSanitizer before it faults.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    } else if (std::strcmp(how, "ill") == 0) {
        __builtin_trap();
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "fpe") == 0) {
        ::raise(SIGFPE);
    } else if (std::strcmp(how, "bus") == 0) {
        ::kill(::getpid(), SIGBUS);
    }
    return 0;
}

// Runs as the program would, with or without a guard, drive line on, then
// does `how` to itself.
int childMain(const char* how, bool withGuard)
{
    TellingPort port;
    EmergencyOff emergency(port);
    std::optional<DriveGuard> guard;
    if (withGuard) {
        guard.emplace(port, 10s);
        guard->setSignalAction([&](int s) { StopSignals::act(*guard, s); });
    }
    StopSignals stops(guard ? &*guard : nullptr);
    PortBackend& windowsPort = guard ? static_cast<PortBackend&>(*guard) : port;
    windowsPort.writeByte(kDataPort, 0x81);

    if (std::strcmp(how, "quit") == 0) {
        ::kill(::getpid(), SIGQUIT);
        // Dies there; the guard's thread may need a moment.
        ::sleep(5);
        return 3;
    }
    if (std::strcmp(how, "guard-overflow") == 0) {
        // The guard's thread has no room left on its own stack for the
        // crash handler.
        guard->setSignalAction([](int) { overflow(0); });
        guard->post(SIGUSR1);
        ::sleep(5);
        return 3;
    }
    if (std::strcmp(how, "write-past-limit") == 0) {
        // SIGXFSZ ignored: the write fails and says so, the program lives.
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        char path[] = "/tmp/zenitra-fsize-XXXXXX";
        const int fd = ::mkstemp(path);
        ::unlink(path);
        char block[8192] = {};
        const ssize_t written = ::write(fd, block, sizeof block);
        const ssize_t beyond = ::write(fd, block, sizeof block);
        const bool told = written == 4096 && beyond < 0 && errno == EFBIG;
        // And a write to a pipe nobody reads: EPIPE instead of SIGPIPE.
        int ends[2];
        const bool piped = ::pipe(ends) == 0 && ::close(ends[0]) == 0 &&
                           ::write(ends[1], block, 1) < 0 && errno == EPIPE;
        return told && piped ? 0 : 1;
    }
    return crash(how);
}

} // namespace

class TestStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void inheritedIgnores_data();
    void inheritedIgnores();
    void aFaultSwitchesTheLinesOffThenCrashes_data();
    void aFaultSwitchesTheLinesOffThenCrashes();
    void aQuitSwitchesTheLinesOffThenDumps_data();
    void aQuitSwitchesTheLinesOffThenDumps();
    void failingWritesReturnTheirError();
    void onlyOneAtATime();
};

void TestStopSignals::inheritedIgnores_data()
{
    QTest::addColumn<int>("ignored"); // ignored when the program starts
    QTest::addColumn<bool>("kept");
    // The terminal's way to end a program, which a script's "zenitra &"
    // starts ignored: kill -QUIT must still work.
    QTest::newRow("SIGQUIT") << SIGQUIT << false;
    // An ignored one only puts the end off to the hard limit's SIGKILL.
    QTest::newRow("SIGXCPU") << SIGXCPU << false;
    // Ignored, a terminal stop stops nothing, so nothing runs on unseen.
    QTest::newRow("SIGTSTP") << SIGTSTP << true;
    QTest::newRow("SIGTTIN") << SIGTTIN << true;
    QTest::newRow("SIGTTOU") << SIGTTOU << true;
    QTest::newRow("SIGSEGV") << SIGSEGV << false;
    QTest::newRow("SIGABRT") << SIGABRT << false;
}

void TestStopSignals::inheritedIgnores()
{
    QFETCH(int, ignored);
    QFETCH(bool, kept);
    struct sigaction before = {};
    ::sigaction(ignored, nullptr, &before);
    std::signal(ignored, SIG_IGN);
    {
        TellingPort port;
        DriveGuard guard(port, 10s);
        StopSignals stops(&guard);
        QCOMPARE(stops.handles(ignored), !kept);
        struct sigaction now = {};
        ::sigaction(ignored, nullptr, &now);
        QCOMPARE(now.sa_handler == SIG_IGN, kept);
        // The write failures' signals are ignored whatever came before.
        for (int signalNumber : StopSignals::kIgnored) {
            ::sigaction(signalNumber, nullptr, &now);
            QVERIFY(now.sa_handler == SIG_IGN);
        }
    }
    // What was there before comes back, the ignore included.
    struct sigaction after = {};
    ::sigaction(ignored, nullptr, &after);
    QVERIFY(after.sa_handler == SIG_IGN);
    ::sigaction(ignored, &before, nullptr);
}

void TestStopSignals::aFaultSwitchesTheLinesOffThenCrashes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("a write to a page nobody may touch") << "segv" << SIGSEGV;
    QTest::newRow("a trap instruction") << "ill" << SIGILL;
    QTest::newRow("abort()") << "abort" << SIGABRT;
    QTest::newRow("SIGFPE raised") << "fpe" << SIGFPE;
    QTest::newRow("SIGBUS sent") << "bus" << SIGBUS;
    QTest::newRow("a stack overflow on the guard's thread") << "guard-overflow" << SIGSEGV;
}

// The lock-free off, then the signal's own default action: the child ends
// by the same signal, as a core dump or a crash reporter needs.
void TestStopSignals::aFaultSwitchesTheLinesOffThenCrashes()
{
    QFETCH(QString, how);
    QFETCH(int, signalNumber);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under AddressSanitizer its own handlers would take the fault first.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                                          "handle_sigill=0:handle_abort=0:detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChild), how, QStringLiteral("guard")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), signalNumber);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("DX"));
}

void TestStopSignals::aQuitSwitchesTheLinesOffThenDumps_data()
{
    QTest::addColumn<bool>("guard");
    QTest::addColumn<QByteArray>("told");
    // The guard's thread switches off the orderly way and holds the lines
    // off; without a guard, the handler takes the lock-free path.
    QTest::newRow("with the guard") << true << QByteArray("Do");
    QTest::newRow("without a guard") << false << QByteArray("DX");
}

void TestStopSignals::aQuitSwitchesTheLinesOffThenDumps()
{
    QFETCH(bool, guard);
    QFETCH(QByteArray, told);
    QProcess child;
    child.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChild), QStringLiteral("quit"),
                 guard ? QStringLiteral("guard") : QStringLiteral("alone")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), SIGQUIT);
    QCOMPARE(child.readAllStandardOutput(), told);
}

void TestStopSignals::failingWritesReturnTheirError()
{
    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(kChild), QStringLiteral("write-past-limit"), QStringLiteral("guard")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestStopSignals::onlyOneAtATime()
{
    TellingPort port;
    {
        StopSignals first(nullptr);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, StopSignals(nullptr));
        EmergencyOff emergency(port);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EmergencyOff{port});
    }
    StopSignals next(nullptr); // free again once the first has gone
    EmergencyOff emergency(port);
}

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], kChild) == 0)
        return childMain(argv[2], std::strcmp(argv[3], "guard") == 0);
    QCoreApplication app(argc, argv);
    TestStopSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stopsignals.moc"
