/*
 * Runs the motor drive of a Tanaf window against a simulated tracker and checks how it counts the
 * angle, picks a direction and stops. The tests produce the ticks themselves: they usually advance
 * the motor clock by a timer's interval, then call the handler or emit the timer's signal. A
 * direct call lets an error reach the test, while an emitted tick sends it to status panel 1. Each
 * row builds its own fixture, so what passes between rows is the default locale, which cleanup()
 * puts back. The counted angle, motoraci, is separate from the panel's own angle, so tests
 * starting elsewhere than 24 set both.
 */
#include "app/Unit1.h"
#include "support/programfixture.h"
#include "support/trackerfixture.h"
#include "toolkit/errors.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Expected labels such as "30.081" rely on this locale's decimal point, so it has to be the
// default whenever a row does not ask for another.
const QLocale kPointLocale(QLocale::English, QLocale::UnitedStates);
const QLocale kTurkishLocale(QLocale::Turkish, QLocale::Turkey);

// The captions must match the buttons' text exactly. kStop also serves as the automatic-run
// button's caption while that run is on.
const QString kManualRunIdle = QStringLiteral("Manuel Çalıştır");
const QString kStop = QStringLiteral("Durdur");

// Counted angles are sums of the single-precision half step in extended
// precision; the expected values are given as doubles, which hold them to
// far better than this.
constexpr double kAngleTolerance = 1e-12;
constexpr double kPanelHalfStep = SimulatedTracker::kHalfStep;

// Data lines d2..d6 held by something else on the port; every write must put
// them back as read. d7 is always on.
constexpr std::uint8_t kOthers = 0x54 | 0x80;
// 0x54 | 0x80 is 0xD4, so forward on is 0xD5 and backward on is 0xD6. In 0xD4 the lines d2, d4 and
// d6 are set while d3 and d5 are clear, so a write that sets or clears all the foreign lines shows
// up in either case.
constexpr std::uint8_t kOff = kOthers;
constexpr std::uint8_t kForwardOn = kOthers | 0x01;
constexpr std::uint8_t kBackwardOn = kOthers | 0x02;

// The forward limit is where the forward end switch closes. The start angle places the panel
// alone; motoraci still begins at 24 until a test assigns it.
SimulatorSettings panelAt(double angle, double forwardLimit = 156.0)
{
    SimulatorSettings settings;
    settings.forwardLimit = forwardLimit;
    settings.startAngle = angle;
    return settings;
}

// Returns an empty text for a match and a message otherwise, so callers can pass the result to
// QVERIFY2 and see both angles with 17 significant digits.
QString angleMismatch(long double actual, double expected)
{
    // Any comparison with NaN is false, so an angle that is not a number is reported as a mismatch
    // rather than let through.
    if (std::fabs(double(actual) - expected) < kAngleTolerance)
        return {};
    return QStringLiteral("angle %1, expected %2")
        .arg(double(actual), 0, 'g', 17)
        .arg(expected, 0, 'g', 17);
}

// Maps a direction to its timer, so that one test body can serve both directions; driveTimer(w,
// !forward) is then the opposite timer.
WindowTimer* driveTimer(Tanaf& w, bool forward)
{
    return forward ? w.engine().ileritmr : w.engine().geritmr;
}

// One tick of a drive timer's handler, called directly: an error leaves it.
void driveTick(Tanaf& w, bool forward)
{
    if (forward)
        w.ileritmrTimer(w.engine().ileritmr);
    else
        w.geritmrTimer(w.engine().geritmr);
}

