// Unattended automatic run: the night return leaves automatic run waiting for
// the morning, a motor-watch stop ends it for good, and nothing a timer meets
// opens a box.

#include "app/Unit1.h"
#include "app/portfailurewatch.h"
#include "port/ppdevport.h"
#include "support/flakyppdev.h"
#include "support/scripted.h"
#include "support/trackerfixture.h"
#include "toolkit/numbers.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/stopreports.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");
const QString kStop = QStringLiteral("Durdur");
const QString kWatchReport = motorWatchStopText();

struct Place
{
    QString latitude;
    QString longitude;
};

const Place kAnkara{QStringLiteral("39.93"), QStringLiteral("32.86")};
const Place kArctic{QStringLiteral("69"), QStringLiteral("25.5")};

// The tolerance of automatic tracking at start, and the home angle.
constexpr long double kTolerance = 2.0L;
constexpr long double kHomeAngle = 24.0L;
// The motor clock moves this far between two rounds of ticks.
constexpr std::chrono::milliseconds kRound{5};
// The program clock steps a minute from one moment of the night to the next.
constexpr int kMomentSeconds = 60;

QDateTime at(int day, int hour, int minute, int month = 6)
{
    return QDateTime(QDate(2007, month, day), QTime(hour, minute));
}

SimulatorSettings panelAt(double angle)
{
    SimulatorSettings settings;
    settings.startAngle = angle;
    return settings;
}

// What started the panel moving at one moment of the program clock.
struct Move
{
    QDateTime when;
    bool reset = false;  // else forward
    QString target;      // the target field when it started
    QString sunrise;     // the sunrise field then
    QString panelOneEnd; // status panel 1 once the move was over
};

// Caption, timer and locks of automatic run; "halted" is on without its timer.
enum class RunState
{
    Off,
    On,
    Halted,
};

// The windows on the simulated tracker with a place typed in, the count where
// the panel stands, and the run options set.
struct NightFixture
{
    NightFixture(RunOptions run, double angle, const QDateTime& start, const Place& place)
        : base(panelAt(angle), start)
    {
        base.services.run = run;
        Tanaf& w = main();
        w.enlemedit->setText(place.latitude);
        w.boylamedit->setText(place.longitude);
        w.engine().motoraci = angle;
        w.showMotorAngle();
        base.dialogs.messages.clear();
    }

    Tanaf& main() const { return base.main(); }
    SimulatedTracker& tracker() { return base.tracker; }
    bool driveOn() { return tracker().forwardDrive() || tracker().backwardDrive(); }
    bool moving() const
    {
        const Tanaf& w = main();
        return w.engine().ileritmr->isEnabled() || w.engine().geritmr->isEnabled() ||
               w.engine().resettmr->isEnabled();
    }

    // One round of the main window's timers on the motor clock: each that is
    // enabled ticks once, automatic run first, the monitor last.
    void round()
    {
        base.advance(kRound);
        Tanaf& w = main();
        if (w.engine().otomatikcalistirtmr->isEnabled())
            w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
        if (w.engine().resettmr->isEnabled())
            w.resettmrTimer(w.engine().resettmr);
        if (w.engine().ileritmr->isEnabled())
            w.ileritmrTimer(w.engine().ileritmr);
        if (w.engine().geritmr->isEnabled())
            w.geritmrTimer(w.engine().geritmr);
        w.guvenliktmrTimer(w.engine().guvenliktmr);
    }

    // Rounds, the program clock standing, until no drive or reset timer runs;
    // what went wrong on the way, or nothing. Automatic run's ticks go on
    // meanwhile and must start no forward drive while a reset is under way.
    QString finishMove()
    {
        Tanaf& w = main();
        for (int rounds = 0; rounds < 100000; ++rounds) {
            if (!moving())
                return {};
            round();
            if (w.engine().resettmr->isEnabled() &&
                (w.engine().ileritmr->isEnabled() || tracker().forwardDrive()))
                return QStringLiteral("a forward drive during the reset");
        }
        return QStringLiteral("the move never ended");
    }

