// The motor watch: the rule on its own, then on the windows over the simulated
// tracker with a reed sensor that has stuck and an end switch that never
// closes, for every kind of run that drives the motor.

#include "app/Unit1.h"
#include "settings/ayar.h"
#include "support/trackerfixture.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"
#include "tracker/motorwatch.h"
#include "tracker/stopreports.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

const QString kWatchReport = motorWatchStopText();
const QString kManualRunIdle = QStringLiteral("Manuel Çalıştır");
const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");
const QString kForwardJogIdle = QStringLiteral("İleri Al");
const QString kBackwardJogIdle = QStringLiteral("Geri Al");

// The watch's time in every test here, as `--motor-watch 1` sets it.
constexpr nanoseconds kWatchTime = 1s;
// The motor clock moves this far between two rounds of ticks: every timer
// that runs ticks once a round, at least as often as its interval asks.
constexpr nanoseconds kRound = 2ms;
// Where the panel and its count stand when a stuck run starts: far from both
// ends, so that no end switch could have ended the run even if it worked.
constexpr double kStartAngle = 60.0;

// One look of the rule at the lines, and what it must answer.
struct Look
{
    char d0;
    char d1;
    char s3;
    nanoseconds at;
    bool stalled;
    bool started; // driveStarted() after the look
};
using Looks = QList<Look>;

// The kinds of run that switch a drive line on.
enum class Run
{
    ManualForward,
    ManualBackward,
    AutomaticForward,
    Reset,
    JogForward,
    JogBackward,
};

// Status panel 1 with no safety report standing: automatic run says that it
// runs, and a jog that drove leaves its own report.
QString panelAtRest(Run run)
{
    switch (run) {
    case Run::AutomaticForward:
        return restingText(AutomaticRunState::Running);
    case Run::JogForward:
    case Run::JogBackward:
        return jogMovedText();
    default:
        return secondCreditText();
    }
}

bool drivesForward(Run run)
{
    return run == Run::ManualForward || run == Run::AutomaticForward || run == Run::JogForward;
}

SimulatorSettings panelAt(double angle)
{
    SimulatorSettings settings;
    settings.startAngle = angle;
    return settings;
}

// The windows on the simulated tracker with the watch set or off, the count
// where the panel stands and a place typed in for automatic run.
struct WatchFixture
{
    explicit WatchFixture(std::optional<nanoseconds> watch, double angle = kStartAngle)
        : base(panelAt(angle))
    {
        base.services.run.motorWatch = watch;
        Tanaf& w = main();
        w.enlemedit->setText(QStringLiteral("39.93"));
        w.boylamedit->setText(QStringLiteral("32.86"));
        w.engine().motoraci = angle;
        w.showMotorAngle();
        // The start-up's own boxes (no places file here) are not the runs'.
        base.dialogs.messages.clear();
    }

    Tanaf& main() const { return base.main(); }
    SimulatedTracker& tracker() { return base.tracker; }

    // The reed sensor stuck and the end switch the run drives toward stuck
    // open: nothing but the watch can end the run.
    void jam(Run run)
    {
        tracker().setReedStuck(true);
        if (drivesForward(run))
            tracker().setForwardEndFault(SwitchFault::StuckOpen);
        else
            tracker().setBackwardEndFault(SwitchFault::StuckOpen);
    }

    void start(Run run)
    {
        Tanaf& w = main();
        switch (run) {
        case Run::ManualForward:
            w.saataciedit->setText(QStringLiteral("120"));
            w.manuelcalistirClick(w.manuelcalistir);
            break;
        case Run::ManualBackward:
            w.saataciedit->setText(QStringLiteral("30"));
            w.manuelcalistirClick(w.manuelcalistir);
            break;
        case Run::AutomaticForward:
            // At 14:30 the sun's target lies far beyond 60.
            w.engine().gunduz = true;
            w.otomatikcalistirClick(w.otomatikcalistir);
            break;
        case Run::Reset:
            w.resetbtnClick(w.resetbtn);
            break;
        case Run::JogForward:
            ayarf->ileribtnClick(ayarf->ileribtn);
            break;
        case Run::JogBackward:
            ayarf->geribtnClick(ayarf->geribtn);
            break;
        }
    }