// Runs the enabled drive timer, one tick per interval of the motor clock, until
// it stops; returns the number of ticks. Gives up after `limit` ticks.
int runUntilStopped(TrackerFixture& f, int limit = 100000)
{
    // The direction is read again before each tick, and the forward timer wins if both are
    // enabled. A return value equal to the limit means the drive was still running when the loop
    // gave up, so callers check the timers afterwards.
    Tanaf& w = f.main();
    for (int ticks = 0; ticks < limit; ++ticks) {
        const bool forward = w.engine().ileritmr->isEnabled();
        if (!forward && !w.engine().geritmr->isEnabled())
            return ticks;
        // The clock moves before the handler runs, so the tick reads the end switches and the reed
        // line as they are after the motion of that interval.
        f.advance(driveTimer(w, forward)->interval());
        driveTick(w, forward);
    }
    return limit;
}

bool bothTimersOff(const Tanaf& w)
{
    return !w.engine().ileritmr->isEnabled() && !w.engine().geritmr->isEnabled();
}

} // namespace

// Qt Test calls each slot once per row of its _data partner, and a slot without one just once.
// Rows therefore must not depend on each other's order.
class TestDrive : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each row, including a failed one. The default locale belongs to the whole
    // process, so without this the comma row of angleDialog() would change the number format for
    // whatever runs next.
    void cleanup() { QLocale::setDefault(kPointLocale); }

    void countsLevelChangesToTheTarget_data();
    void countsLevelChangesToTheTarget();
    void manualRunMovesOnlyBeyondOneDegree_data();
    void manualRunMovesOnlyBeyondOneDegree();
    void everyDriveHasItsWayOff_data();
    void everyDriveHasItsWayOff();
    void endSwitchStopsTheFirstTickBeforeTheTarget_data();
    void endSwitchStopsTheFirstTickBeforeTheTarget();
    void ticksSetTheManualRunCaption_data();
    void ticksSetTheManualRunCaption();
    void movedTargetStopsTheNextTickWithoutAReedChange_data();
    void movedTargetStopsTheNextTickWithoutAReedChange();
    void badTargetStopsTheDriveAndIsReportedOnce();
    void angleDialog_data();
    void angleDialog();
};

// The expected values follow from a half step of about 0.088125 per level change. Forward, 68
// changes give 24 + 5.9925 = 29.9925, still short of 30, and the 69th gives 30.0806. Backward, 45
// changes give 20.0344 and the 46th gives 19.9463, so the drive ends on the first count past the
// target.
void TestDrive::countsLevelChangesToTheTarget_data()
{
    QTest::addColumn<double>("panelStart");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("changes");
    QTest::addColumn<double>("shortOfTarget"); // motoraci after one change fewer
    QTest::addColumn<double>("reached");
    QTest::addColumn<QString>("label");

    // motoraci starts at 24 either way; backward the panel starts further out,
    // where the home switch stays open for the whole run.
    QTest::newRow("forward 24 to 30")
        << 24.0 << QStringLiteral("30") << true << 69 << 29.992499858140945435
        << 30.080624856054782867 << QStringLiteral("30.081");
    QTest::newRow("backward 24 to 20")
        << 30.0 << QStringLiteral("20") << false << 46 << 20.034375093877315521
        << 19.946250095963478088 << QStringLiteral("19.946");
}

