// Real-time priority on this machine, as it is, and in a child process whose
// RLIMIT_RTPRIO is lowered and whose CAP_SYS_NICE is dropped, so that the
// refusals are seen even when the tests run as root.

#include "toolkit/realtime.h"

#include <QByteArray>
#include <QDataStream>
#include <QTest>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

class TestRealtime : public QObject
{
    Q_OBJECT

private slots:
    void theAnswerIsWhatTheThreadHolds_data();
    void theAnswerIsWhatTheThreadHolds();
    void aLowLimitRefusesWithItsNumber_data();
    void aLowLimitRefusesWithItsNumber();
    void theEngineNeverRunsAboveTheGuard_data();
    void theEngineNeverRunsAboveTheGuard();
};

namespace {

// A thread's scheduling, as the system shows it after the ask.
struct Held
{
    int policy = -1;
    int priority = -1;
    int policyAgain = -1; // sched_getscheduler's word, which must agree
};

Held heldByThisThread()
{
    Held held;
    sched_param parameters{};
    if (::pthread_getschedparam(::pthread_self(), &held.policy, &parameters) == 0)
        held.priority = parameters.sched_priority;
    held.policyAgain = ::sched_getscheduler(0);
    return held;
}

// An ask on a thread of its own, and what that thread holds after it.
struct Asked
{
    RealtimeOutcome outcome;
    Held before;
    Held after;
};

Asked askOnFreshThread(const std::function<RealtimeOutcome()>& ask)
{
    Asked asked;
    std::thread([&] {
        asked.before = heldByThisThread();
        asked.outcome = ask();
        asked.after = heldByThisThread();
    }).join();
    return asked;
}

// The answer agrees with the thread: granted, it runs SCHED_FIFO at the
// priority; refused, as it was, and it is told why.
void verifyAgrees(const Asked& asked, int priority)
{
    QCOMPARE(asked.after.policyAgain, asked.after.policy);
    if (asked.outcome.granted) {
        QCOMPARE(asked.outcome.priority, priority);
        QVERIFY(asked.outcome.refusal.isEmpty());
        QCOMPARE(asked.after.policy, SCHED_FIFO);
        QCOMPARE(asked.after.priority, priority);
    } else {
        QCOMPARE(asked.outcome.priority, 0);
        QCOMPARE(asked.after.policy, asked.before.policy);
        QCOMPARE(asked.after.priority, asked.before.priority);
        QVERIFY2(asked.outcome.refusal.startsWith(u"Gerçek zamanlı öncelik verilmedi ("),
                 qPrintable(asked.outcome.refusal));
        QVERIFY2(asked.outcome.refusal.endsWith(u"): izleme normal öncelikle sürüyor."),
                 qPrintable(asked.outcome.refusal));
        QVERIFY(!asked.outcome.refusal.contains(u'\n'));
    }
}

bool holdsSysNice()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return ::syscall(SYS_capget, &header, data) == 0 &&
           (data[0].effective & (1u << CAP_SYS_NICE)) != 0;
}

// Drops CAP_SYS_NICE from the calling thread, and so from the threads it
// starts after.
void dropSysNice()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    data[0].inheritable &= ~(1u << CAP_SYS_NICE);
    ::syscall(SYS_capset, &header, data);
}

// The child's exit status when setrlimit refuses the limit.
constexpr int kLimitUnset = 2;

// What a child tells of its asks.
struct ChildReport
{
    bool ran = false;     // the child ran to its end and told
    bool unset = false;   // the system would not set its limit (a hard limit below it)
    bool sysNice = false; // it still held CAP_SYS_NICE when it asked
    QList<Asked> asked;
};

QDataStream& operator<<(QDataStream& out, const Held& held)
{
    return out << held.policy << held.priority << held.policyAgain;
}
QDataStream& operator>>(QDataStream& in, Held& held)
{
    return in >> held.policy >> held.priority >> held.policyAgain;
}

