// The service's word to systemd, read from a datagram socket of the test's
// own that $NOTIFY_SOCKET names: READY, STATUS and STOPPING as they are
// sent, the watchdog's beats at their pace on a stepped clock, none while
// the tracker's monitor stands still, and no wait when systemd reads no more.

#include "port/services.h"
#include "port/simulatedtracker.h"
#include "service/systemdnotify.h"
#include "support/nooninputs.h"
#include "support/notifylistener.h"
#include "support/scripted.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/trackerengine.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

using namespace std::chrono_literals;

namespace {

// systemd's variables, as the service finds them.
void setWatchdog(const QByteArray& usec, const QByteArray& pid)
{
    if (usec.isEmpty())
        qunsetenv("WATCHDOG_USEC");
    else
        qputenv("WATCHDOG_USEC", usec);
    if (pid.isEmpty())
        qunsetenv("WATCHDOG_PID");
    else
        qputenv("WATCHDOG_PID", pid == "self" ? QByteArray::number(getpid()) : pid);
}

// The engine on the simulated tracker with its monitor running on real time.
struct Rig
{
    struct Display : TrackerDisplay
    {
        void showMotorAngle(long double) override {}
        void showManualRun(ManualRunState) override {}
        void showAutomaticRun(AutomaticRunState) override {}
        void showLineWatch(LineWatchRow) override {}
        void hideMotorState() override {}
    };

    Rig() : services{dialogs, clock, tracker}, engine(services, inputs, display, reports)
    {
        engine.FormCreate();
    }

    ScriptedDialogs dialogs;
    ScriptedClock clock{QDateTime(QDate(2007, 6, 21), QTime(12, 0))};
    SimulatedTracker tracker{SimulatorSettings{}};
    Services services;
    NoonInputs inputs;
    Display display;
    StatusReports reports{[](const QString&) {}, QString()};
    TrackerEngine engine;
};

qsizetype beatsIn(const QList<QByteArray>& messages)
{
    return messages.count(QByteArrayLiteral("WATCHDOG=1"));
}

} // namespace

class TestSystemdNotify : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void messages_data();
    void messages();
    void withoutNotifySocket();
    void beatPace_data();
    void beatPace();
    void fullQueueNeverWaits();
    void stalledMonitorSendsNoBeat();
};

void TestSystemdNotify::init()
{
    qunsetenv("NOTIFY_SOCKET");
    setWatchdog({}, {});
}

void TestSystemdNotify::messages_data()
{
    QTest::addColumn<bool>("abstract");
    QTest::newRow("a socket by its path") << false;
    QTest::newRow("a socket in the abstract namespace") << true;
}

// The start's word, the status line (one line, UTF-8) and the end's, in order.
void TestSystemdNotify::messages()
{
    QFETCH(bool, abstract);
    NotifyListener systemd(abstract);
    QVERIFY(systemd.bound());
    qputenv("NOTIFY_SOCKET", systemd.name());
    SystemdNotify notify;
    QVERIFY(notify.listening());

    notify.ready();
    notify.status(QStringLiteral("Takip ediliyor\nhedef 92,5°"));
    notify.stopping();
    const QList<QByteArray> expected{
        "READY=1", QStringLiteral("STATUS=Takip ediliyor hedef 92,5°").toUtf8(), "STOPPING=1"};
    QCOMPARE(systemd.take(), expected);
}

// Started by hand: every call does nothing, whatever the watchdog's variables say.
void TestSystemdNotify::withoutNotifySocket()
{
    NotifyListener systemd(false);
    setWatchdog("1000000", "self");
    std::chrono::nanoseconds now{0};
    SystemdNotify notify([&now] { return now; });
    QVERIFY(!notify.listening());
    notify.ready();
    for (int i = 0; i < 2000; ++i, now += 1ms)
        notify.beat();
    notify.stopping();
    QCOMPARE(systemd.take(), QList<QByteArray>());
}