// Collects each announced angle during a whole run, then checks the number of counts, the size of
// a step, the last angle before the target and the final one. Checking the last two together shows
// that the run stops neither one change early nor one late.
void TestDrive::countsLevelChangesToTheTarget()
{
    QFETCH(double, panelStart);
    QFETCH(QString, target);
    QFETCH(bool, forward);
    QFETCH(int, changes);
    QFETCH(double, shortOfTarget);
    QFETCH(double, reached);
    QFETCH(QString, label);

    TrackerFixture f(panelAt(panelStart));
    Tanaf& w = f.main();
    // Puts the foreign lines on the port beforehand, so the data byte at the end shows whether the
    // drive's writes kept them.
    f.tracker.writeByte(kDataPort, kOff);
    w.saataciedit->setText(target);

    // Each announcement comes after its change, with the label already showing it.
    QList<long double> counted;
    QStringList labels;
    QObject::connect(&w, &Tanaf::motoraciChanged, &w, [&] {
        counted.append(w.engine().motoraci);
        labels.append(w.motoracilbl->text());
    });

    w.manuelcalistirClick(w.manuelcalistir);
    QCOMPARE(driveTimer(w, forward)->isEnabled(), true);
    QCOMPARE(driveTimer(w, !forward)->isEnabled(), false);
    const int ticks = runUntilStopped(f);

    QCOMPARE(counted.size(), changes);
    QVERIFY2(ticks > changes, "most ticks see no change and announce nothing");
    // Two level changes are one reed pulse, one step.
    const QString pulseMismatch =
        angleMismatch(std::fabs(counted.at(1) - 24.0L), 0.17624999582767486572);
    QVERIFY2(pulseMismatch.isEmpty(), qPrintable(pulseMismatch));
    // The list starts at index 0, so changes - 2 is the announcement before the last: with 69
    // changes, at(67) holds the 68th count.
    const QString shortMismatch = angleMismatch(counted.at(changes - 2), shortOfTarget);
    QVERIFY2(shortMismatch.isEmpty(), qPrintable(shortMismatch));
    const QString reachedMismatch = angleMismatch(w.engine().motoraci, reached);
    QVERIFY2(reachedMismatch.isEmpty(), qPrintable(reachedMismatch));
    QCOMPARE(labels.last(), label);
    QCOMPARE(w.motoracilbl->text(), label);

    QVERIFY(bothTimersOff(w));
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QCOMPARE(f.tracker.dataByte(), kOff);
    // The panel itself went as far as the count says, to within a half step.
    const double travelled = std::fabs(f.tracker.trueAngle() - panelStart);
    QVERIFY2(std::fabs(travelled - changes * kPanelHalfStep) < kPanelHalfStep,
             qPrintable(QString::number(travelled)));
}

// The decision compares the target with motoraci and needs a distance greater than one degree: 25
// - 24 is exactly 1 and stays, while 25.001 starts the forward timer. The same holds behind, with
// 23 and 22.999.
void TestDrive::manualRunMovesOnlyBeyondOneDegree_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("forwardEnabled");
    QTest::addColumn<bool>("backwardEnabled");
    QTest::addColumn<int>("lines"); // the data byte after the click
    QTest::addColumn<QString>("box");

    // Both timers run and d0 is on before each click; motoraci is 24.
    const QString none;
    QTest::newRow("one degree ahead stays")
        << QStringLiteral("25") << false << false << int(kOff) << none;
    QTest::newRow("one degree behind stays")
        << QStringLiteral("23") << false << false << int(kOff) << none;
    QTest::newRow("on target stays") << QStringLiteral("24") << false << false << int(kOff) << none;
    // A start writes nothing: the started timer's first tick does.
    QTest::newRow("just beyond ahead runs forward")
        << QStringLiteral("25.001") << true << false << int(kForwardOn) << none;
    QTest::newRow("just beyond behind runs backward")
        << QStringLiteral("22.999") << false << true << int(kForwardOn) << none;
    // The failure comes before any timer or line is touched.
    QTest::newRow("not a number starts nothing")
        << QStringLiteral("abc") << true << true << int(kForwardOn)
        << zenitra::invalidFloat(QStringLiteral("abc")).text();
}