    // One round: the motor clock moves on, every enabled timer of a run ticks
    // (automatic run first, so that a drive it starts ticks in the same
    // round), and the monitor last.
    void round()
    {
        base.advance(kRound);
        Tanaf& w = main();
        const std::vector<std::pair<WindowTimer*, std::function<void()>>> runs{
            {w.engine().otomatikcalistirtmr,
             [&w] { w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr); }},
            {w.engine().resettmr, [&w] { w.resettmrTimer(w.engine().resettmr); }},
            {w.engine().ileritmr, [&w] { w.ileritmrTimer(w.engine().ileritmr); }},
            {w.engine().geritmr, [&w] { w.geritmrTimer(w.engine().geritmr); }},
            {anaf->engine().jog().ileritmr, [] { anaf->engine().jog().ileritmrTimer(); }},
            {anaf->engine().jog().geritmr, [] { anaf->engine().jog().geritmrTimer(); }},
            {anaf->engine().jog().reedokutmr, [] { anaf->engine().jog().reedokutmrTimer(); }},
        };
        for (const auto& [timer, tick] : runs) {
            if (timer->isEnabled())
                tick();
        }
        w.guvenliktmrTimer(w.engine().guvenliktmr);
    }

    bool driveOn() { return tracker().forwardDrive() || tracker().backwardDrive(); }
    // Exactly the run's own drive line on.
    bool drivingAs(Run run)
    {
        return tracker().forwardDrive() == drivesForward(run) &&
               tracker().backwardDrive() == !drivesForward(run);
    }
    QString panelOne() const { return main().Durum->panelText(1); }
    bool runTimerEnabled() const
    {
        const Tanaf& w = main();
        for (const WindowTimer* timer :
             {w.engine().ileritmr, w.engine().geritmr, w.engine().resettmr,
              w.engine().otomatikcalistirtmr, anaf->engine().jog().ileritmr,
              anaf->engine().jog().geritmr, anaf->engine().jog().reedokutmr}) {
            if (timer->isEnabled())
                return true;
        }
        return false;
    }

    TrackerFixture base;
};