    // The program clock from `from` to `to`, a minute a moment: rounds at
    // each, and any move that starts then run to its end. The moves started,
    // in order; `fault` tells of the first thing that went wrong.
    QList<Move> runThrough(const QDateTime& from, const QDateTime& to, QString& fault)
    {
        Tanaf& w = main();
        QList<Move> moves;
        for (QDateTime when = from; when <= to; when = when.addSecs(kMomentSeconds)) {
            base.clock.set(when);
            const double angle = tracker().trueAngle();
            // Two rounds: the daylight flag the monitor judges from one
            // automatic tick's fields reaches the next automatic tick within
            // the same moment, as it does at 2 ms and 1 ms.
            round();
            round();
            if (!moving()) {
                if (driveOn() || tracker().trueAngle() != angle) {
                    fault = QStringLiteral("the panel moved at ") + when.toString(Qt::ISODate);
                    return moves;
                }
                continue;
            }
            moves.append({when, w.engine().resettmr->isEnabled(), w.saataciedit->text(),
                          w.dogusedit->text(), QString()});
            fault = finishMove();
            moves.last().panelOneEnd = w.Durum->panelText(1);
            if (!fault.isEmpty())
                return moves;
        }
        return moves;
    }

    TrackerFixture base;
};

QString runStateMismatch(const Tanaf& w, RunState expected)
{
    const bool off = expected == RunState::Off;
    QStringList wrong;
    if (w.otomatikcalistir->text() != (off ? kAutomaticRunIdle : kStop))
        wrong << QStringLiteral("caption %1").arg(w.otomatikcalistir->text());
    if (w.engine().otomatikcalistirtmr->isEnabled() != (expected == RunState::On))
        wrong << QStringLiteral("timer %1")
                     .arg(w.engine().otomatikcalistirtmr->isEnabled() ? "on" : "off");
    for (const QPushButton* button :
         {w.manuelcalistir, w.resetbtn, w.Ayarlar, w.formulbul, w.girdilerial}) {
        if (button->isEnabled() != off)
            wrong << QStringLiteral("%1 %2").arg(button->objectName(),
                                                 button->isEnabled() ? "enabled" : "locked");
    }
    return wrong.join(QStringLiteral(", "));
}

QString describe(const QList<Move>& moves)
{
    QStringList texts;
    for (const Move& move : moves)
        texts << QStringLiteral("%1 at %2 (target %3, sunrise %4)")
                     .arg(move.reset ? "reset" : "forward", move.when.toString(Qt::ISODate),
                          move.target, move.sunrise);
    return texts.join(QStringLiteral("; "));
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestUnattended : public QObject
{
    Q_OBJECT

private slots:
    // The places are typed with a point.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void nightReturnWaitsForTheMorning_data();
    void nightReturnWaitsForTheMorning();
    void anotherResetStillHalts();
    void watchStopEndsTheRunForGood_data();
    void watchStopEndsTheRunForGood();
    void ticksOpenNoBox_data();
    void ticksOpenNoBox();
    void portFailuresOpenNoBox();
};

void TestUnattended::nightReturnWaitsForTheMorning_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("unattended") << true;
    // As the operator's program always did: the night return halts.
    QTest::newRow("attended") << false;
}