// Begins from a deliberately mixed state and checks what one click makes of timers, lines, caption
// and message box.
void TestDrive::manualRunMovesOnlyBeyondOneDegree()
{
    QFETCH(QString, target);
    QFETCH(bool, forwardEnabled);
    QFETCH(bool, backwardEnabled);
    QFETCH(int, lines);
    QFETCH(QString, box);

    // The panel stands at 40, clear of both end switches, while motoraci is still 24. The expected
    // results follow motoraci, not the panel.
    TrackerFixture f(panelAt(40.0));
    Tanaf& w = f.main();
    w.saataciedit->setText(target);
    f.tracker.writeByte(kDataPort, kForwardOn);
    // With both timers and d0 on beforehand, the outcomes can be told apart: staying clears all
    // three, a start leaves one timer, and a failed conversion leaves everything as it was.
    w.engine().ileritmr->setEnabled(true);
    w.engine().geritmr->setEnabled(true);

    w.manuelcalistir->click(); // the operator's click, through the handler guard

    QCOMPARE(w.engine().ileritmr->isEnabled(), forwardEnabled);
    QCOMPARE(w.engine().geritmr->isEnabled(), backwardEnabled);
    QCOMPARE(int(f.tracker.dataByte()), lines);
    // Idle even in the rows that start a timer, because the caption changes with the first tick
    // and not with the click.
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QCOMPARE(f.dialogs.messages, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(w.engine().motoraci, 24.0L);
}

// Pairs both directions with four ways of stopping. The near targets lie 1.5 degrees from 28,
// enough to start and well before the switches at 24 and 32. The far targets, 100 and 0, lie
// beyond the switches, so in those rows something other than the target has to end the drive.
void TestDrive::everyDriveHasItsWayOff_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("way");

    // The panel and motoraci start at 28, between the home switch at 24 and
    // the forward switch at 32.
    for (const bool forward : {true, false}) {
        const char* direction = forward ? "forward" : "backward";
        const QString near = forward ? QStringLiteral("29.5") : QStringLiteral("26.5");
        const QString far = forward ? QStringLiteral("100") : QStringLiteral("0");
        QTest::addRow("%s, target reached", direction)
            << forward << near << QStringLiteral("target");
        QTest::addRow("%s, end switch", direction)
            << forward << far << QStringLiteral("end switch");
        QTest::addRow("%s, stop click", direction)
            << forward << far << QStringLiteral("stop click");
        QTest::addRow("%s, bad target", direction)
            << forward << far << QStringLiteral("bad target");
    }
}

// Starts each drive the same way, ends it by the way the row names, then holds all of them to one
// common off state: lines, timers and caption.
void TestDrive::everyDriveHasItsWayOff()
{
    QFETCH(bool, forward);
    QFETCH(QString, target);
    QFETCH(QString, way);

    TrackerFixture f(panelAt(28.0, 32.0));
    Tanaf& w = f.main();
    // Brings the counted angle in line with the panel; left at 24, the distances to the targets
    // would not match where the switches are.
    w.engine().motoraci = 28.0L;
    f.tracker.writeByte(kDataPort, kOff);
    w.saataciedit->setText(target);

    w.manuelcalistirClick(w.manuelcalistir);
    f.advance(driveTimer(w, forward)->interval());
    driveTick(w, forward);
    // Confirms that the drive line really came on, since otherwise the off checks at the end would
    // pass for a drive that never ran.
    QCOMPARE(f.tracker.forwardDrive(), forward);
    QCOMPARE(f.tracker.backwardDrive(), !forward);
    QCOMPARE(f.tracker.dataByte(), forward ? kForwardOn : kBackwardOn);
    QCOMPARE(w.manuelcalistir->text(), kStop);

    if (way == QLatin1String("target") || way == QLatin1String("end switch")) {
        runUntilStopped(f);
        // Looks at the switch in the direction of travel. It must be open when the target ended
        // the run and closed when the switch did, so one cause cannot pass for the other.
        const bool atEnd = forward ? f.tracker.forwardEnd() : f.tracker.backwardEnd();
        QCOMPARE(atEnd, way == QLatin1String("end switch"));
    } else {
        for (int i = 0; i < 20; ++i) {
            f.advance(driveTimer(w, forward)->interval());
            driveTick(w, forward);
        }
        QVERIFY(driveTimer(w, forward)->isEnabled());
        if (way == QLatin1String("stop click")) {
            w.manuelcalistir->click();
        } else {
            w.saataciedit->setText(QStringLiteral("abc"));
            f.advance(driveTimer(w, forward)->interval());
            // The direct call lets the conversion error out as a ReportedError. The common checks
            // below then require the lines and timers to be off although the handler ended by
            // throwing.
            QVERIFY_THROWS_EXCEPTION(ReportedError, driveTick(w, forward));
        }
    }

    QVERIFY(!f.tracker.forwardDrive());
    QVERIFY(!f.tracker.backwardDrive());
    QCOMPARE(f.tracker.dataByte(), kOff);
    QVERIFY(bothTimersOff(w));
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QVERIFY(f.dialogs.messages.isEmpty());
    // And the panel stands.
    const double stoppedAt = f.tracker.trueAngle();
    // A second of motor time would move the panel if a drive line were still on, so an unchanged
    // angle confirms the stop independently of the data byte.
    f.advance(1s);
    QCOMPARE(f.tracker.trueAngle(), stoppedAt);
}