// What is still running or showing a run after every run was stopped.
QString runLeftOver(const Tanaf& w)
{
    QStringList left;
    for (const WindowTimer* timer : {w.engine().ileritmr, w.engine().geritmr, w.engine().resettmr,
                                     w.engine().otomatikcalistirtmr}) {
        if (timer->isEnabled())
            left << QStringLiteral("main %1").arg(timer->objectName());
    }
    for (const WindowTimer* timer : {anaf->engine().jog().ileritmr, anaf->engine().jog().geritmr,
                                     anaf->engine().jog().reedokutmr}) {
        if (timer->isEnabled())
            left << QStringLiteral("settings %1").arg(timer->objectName());
    }
    if (w.manuelcalistir->text() != kManualRunIdle)
        left << QStringLiteral("manual run caption %1").arg(w.manuelcalistir->text());
    if (w.otomatikcalistir->text() != kAutomaticRunIdle)
        left << QStringLiteral("automatic run caption %1").arg(w.otomatikcalistir->text());
    for (const QPushButton* button :
         {w.manuelcalistir, w.resetbtn, w.Ayarlar, w.formulbul, w.girdilerial}) {
        if (!button->isEnabled())
            left << QStringLiteral("%1 locked").arg(button->objectName());
    }
    if (ayarf->ileribtn->text() != kForwardJogIdle || ayarf->geribtn->text() != kBackwardJogIdle)
        left << QStringLiteral("jog captions %1, %2")
                    .arg(ayarf->ileribtn->text(), ayarf->geribtn->text());
    if (!ayarf->ileribtn->isEnabled() || !ayarf->geribtn->isEnabled())
        left << QStringLiteral("a jog button disabled");
    return left.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(Looks)
Q_DECLARE_METATYPE(Run)

class TestMotorWatch : public QObject
{
    Q_OBJECT

private slots:
    // The place is typed with a point.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void ruleTimesTheStillReed_data();
    void ruleTimesTheStillReed();
    void stuckRunStopsAfterTheWatchTime_data();
    void stuckRunStopsAfterTheWatchTime();
    void withoutTheWatchAStuckRunDrivesOn_data() { stuckRunStopsAfterTheWatchTime_data(); }
    void withoutTheWatchAStuckRunDrivesOn();
    void soundMotorNeverTrips_data();
    void soundMotorNeverTrips();
};

void TestMotorWatch::ruleTimesTheStillReed_data()
{
    QTest::addColumn<Looks>("looks");
    constexpr nanoseconds tick = 1ns; // the last moment before the limit
    const bool no = false;
    const bool yes = true;

    // The watch's time is kWatchTime in every row.
    QTest::newRow("a drive trips exactly at the limit, and stays tripped") << Looks{
        {'0', '0', '0', 0ms, no, no},           // standing
        {'1', '0', '0', 100ms, no, yes},        // the drive starts
        {'1', '0', '0', 1100ms - tick, no, no}, // just short of the limit
        {'1', '0', '0', 1100ms, yes, no},       // at it
        {'1', '0', '0', 1500ms, yes, no},       // and on while the line stays on
    };
    QTest::newRow("every reed change starts the time anew") << Looks{
        {'1', '0', '0', 0ms, no, yes},          // the drive starts
        {'1', '0', '1', 900ms, no, no},         // a change up
        {'1', '0', '0', 1800ms, no, no},        // and down again
        {'1', '0', '0', 2800ms - tick, no, no}, // still since then
        {'1', '0', '0', 2800ms, yes, no},       // a whole limit
    };
    QTest::newRow("both lines off, then a new drive, start the time anew") << Looks{
        {'1', '0', '0', 0ms, no, yes},          // the drive starts
        {'1', '0', '0', 900ms, no, no},         // still, not yet long enough
        {'0', '0', '0', 950ms, no, no},         // the drive stopped
        {'1', '0', '0', 1000ms, no, yes},       // and started again
        {'1', '0', '0', 2000ms - tick, no, no}, // a whole limit from there
        {'1', '0', '0', 2000ms, yes, no},       // at it
    };
    // The reed level at the start is the one to move from, whatever it is.
    QTest::newRow("the backward line, starting on a high reed level") << Looks{
        {'0', '1', '1', 0ms, no, yes},          // the drive starts
        {'0', '1', '1', 1000ms - tick, no, no}, // just short of the limit
        {'0', '1', '1', 1000ms, yes, no},       // at it
    };
    // Turning round without a stop between is no new start: a drive line was
    // on all along and the reed line never moved.
    QTest::newRow("turning round keeps the time") << Looks{
        {'1', '0', '0', 0ms, no, yes},    // forward
        {'0', '1', '0', 600ms, no, no},   // backward now, no look at both off
        {'0', '1', '0', 1000ms, yes, no}, // a limit from the forward start
    };
}

void TestMotorWatch::ruleTimesTheStillReed()
{
    QFETCH(Looks, looks);
    MotorWatch watch;
    for (qsizetype i = 0; i < looks.size(); ++i) {
        const Look& look = looks[i];
        LineSnapshot lines;
        lines.d0 = look.d0;
        lines.d1 = look.d1;
        lines.s3 = look.s3;
        const QByteArray where =
            QByteArray::number(i) + " at " + QByteArray::number(qint64(look.at.count())) + " ns";
        QVERIFY2(watch.stalled(lines, look.at, kWatchTime) == look.stalled, where.constData());
        QVERIFY2(watch.driveStarted() == look.started, where.constData());
    }
}

void TestMotorWatch::stuckRunStopsAfterTheWatchTime_data()
{
    QTest::addColumn<Run>("run");
    QTest::newRow("manual run forward") << Run::ManualForward;
    QTest::newRow("manual run backward") << Run::ManualBackward;
    QTest::newRow("automatic run's forward drive") << Run::AutomaticForward;
    QTest::newRow("reset") << Run::Reset;
    QTest::newRow("forward jog") << Run::JogForward;
    QTest::newRow("backward jog") << Run::JogBackward;
}

void TestMotorWatch::stuckRunStopsAfterTheWatchTime()
{
    QFETCH(Run, run);
    WatchFixture f(kWatchTime);
    Tanaf& w = f.main();
    f.jam(run);
    f.start(run);

    // The run drives on until the watch's time has passed since the monitor
    // first saw its line on, and not a round longer.
    std::optional<nanoseconds> driveSeen;
    std::optional<nanoseconds> tripped;
    for (int round = 0; round < 10000 && !tripped; ++round) {
        f.round();
        if (f.panelOne() == kWatchReport) {
            tripped = f.base.monotonic;
            break;
        }
        if (!driveSeen && f.driveOn())
            driveSeen = f.base.monotonic;
        if (driveSeen)
            QVERIFY2(f.drivingAs(run), qPrintable(QString::number(round)));
    }
    QVERIFY2(driveSeen, "the run never switched its drive line on");
    QVERIFY2(tripped, "the watch never tripped");
    const nanoseconds driven = *tripped - *driveSeen;
    QVERIFY2(driven >= kWatchTime && driven <= kWatchTime + kRound,
             qPrintable(QStringLiteral("tripped after %1 ms of drive")
                            .arg(std::chrono::duration<double, std::milli>(driven).count())));

    // Every run stopped, both lines off, the panel standing, the report up.
    QVERIFY(!f.driveOn());
    QCOMPARE(runLeftOver(w), QString());
    QCOMPARE(w.statusReports().shown(), kWatchReport);
    QVERIFY(f.base.dialogs.messages.isEmpty());

    // Nothing switches a line on again, however long the timers would go on.
    const double stoppedAt = f.tracker().trueAngle();
    for (int round = 0; round < 3000; ++round) {
        f.round();
        QVERIFY2(!f.driveOn(), qPrintable(QString::number(round)));
        QVERIFY2(!f.runTimerEnabled(), qPrintable(QString::number(round)));
    }
    QCOMPARE(f.tracker().trueAngle(), stoppedAt);
    QCOMPARE(f.panelOne(), kWatchReport);

    // The report stays until a drive next starts.
    f.tracker().setReedStuck(false);
    f.start(run);
    QCOMPARE(f.panelOne(), kWatchReport);
    f.round();
    QVERIFY(f.drivingAs(run));
    QCOMPARE(f.panelOne(), panelAtRest(run));
}

void TestMotorWatch::withoutTheWatchAStuckRunDrivesOn()
{
    QFETCH(Run, run);
    WatchFixture f(std::nullopt);
    f.jam(run);
    f.start(run);

    // Three times the watch's time, and the run still holds its line on.
    const int rounds = static_cast<int>(3 * kWatchTime / kRound);
    for (int round = 0; round < rounds; ++round) {
        f.round();
        QVERIFY2(f.drivingAs(run), qPrintable(QString::number(round)));
    }
    QVERIFY(f.runTimerEnabled());
    QCOMPARE(f.panelOne(), panelAtRest(run));
    // 3 degrees a second for three seconds, less the first round.
    QVERIFY2(std::abs(f.tracker().trueAngle() - kStartAngle) > 8.9,
             qPrintable(QString::number(f.tracker().trueAngle())));
}

void TestMotorWatch::soundMotorNeverTrips_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<double>("from");
    QTest::newRow("manual run forward, 24 to 120") << Run::ManualForward << 24.0;
    QTest::newRow("reset, 80 to home") << Run::Reset << 80.0;
}

void TestMotorWatch::soundMotorNeverTrips()
{
    QFETCH(Run, run);
    QFETCH(double, from);
    WatchFixture f(kWatchTime, from);
    Tanaf& w = f.main();
    f.start(run);

    int rounds = 0;
    for (; rounds < 100000 && f.runTimerEnabled(); ++rounds) {
        f.round();
        QVERIFY2(f.panelOne() != kWatchReport, qPrintable(QString::number(rounds)));
    }
    // Tens of seconds of drive: a reed change every 29 ms kept the watch quiet.
    QVERIFY2(rounds > 5000, qPrintable(QString::number(rounds)));
    QVERIFY(!f.runTimerEnabled());
    QVERIFY(!f.driveOn());
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    if (run == Run::Reset) {
        QVERIFY(f.tracker().backwardEnd());
        QCOMPARE(w.motoracilbl->text(), QStringLiteral("24.000"));
    } else {
        QVERIFY(w.engine().motoraci >= 120.0L);
        QVERIFY(f.tracker().trueAngle() > 119.9);
    }
    QCOMPARE(f.panelOne(), secondCreditText());
}

QTEST_MAIN(TestMotorWatch)
#include "tst_motorwatch.moc"