void TestUnattended::nightReturnWaitsForTheMorning()
{
    QFETCH(bool, unattended);
    RunOptions options;
    options.unattended = unattended;
    // The evening of 21 June in Ankara, the panel at its forward end; the
    // sunset field reads 08:20 PM.
    NightFixture f(options, 156.0, at(21, 20, 0), kAnkara);
    Tanaf& w = f.main();
    w.engine().gunduz = true;
    w.otomatikcalistirClick(w.otomatikcalistir);
    // The caption reads "Durdur" in each state of the run; status panel 1 says which.
    QCOMPARE(w.Durum->panelText(1), restingText(AutomaticRunState::Running));

    // The panel goes home the first minute past sunset.
    QString fault;
    QList<Move> moves = f.runThrough(at(21, 20, 0), at(21, 20, 30), fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral("; moves: ") + describe(moves)));
    QVERIFY2(moves.size() == 1 && moves[0].reset, qPrintable(describe(moves)));
    QCOMPARE(moves[0].when, at(21, 20, 21));
    QVERIFY(f.tracker().backwardEnd());
    QVERIFY(!f.driveOn());
    QCOMPARE(runStateMismatch(w, unattended ? RunState::On : RunState::Halted), QString());
    const QString night =
        restingText(unattended ? AutomaticRunState::WaitingForMorning : AutomaticRunState::Halted);
    QCOMPARE(w.Durum->panelText(1), night);
    QCOMPARE(moves[0].panelOneEnd, night);

    // Through the night nothing moves; an attended run stays halted the next
    // morning too, an unattended one goes out again, after the sun.
    moves = f.runThrough(at(21, 20, 31), at(22, 9, 0), fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral("; moves: ") + describe(moves)));
    QCOMPARE(f.tracker().bothOnCount(), 0);
    if (!unattended) {
        QVERIFY2(moves.isEmpty(), qPrintable(describe(moves)));
        QCOMPARE(runStateMismatch(w, RunState::Halted), QString());
        QVERIFY(f.tracker().backwardEnd());
        QCOMPARE(w.Durum->panelText(1), night);
        // Its stop, the new start's first step, gives the panel its own text back.
        w.otomatikcalistirClick(w.otomatikcalistir);
        QCOMPARE(w.Durum->panelText(1), secondCreditText());
        return;
    }
    QCOMPARE(runStateMismatch(w, RunState::On), QString());
    QCOMPARE(w.Durum->panelText(1), restingText(AutomaticRunState::Running));
    QVERIFY2(!moves.isEmpty(), "the panel stayed home in the morning");
    for (const Move& move : moves)
        QVERIFY2(!move.reset, qPrintable(describe(moves)));
    // The first move comes the first minute the new day's target runs more
    // than the tolerance ahead of home: so less than a minute's growth beyond.
    const Move& morning = moves[0];
    QCOMPARE(morning.when.date(), QDate(2007, 6, 22));
    QVERIFY2(morning.when.time() > zenitra::textToClockTime(morning.sunrise),
             qPrintable(describe(moves)));
    const long double target = zenitra::textToFloat(morning.target);
    QVERIFY2(target > kHomeAngle + kTolerance && target < kHomeAngle + kTolerance + 0.25L,
             qPrintable(describe(moves)));
    QVERIFY(w.engine().motoraci > kHomeAngle + kTolerance);
    QVERIFY(f.tracker().trueAngle() > kHomeAngle + kTolerance);
    QVERIFY(!f.driveOn());
}

void TestUnattended::anotherResetStillHalts()
{
    // A reset the operator started before switching automatic run on is no
    // night return: it halts automatic run, unattended or not.
    RunOptions options;
    options.unattended = true;
    NightFixture f(options, 80.0, at(21, 12, 0), kAnkara);
    Tanaf& w = f.main();
    w.resetbtnClick(w.resetbtn);
    w.otomatikcalistirClick(w.otomatikcalistir);
    QCOMPARE(f.finishMove(), QString());
    QVERIFY(f.tracker().backwardEnd());
    QCOMPARE(runStateMismatch(w, RunState::Halted), QString());
}

void TestUnattended::watchStopEndsTheRunForGood_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<double>("panel");
    QTest::addColumn<bool>("resetJams"); // else the forward drive jams

    QTest::newRow("jammed on the night return") << at(21, 20, 0) << 156.0 << true;
    QTest::newRow("jammed on a forward move of the day") << at(21, 14, 30) << 60.0 << false;
}