void TestDrive::endSwitchStopsTheFirstTickBeforeTheTarget_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("panelStart");

    QTest::newRow("forward at the forward end") << true << 156.0;
    QTest::newRow("backward at home") << false << 24.0;
}

// Sets up a tick that would fail on its target and count a reed change if it got that far, and
// expects the closed end switch to stop it before either.
void TestDrive::endSwitchStopsTheFirstTickBeforeTheTarget()
{
    QFETCH(bool, forward);
    QFETCH(double, panelStart);

    // A target that does not convert and a reed level a tick would count: the
    // stop comes before both.
    TrackerFixture f(panelAt(panelStart));
    Tanaf& w = f.main();
    w.saataciedit->setText(QStringLiteral("abc"));
    // Stores the opposite of the present reed level: if reed() is true, sonreed becomes '0', so
    // the line looks changed to a tick that compares them.
    w.engine().sonreed = f.tracker.reed() ? '0' : '1';
    f.tracker.writeByte(kDataPort, forward ? kForwardOn : kBackwardOn);
    // Enabled by hand, because a click on manual run converts the target first and would fail on
    // "abc" without starting anything.
    driveTimer(w, forward)->setEnabled(true);
    QSignalSpy announced(&w, &Tanaf::motoraciChanged);

    emit driveTimer(w, forward)->tick(); // as the timer runs it

    QVERIFY(bothTimersOff(w));
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QCOMPARE(f.tracker.dataByte(), kOff);
    QCOMPARE(w.engine().motoraci, 24.0L);
    QCOMPARE(announced.count(), 0);
    // A failed conversion in an emitted tick would replace this text with its report, so the
    // unchanged panel shows that the target was not converted.
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestDrive::ticksSetTheManualRunCaption_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("automaticRun"); // the automatic-run button's caption
    QTest::addColumn<QString>("caption");

    const QString idle = QStringLiteral("Otomatik Çalıştır");
    QTest::newRow("forward, automatic run idle") << true << idle << kStop;
    // Automatic run drives forward with the manual-run button left idle.
    QTest::newRow("forward, automatic run on") << true << kStop << kManualRunIdle;
    QTest::newRow("backward, automatic run idle") << false << idle << kStop;
    QTest::newRow("backward, automatic run on") << false << kStop << kStop;
}

// Enables the drive timer directly, without a manual-run click, and checks the caption after each
// of three ticks, so it has to hold steady and not just be right once.
void TestDrive::ticksSetTheManualRunCaption()
{
    QFETCH(bool, forward);
    QFETCH(QString, automaticRun);
    QFETCH(QString, caption);

    TrackerFixture f(panelAt(60.0));
    Tanaf& w = f.main();
    w.engine().motoraci = 60.0L;
    // Both targets are at least 30 degrees from 60, so three ticks cannot reach them and the drive
    // is still on at the end.
    w.saataciedit->setText(forward ? QStringLiteral("100") : QStringLiteral("30"));
    if (automaticRun == kStop)
        w.otomatikcalistirClick(w.otomatikcalistir); // on; its timer never ticks here
    driveTimer(w, forward)->setEnabled(true);

    for (int i = 0; i < 3; ++i) {
        f.advance(driveTimer(w, forward)->interval());
        driveTick(w, forward);
        QCOMPARE(w.manuelcalistir->text(), caption);
    }
    QVERIFY(forward ? f.tracker.forwardDrive() : f.tracker.backwardDrive());
}