// In a child process with RLIMIT_RTPRIO at `limit` and no CAP_SYS_NICE (if it
// can be dropped), or as this process is for a limit of kAsThisProcess:
// `asks` one after another, each on a fresh thread, each handed what the ones
// before it gave.
constexpr int kAsThisProcess = -1;
ChildReport inLimitedChild(int limit,
                           const std::function<RealtimeOutcome(const QList<Asked>& before)>& ask,
                           int asks)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("no pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        qFatal("no fork");
    if (pid == 0) {
        ::close(pipeEnds[0]);
        if (limit != kAsThisProcess) {
            const rlimit lowered{rlim_t(limit), rlim_t(limit)};
            if (::setrlimit(RLIMIT_RTPRIO, &lowered) != 0)
                ::_exit(kLimitUnset);
            dropSysNice();
        }
        QList<Asked> asked;
        for (int i = 0; i < asks; ++i)
            asked.append(askOnFreshThread([&] { return ask(asked); }));
        QByteArray told;
        QDataStream out(&told, QIODevice::WriteOnly);
        out << holdsSysNice() << qsizetype(asked.size());
        for (const Asked& one : asked)
            out << one.outcome.granted << one.outcome.priority << one.outcome.refusal << one.before
                << one.after;
        for (qsizetype sent = 0; sent < told.size();) {
            const ssize_t n = ::write(pipeEnds[1], told.constData() + sent, told.size() - sent);
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildReport report;
    report.unset = WIFEXITED(status) && WEXITSTATUS(status) == kLimitUnset;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return report;
    QDataStream in(told);
    qsizetype count = 0;
    in >> report.sysNice >> count;
    for (qsizetype i = 0; i < count; ++i) {
        Asked one;
        in >> one.outcome.granted >> one.outcome.priority >> one.outcome.refusal >> one.before >>
            one.after;
        report.asked.append(one);
    }
    report.ran = in.status() == QDataStream::Ok;
    return report;
}

// Raising RLIMIT_RTPRIO above its hard limit takes CAP_SYS_RESOURCE.
QString unsetText(int limit)
{
    rlimit now{};
    ::getrlimit(RLIMIT_RTPRIO, &now);
    return u"the hard RLIMIT_RTPRIO is %1 here and the child could not raise it to %2"_qs
        .arg(qulonglong(now.rlim_max))
        .arg(limit);
}

const char* kStillNice = "this process holds CAP_SYS_NICE and could not drop it in its child: "
                         "the kernel grants it any priority whatever its RLIMIT_RTPRIO";

} // namespace

void TestRealtime::theAnswerIsWhatTheThreadHolds_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("named"); // in the refusal, if refused

    QTest::newRow("the engine's") << kEngineRealtimePriority << QStringLiteral("RLIMIT_RTPRIO");
    QTest::newRow("the drive guard's")
        << kDriveGuardRealtimePriority << QStringLiteral("RLIMIT_RTPRIO");
    QTest::newRow("below SCHED_FIFO's range") << 0 << QStringLiteral("SCHED_FIFO 1 ile 99 arası");
    QTest::newRow("above SCHED_FIFO's range") << 100 << QStringLiteral("SCHED_FIFO 1 ile 99 arası");
}

void TestRealtime::theAnswerIsWhatTheThreadHolds()
{
    QFETCH(int, priority);
    QFETCH(QString, named);

    const Held mainBefore = heldByThisThread();
    const Asked asked = askOnFreshThread([&] { return askRealtimePriority(priority); });
    verifyAgrees(asked, priority);
    if (!asked.outcome.granted) {
        QVERIFY2(asked.outcome.refusal.contains(u"istenen %1"_qs.arg(priority)),
                 qPrintable(asked.outcome.refusal));
        QVERIFY2(asked.outcome.refusal.contains(named), qPrintable(asked.outcome.refusal));
    }
    if (priority < 1 || priority > 99)
        QVERIFY(!asked.outcome.granted);
    qInfo("%s", asked.outcome.granted ? "granted" : qPrintable(asked.outcome.refusal));
    // The ask is the calling thread's alone.
    const Held mainAfter = heldByThisThread();
    QCOMPARE(mainAfter.policy, mainBefore.policy);
    QCOMPARE(mainAfter.priority, mainBefore.priority);
}