void TestUnattended::watchStopEndsTheRunForGood()
{
    QFETCH(QDateTime, from);
    QFETCH(double, panel);
    QFETCH(bool, resetJams);
    RunOptions options;
    options.unattended = true;
    options.motorWatch = 1s;
    NightFixture f(options, panel, from, kAnkara);
    Tanaf& w = f.main();
    f.tracker().setReedStuck(true);
    if (resetJams)
        f.tracker().setBackwardEndFault(SwitchFault::StuckOpen);
    else
        f.tracker().setForwardEndFault(SwitchFault::StuckOpen);
    w.engine().gunduz = true;
    w.otomatikcalistirClick(w.otomatikcalistir);

    // The jammed move is stopped by the watch; then the tracker is mended,
    // and still nothing moves: not in the evening, not the next morning.
    const QDateTime mended = from.addSecs(30 * 60);
    QString fault;
    QList<Move> moves = f.runThrough(from, mended, fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(moves.size() == 1, qPrintable(describe(moves)));
    QCOMPARE(moves[0].reset, resetJams);
    QCOMPARE(moves[0].panelOneEnd, kWatchReport);
    QCOMPARE(runStateMismatch(w, RunState::Off), QString());

    f.tracker().setReedStuck(false);
    f.tracker().setBackwardEndFault(SwitchFault::None);
    f.tracker().setForwardEndFault(SwitchFault::None);
    const double stoppedAt = f.tracker().trueAngle();
    moves = f.runThrough(mended.addSecs(kMomentSeconds), at(22, 12, 0), fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(moves.isEmpty(), qPrintable(describe(moves)));
    QCOMPARE(f.tracker().trueAngle(), stoppedAt);
    QCOMPARE(runStateMismatch(w, RunState::Off), QString());
    QCOMPARE(w.Durum->panelText(1), kWatchReport);
}

void TestUnattended::ticksOpenNoBox_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("report");

    QTest::newRow("a sun that never sets")
        << kArctic << at(21, 12, 0) << QStringLiteral("Güneş asla batmayacak");
    QTest::newRow("a sun that never rises")
        << kArctic << at(21, 12, 0, 12) << QStringLiteral("Güneş asla doğmayacak");
    QTest::newRow("a latitude that is no number")
        << Place{QStringLiteral("39,93"), kAnkara.longitude} << at(21, 12, 0)
        << QStringLiteral("'39,93' is not a valid floating point value");
}

void TestUnattended::ticksOpenNoBox()
{
    QFETCH(Place, place);
    QFETCH(QDateTime, when);
    QFETCH(QString, report);
    RunOptions options;
    options.unattended = true;
    NightFixture f(options, 24.0, when, place);
    Tanaf& w = f.main();
    w.otomatikcalistirClick(w.otomatikcalistir);

    // The ticks as their timers run them, so that what goes wrong in one is
    // handled as it would be in the program.
    for (int tick = 0; tick < 5; ++tick) {
        f.base.advance(kRound);
        emit w.engine().otomatikcalistirtmr->tick();
        emit w.engine().guvenliktmr->tick();
    }
    QCOMPARE(f.base.dialogs.messages, QStringList());
    QCOMPARE(w.Durum->panelText(1), report);
    QCOMPARE(runStateMismatch(w, RunState::On), QString());
}

void TestUnattended::portFailuresOpenNoBox()
{
    FlakySystem system;
    PpdevPort port(QStringLiteral("/dev/parport0"), system);
    ScriptedDialogs dialogs;
    QString shown;
    StatusReports reports([&shown](const QString& text) { shown = text; },
                          QStringLiteral("resting"));
    PortFailureWatch watch(port, dialogs, reports, false);

    // Two spells of failures, each told in the status reports alone.
    for (int spell = 0; spell < 2; ++spell) {
        system.failing = true;
        for (int check = 0; check < 3; ++check) {
            port.readByte(kStatusPort);
            watch.check();
            QVERIFY2(shown.contains(QStringLiteral("/dev/parport0")), qPrintable(shown));
        }
        system.failing = false;
        port.readByte(kStatusPort);
        watch.check();
        QCOMPARE(shown, QStringLiteral("resting"));
    }
    QCOMPARE(dialogs.messages, QStringList());
}

QTEST_MAIN(TestUnattended)
#include "tst_unattended.moc"