void TestDrive::movedTargetStopsTheNextTickWithoutAReedChange_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("movedTarget");

    QTest::newRow("forward, target lowered")
        << true << QStringLiteral("100") << QStringLiteral("50");
    QTest::newRow("backward, target raised")
        << false << QStringLiteral("0") << QStringLiteral("70");
}

// Shows that a tick compares the target even when it counted nothing. With motoraci near 60,
// lowering a forward target from 100 to 50 puts it behind the panel, and the next tick must stop;
// backward, 0 raised to 70 does the same.
void TestDrive::movedTargetStopsTheNextTickWithoutAReedChange()
{
    QFETCH(bool, forward);
    QFETCH(QString, target);
    QFETCH(QString, movedTarget);

    TrackerFixture f(panelAt(60.0));
    Tanaf& w = f.main();
    w.engine().motoraci = 60.0L;
    w.saataciedit->setText(target);
    w.manuelcalistirClick(w.manuelcalistir);
    for (int i = 0; i < 30; ++i) {
        f.advance(driveTimer(w, forward)->interval());
        driveTick(w, forward);
    }
    QVERIFY(driveTimer(w, forward)->isEnabled());
    const long double angle = w.engine().motoraci;
    // Created after the 30 moving ticks, so it hears nothing but the tick under test.
    QSignalSpy announced(&w, &Tanaf::motoraciChanged);

    // The motor clock stands, so the reed line cannot change in this tick.
    w.saataciedit->setText(movedTarget);
    driveTick(w, forward);

    QCOMPARE(announced.count(), 0);
    QCOMPARE(w.engine().motoraci, angle);
    QVERIFY(bothTimersOff(w));
    QVERIFY(!f.tracker.forwardDrive() && !f.tracker.backwardDrive());
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
}

// Follows one drive through a bad target: stop and report, repeated ticks with the same error,
// then recovery once the text converts again.
void TestDrive::badTargetStopsTheDriveAndIsReportedOnce()
{
    TrackerFixture f(panelAt(60.0));
    Tanaf& w = f.main();
    w.engine().motoraci = 60.0L;
    f.tracker.writeByte(kDataPort, kOff);
    // The click converts the target too, so the drive has to be started with a valid one before
    // the text is spoiled.
    w.saataciedit->setText(QStringLiteral("100"));
    w.manuelcalistirClick(w.manuelcalistir);
    const auto tick = [&] {
        f.advance(w.engine().ileritmr->interval());
        emit w.engine().ileritmr->tick(); // as the timer runs it: errors go to status panel 1
    };
    tick();
    QVERIFY(f.tracker.forwardDrive());

    w.saataciedit->setText(QStringLiteral("abc"));
    tick();
    const QString report = zenitra::invalidFloat(QStringLiteral("abc")).text();
    QCOMPARE(w.Durum->panelText(1), report);
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(!w.engine().ileritmr->isEnabled());
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QCOMPARE(f.tracker.dataByte(), kOff);

    // Whatever keeps enabling the drive (automatic run does, every 2 ms), each
    // tick stops it again, and the standing report is not shown again: a text
    // put over it stays.
    const QString overwritten = QStringLiteral("-");
    // The dash is a marker: a tick that showed the report again would overwrite it, and the
    // comparison after the loop would fail.
    w.Durum->setPanelText(1, overwritten);
    for (int i = 0; i < 5; ++i) {
        w.engine().ileritmr->setEnabled(true);
        tick();
        QVERIFY(!w.engine().ileritmr->isEnabled());
        QVERIFY(!f.tracker.forwardDrive());
    }
    QCOMPARE(w.Durum->panelText(1), overwritten);
    QVERIFY(f.dialogs.messages.isEmpty());

    // Once the target converts, the report goes and the drive runs again.
    w.saataciedit->setText(QStringLiteral("100"));
    w.engine().ileritmr->setEnabled(true);
    tick();
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
    QVERIFY(w.engine().ileritmr->isEnabled());
    QVERIFY(f.tracker.forwardDrive());
    QVERIFY(f.dialogs.messages.isEmpty());
}