void TestRealtime::aLowLimitRefusesWithItsNumber_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("refused"); // or else as the system lets it

    QTest::newRow("no real time at all") << 0 << kEngineRealtimePriority << true;
    QTest::newRow("the guard's above the limit") << 15 << kDriveGuardRealtimePriority << true;
    QTest::newRow("the engine's within the limit") << 15 << kEngineRealtimePriority << false;
    QTest::newRow("the guard's at the limit") << 20 << kDriveGuardRealtimePriority << false;
}

void TestRealtime::aLowLimitRefusesWithItsNumber()
{
    QFETCH(int, limit);
    QFETCH(int, priority);
    QFETCH(bool, refused);

    const ChildReport report = inLimitedChild(
        limit, [&](const QList<Asked>&) { return askRealtimePriority(priority); }, 1);
    if (report.unset)
        QSKIP(qPrintable(unsetText(limit)));
    QVERIFY(report.ran);
    if (report.sysNice)
        QSKIP(kStillNice);
    const Asked& asked = report.asked.at(0);
    verifyAgrees(asked, priority);
    if (refused)
        QVERIFY(!asked.outcome.granted);
    // Refused within the limit, only the system's own text can say why.
    const QString limitText = u"RLIMIT_RTPRIO %1"_qs.arg(limit);
    if (refused)
        QCOMPARE(asked.outcome.refusal,
                 u"Gerçek zamanlı öncelik verilmedi (istenen %1, %2): izleme normal öncelikle "
                 u"sürüyor."_qs.arg(priority)
                     .arg(limitText));
    else if (!asked.outcome.granted)
        QVERIFY2(asked.outcome.refusal.contains(limitText + u": "_qs),
                 qPrintable(asked.outcome.refusal));
}

void TestRealtime::theEngineNeverRunsAboveTheGuard_data()
{
    QTest::addColumn<int>("limit"); // RLIMIT_RTPRIO, or kAsThisProcess
    QTest::addColumn<int>("guard");
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("engineRefused"); // or else as the system lets it

    QTest::newRow("the limit lets the engine's through but not the guard's")
        << 15 << kDriveGuardRealtimePriority << kEngineRealtimePriority << true;
    QTest::newRow("no real time at all")
        << 0 << kDriveGuardRealtimePriority << kEngineRealtimePriority << true;
    QTest::newRow("as this process may")
        << kAsThisProcess << kDriveGuardRealtimePriority << kEngineRealtimePriority << false;
    QTest::newRow("the engine's not below the guard's") << kAsThisProcess << 10 << 10 << true;
    QTest::newRow("the engine's above the guard's") << kAsThisProcess << 10 << 20 << true;
}

void TestRealtime::theEngineNeverRunsAboveTheGuard()
{
    QFETCH(int, limit);
    QFETCH(int, guard);
    QFETCH(int, engine);
    QFETCH(bool, engineRefused);

    const ChildReport report = inLimitedChild(
        limit,
        [&](const QList<Asked>& before) {
            return before.isEmpty() ? askRealtimePriority(guard)
                                    : askRealtimePriorityBelow(engine, before.at(0).outcome);
        },
        2);
    if (report.unset)
        QSKIP(qPrintable(unsetText(limit)));
    QVERIFY(report.ran);
    if (report.sysNice && limit != kAsThisProcess)
        QSKIP(kStillNice);
    const Asked& guardAsked = report.asked.at(0);
    const Asked& engineAsked = report.asked.at(1);
    verifyAgrees(guardAsked, guard);
    verifyAgrees(engineAsked, engine);
    if (engineRefused)
        QVERIFY(!engineAsked.outcome.granted);
    // Refused because the guard was, the engine tells the guard's reason: the
    // program shows it once.
    if (!guardAsked.outcome.granted)
        QCOMPARE(engineAsked.outcome.refusal, guardAsked.outcome.refusal);
    if (engineAsked.outcome.granted) {
        QVERIFY(guardAsked.outcome.granted);
        QVERIFY(guardAsked.outcome.priority > engineAsked.outcome.priority);
    }
}

QTEST_GUILESS_MAIN(TestRealtime)
#include "tst_realtime.moc"