void TestSystemdNotify::beatPace_data()
{
    QTest::addColumn<QByteArray>("usec");
    QTest::addColumn<QByteArray>("pid");
    QTest::addColumn<int>("beats");
    QTest::addColumn<std::chrono::milliseconds>("period");

    // beat() every millisecond for 2 s: at 0 ms, then each period.
    QTest::newRow("20 s watchdog: four a second")
        << QByteArray("20000000") << QByteArray() << 8 << 250ms;
    QTest::newRow("400 ms watchdog: twice an interval")
        << QByteArray("400000") << QByteArray() << 10 << 200ms;
    QTest::newRow("90 ms watchdog") << QByteArray("90000") << QByteArray() << 45 << 45ms;
    QTest::newRow("for this process") << QByteArray("1000000") << QByteArray("self") << 8 << 250ms;
    QTest::newRow("for another process") << QByteArray("1000000") << QByteArray("1") << 0 << 0ms;
    QTest::newRow("no watchdog") << QByteArray() << QByteArray() << 0 << 0ms;
    QTest::newRow("a watchdog of no time") << QByteArray("0") << QByteArray() << 0 << 0ms;
}

// The beats on the clock each one went at: the count, and the gap between
// two never longer than the period.
void TestSystemdNotify::beatPace()
{
    QFETCH(QByteArray, usec);
    QFETCH(QByteArray, pid);
    QFETCH(int, beats);
    QFETCH(std::chrono::milliseconds, period);
    NotifyListener systemd(false);
    qputenv("NOTIFY_SOCKET", systemd.name());
    setWatchdog(usec, pid);
    std::chrono::nanoseconds now{0};
    SystemdNotify notify([&now] { return now; });

    std::vector<std::chrono::nanoseconds> sent;
    for (; now < 2s; now += 1ms) {
        notify.beat();
        for (const QByteArray& message : systemd.take()) {
            QCOMPARE(message, QByteArray("WATCHDOG=1"));
            sent.push_back(now);
        }
    }
    QCOMPARE(int(sent.size()), beats);
    for (std::size_t i = 1; i < sent.size(); ++i)
        QCOMPARE(sent[i] - sent[i - 1], std::chrono::nanoseconds(period));
}

// A systemd that reads no more fills its queue: the beats go on without
// waiting, those that do not fit are dropped, and once it reads again the
// next beat reaches it.
void TestSystemdNotify::fullQueueNeverWaits()
{
    NotifyListener systemd(false);
    qputenv("NOTIFY_SOCKET", systemd.name());
    setWatchdog("20000000", {});
    std::chrono::nanoseconds now{0};
    SystemdNotify notify([&now] { return now; });

    // Far more than the kernel queues (net.unix.max_dgram_qlen), on its own
    // thread: a send that waits holds it until the socket goes.
    std::future<void> beating = std::async(std::launch::async, [&] {
        for (int i = 0; i < 5000; ++i, now += 1s)
            notify.beat();
    });
    if (beating.wait_for(20s) != std::future_status::ready) {
        systemd.close();
        beating.wait();
        QFAIL("a beat waited for systemd to read");
    }
    QVERIFY(beatsIn(systemd.take()) > 0);
    now += 1s;
    notify.beat();
    QCOMPARE(systemd.take(), QList<QByteArray>{"WATCHDOG=1"});
}

// The beats come from the tracker's monitor: while its tick stands still
// (a tracker's thread that hangs), systemd hears none, though the service's
// event loop runs on; they come again with the tick.
void TestSystemdNotify::stalledMonitorSendsNoBeat()
{
    NotifyListener systemd(false);
    qputenv("NOTIFY_SOCKET", systemd.name());
    setWatchdog("400000", {});
    SystemdNotify notify;
    Rig rig;
    notify.followMonitor(rig.engine);
    QVERIFY(rig.engine.guvenliktmr->isEnabled());

    QTest::qWait(1000);
    const qsizetype running = beatsIn(systemd.take());
    // One at the first tick, then one each 200 ms: never one a tick.
    QVERIFY2(running >= 2 && running <= 6, QByteArray::number(running));

    rig.engine.guvenliktmr->setEnabled(false);
    systemd.take();
    QTest::qWait(2000);
    QCOMPARE(systemd.take(), QList<QByteArray>());

    rig.engine.guvenliktmr->setEnabled(true);
    qsizetype again = 0;
    QTRY_VERIFY((again += beatsIn(systemd.take())) > 0);
}

QTEST_GUILESS_MAIN(TestSystemdNotify)
#include "tst_systemdnotify.moc"