// An empty answer gives 24, just as cancelling does. A negative angle is accepted without a range
// check, and the comma row is both read and shown in its own locale. Text that is not a number
// leaves the label at 27.500 and opens a message box.
void TestDrive::angleDialog_data()
{
    QTest::addColumn<bool>("answered"); // false: the box is cancelled
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");

    // motoraci is 27.5 before each; cancelling yields the filled-in "24".
    const QString none;
    QTest::newRow("cancelled") << false << QString() << kPointLocale << QStringLiteral("24.000")
                               << none;
    QTest::newRow("empty") << true << QString() << kPointLocale << QStringLiteral("24.000") << none;
    QTest::newRow("30") << true << QStringLiteral("30") << kPointLocale << QStringLiteral("30.000")
                        << none;
    QTest::newRow("negative, beyond any end")
        << true << QStringLiteral("-7.25") << kPointLocale << QStringLiteral("-7.250") << none;
    QTest::newRow("comma locale") << true << QStringLiteral("30,5") << kTurkishLocale
                                  << QStringLiteral("30,500") << none;
    QTest::newRow("not a number") << true << QStringLiteral("abc") << kPointLocale
                                  << QStringLiteral("27.500")
                                  << zenitra::invalidFloat(QStringLiteral("abc")).text();
}

// Double-clicks the angle label, answers the input box as the row says and checks that nothing but
// the angle and its label changes.
void TestDrive::angleDialog()
{
    QFETCH(bool, answered);
    QFETCH(QString, answer);
    QFETCH(QLocale, locale);
    QFETCH(QString, label);
    QFETCH(QString, box);

    // Set before the fixture is built, so the window is created and used under the row's locale;
    // cleanup() restores the default.
    QLocale::setDefault(locale);
    ProgramFixture f;
    Tanaf& w = f.windows->main();
    w.engine().motoraci = 27.5L;
    w.showMotorAngle();
    // One timer is on and the other off, so a dialog that switched either of them would be noticed
    // at the end.
    w.engine().ileritmr->setEnabled(true);
    // Drops the accesses made while the window was set up, so the empty list expected below speaks
    // for the dialog alone.
    f.port.clearAccesses();
    QSignalSpy announced(&w, &Tanaf::motoraciChanged);
    // With no answer queued the box counts as cancelled. An empty QString that is queued is a
    // different case, an accepted but blank box.
    if (answered)
        f.dialogs.queueInput(answer);

    QTest::mouseDClick(w.motoracilbl, Qt::LeftButton);

    QCOMPARE(f.dialogs.questions,
             QStringList{QStringLiteral("Motor Açı Değeri|Motor açısını giriniz")});
    QCOMPARE(w.motoracilbl->text(), label);
    QCOMPARE(f.dialogs.messages, box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty())
        QCOMPARE(w.engine().motoraci, 27.5L);
    // Only the drive ticks announce; no line is read or written, no timer touched.
    QCOMPARE(announced.count(), 0);
    QVERIFY(f.port.accesses().empty());
    QVERIFY(w.engine().ileritmr->isEnabled());
    QVERIFY(!w.engine().geritmr->isEnabled());
}

// The locale is set here because cleanup() runs after a row and so cannot provide it for the first
// one. qExec's result becomes the exit status, which is nonzero when tests fail.
int main(int argc, char* argv[])
{
    QLocale::setDefault(kPointLocale);
    QApplication app(argc, argv);
    TestDrive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drive.moc"
