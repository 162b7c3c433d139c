#include "app/Unit1.h"
#include "settings/ayar.h"
#include "support/trackerfixture.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/daylight.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>
#include <chrono>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");
const QString kStop = QStringLiteral("Durdur");
const QString kManualRunIdle = QStringLiteral("Manuel Çalıştır");

struct Place
{
    QString latitude;
    QString longitude;
};

const Place kAnkara{QStringLiteral("39.93"), QStringLiteral("32.86")};
const Place kFarNorth{QStringLiteral("65"), QStringLiteral("25.5")};
const Place kArctic{QStringLiteral("69"), QStringLiteral("25.5")};

// What one automatic tick set going.
enum class Move
{
    None,
    Forward,
    Reset,
};

SimulatorSettings panelAt(double angle, double forwardLimit = 156.0)
{
    SimulatorSettings settings;
    settings.forwardLimit = forwardLimit;
    settings.startAngle = angle;
    return settings;
}

// The tracker with the place typed in (zone "+02" and daylight saving 1 are
// the window's own defaults), motoraci where the panel stands, and every port
// write logged so that a test can tell whether a handler wrote at all.
struct AutomaticFixture
{
    AutomaticFixture(SimulatorSettings settings, QDateTime now, const Place& place)
        : base(settings, std::move(now))
    {
        Tanaf& w = main();
        w.enlemedit->setText(place.latitude);
        w.boylamedit->setText(place.longitude);
        w.engine().motoraci = settings.startAngle.value_or(settings.homeAngle);
        w.showMotorAngle();
        base.tracker.setLog(&log);
    }

    Tanaf& main() const { return base.main(); }
    SimulatedTracker& panel() { return base.tracker; }
    void advance(std::chrono::nanoseconds step) { base.advance(step); }
    qsizetype loggedLines() const
    {
        const std::string text = log.str();
        return std::count(text.begin(), text.end(), '\n');
    }
    bool driveLinesOff() { return !panel().forwardDrive() && !panel().backwardDrive(); }

    TrackerFixture base;
    std::ostringstream log; // a line per write; the panel's own changes too when it moves
};

// Moves the place east or west until the calculation at the clock's present
// shows `wanted` as the target: the target grows steadily with the longitude,
// and a longitude with enough decimals gives any shown value.
bool steerTargetTo(Tanaf& w, const QString& wanted)
{
    const long double want = zenitra::textToFloat(wanted);
    double west = 27.0;
    double east = 38.0;
    for (int i = 0; i < 100; ++i) {
        const double longitude = (west + east) / 2;
        w.boylamedit->setText(QString::number(longitude, 'f', 12));
        w.girdilerialClick(w.girdilerial);
        w.formulbulRun(RunOrigin::Timer);
        if (w.saataciedit->text() == wanted)
            return true;
        (w.targetAngle() < want ? west : east) = longitude;
    }
    return false;
}

// The daylight flag after one monitor tick, as the monitor judges it from the
// fields the last automatic tick wrote.
void monitorTick(Tanaf& w)
{
    w.engine().gunduz =
        nextGunduz(w.engine().gunduz,
                   daylightClockOf(w.saatedit->time(), w.dogusedit->text(), w.batisedit->text()),
                   [&w] { return w.targetAngle(); });
}

// Automatic run from `from` to `to`, one moment every `step`. At each moment
// the timers interleave as they do at 2 ms and 1 ms: an automatic tick brings
// the fields to the clock, the monitor judges the daylight flag from them, and
// the next automatic tick acts on both. Returns the first moment at which
// `started` holds (a timer set going), or an invalid time if it never did.
QDateTime firstStart(AutomaticFixture& f, const QDateTime& from, const QDateTime& to,
                     std::chrono::seconds step, const WindowTimer* started)
{
    Tanaf& w = f.main();
    for (QDateTime when = from; when <= to; when = when.addSecs(step.count())) {
        f.base.clock.set(when);
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
        monitorTick(w);
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
        if (started->isEnabled())
            return when;
    }
    return {};
}

// The first moment at which a reset was started.
QDateTime firstReset(AutomaticFixture& f, const QDateTime& from, const QDateTime& to,
                     std::chrono::seconds step)
{
    return firstStart(f, from, to, step, f.main().engine().resettmr);
}

// Runs the reset timer, one tick per interval of the motor clock, until it
// stops; false if it has not after `limit` ticks.
bool runResetHome(AutomaticFixture& f, int limit = 100000)
{
    Tanaf& w = f.main();
    for (int ticks = 0; ticks < limit && w.engine().resettmr->isEnabled(); ++ticks) {
        f.advance(w.engine().resettmr->interval());
        w.resettmrTimer(w.engine().resettmr);
    }
    return !w.engine().resettmr->isEnabled();
}

// Runs the forward timer until it stops, as runResetHome does.
bool runForwardMove(AutomaticFixture& f, int limit = 100000)
{
    Tanaf& w = f.main();
    for (int ticks = 0; ticks < limit && w.engine().ileritmr->isEnabled(); ++ticks) {
        f.advance(w.engine().ileritmr->interval());
        w.ileritmrTimer(w.engine().ileritmr);
    }
    return !w.engine().ileritmr->isEnabled();
}

// What automatic run locks: the commands that would move the panel or change
// the inputs under it, and the inputs its every tick calculates from.
QList<QWidget*> lockedWidgets(const Tanaf& w)
{
    return {w.manuelcalistir, w.resetbtn, w.Ayarlar,    w.formulbul,  w.girdilerial,
            w.tarihedit,      w.saatedit, w.enlemedit,  w.boylamedit, w.saatdilimiedit,
            w.gunisigiedit,   w.yeredit,  w.saataciedit};
}

// Caption, timer and locks of automatic run; "halted" is on without its timer.
enum class RunState
{
    Off,
    On,
    Halted,
};

QString runStateMismatch(const Tanaf& w, RunState expected)
{
    const bool off = expected == RunState::Off;
    const bool timer = expected == RunState::On;
    QStringList wrong;
    if (w.otomatikcalistir->text() != (off ? kAutomaticRunIdle : kStop))
        wrong << QStringLiteral("caption %1").arg(w.otomatikcalistir->text());
    if (w.engine().otomatikcalistirtmr->isEnabled() != timer)
        wrong << QStringLiteral("timer %1").arg(timer ? "off" : "on");
    for (QWidget* widget : lockedWidgets(w)) {
        if (widget->isEnabled() != off)
            wrong << QStringLiteral("%1 %2").arg(widget->objectName(),
                                                 widget->isEnabled() ? "enabled" : "locked");
    }
    // Everything else stays usable.
    for (QWidget* widget : QList<QWidget*>{w.grafikbtn, w.cikis, w.hakkinda, w.otomatikcalistir,
                                           w.Altitudeaciedit, w.batisedit}) {
        if (!widget->isEnabled())
            wrong << QStringLiteral("%1 locked").arg(widget->objectName());
    }
    return wrong.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(Move)
Q_DECLARE_METATYPE(Place)

class TestAutomatic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void tickDecides_data();
    void tickDecides();
    void resetDrivesHomeAndStopsThere();
    void resetCancelsAManualRun_data();
    void resetCancelsAManualRun();
    void resetHaltsAutomaticRun_data();
    void resetHaltsAutomaticRun();
    void stopEndsTheMoveWhereItIs_data();
    void stopEndsTheMoveWhereItIs();
    void closingStopsAutomaticRun_data();
    void closingStopsAutomaticRun();
    void panelGoesHomeForTheNight_data();
    void panelGoesHomeForTheNight();
    void calculatesWithTheSettingsWindowOpen();
};

void TestAutomatic::tickDecides_data()
{
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<QString>("target");
    QTest::addColumn<double>("motoraci");
    QTest::addColumn<double>("panelAngle"); // 156 is the forward end, 24 home
    QTest::addColumn<bool>("gunduz");
    QTest::addColumn<Move>("expected");

    const QTime morning(7, 30);
    const QTime lateEvening(22, 0); // after sunset; gunduz set here by hand
    // The tolerance is 2, the settings window's default.
    QTest::newRow("1.5 ahead") << morning << QStringLiteral("25.500") << 24.0 << 24.0 << true
                               << Move::None;
    QTest::newRow("exactly the tolerance ahead")
        << morning << QStringLiteral("26.000") << 24.0 << 24.0 << true << Move::None;
    QTest::newRow("0.5 beyond the tolerance")
        << morning << QStringLiteral("26.500") << 24.0 << 24.0 << true << Move::Forward;
    QTest::newRow("daytime before the monitor sets the flag, panel out")
        << morning << QStringLiteral("26.500") << 24.0 << 60.0 << false << Move::None;
    QTest::newRow("forward end, 199.9")
        << lateEvening << QStringLiteral("199.900") << 199.9 << 156.0 << true << Move::None;
    QTest::newRow("forward end, 200")
        << lateEvening << QStringLiteral("200.000") << 200.0 << 156.0 << true << Move::Reset;
    QTest::newRow("forward end, 200 far ahead")
        << lateEvening << QStringLiteral("200.000") << 150.0 << 156.0 << true << Move::Forward;
    QTest::newRow("200 short of the forward end")
        << lateEvening << QStringLiteral("200.000") << 200.0 << 100.0 << true << Move::None;
}

void TestAutomatic::tickDecides()
{
    QFETCH(QTime, clock);
    QFETCH(QString, target);
    QFETCH(double, motoraci);
    QFETCH(double, panelAngle);
    QFETCH(bool, gunduz);
    QFETCH(Move, expected);

    AutomaticFixture f(panelAt(panelAngle), QDateTime(QDate(2007, 6, 21), clock), kAnkara);
    Tanaf& w = f.main();
    QVERIFY2(steerTargetTo(w, target), qPrintable(target));
    w.engine().motoraci = motoraci;
    w.engine().gunduz = gunduz;
    w.otomatikcalistirClick(w.otomatikcalistir);
    // The tick itself brings the fields to the present and recalculates.
    setTimeQuietly(w.saatedit, QTime(3, 0));
    w.saataciedit->setText(QStringLiteral("0"));
    const qsizetype writes = f.loggedLines();

    w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);

    QCOMPARE(w.saatedit->time(), clock);
    QCOMPARE(w.saataciedit->text(), target);
    QCOMPARE(f.loggedLines(), writes);
    QCOMPARE(w.engine().ileritmr->isEnabled(), expected == Move::Forward);
    QCOMPARE(w.engine().resettmr->isEnabled(), expected == Move::Reset);
    QVERIFY(w.engine().motoraci == motoraci);

    if (expected != Move::Forward)
        return;
    // The forward tick drives on to the target itself, not merely into the
    // tolerance; at the forward end its first tick stops at once, and the next
    // automatic tick asks again without ever resetting.
    QVERIFY(runForwardMove(f));
    QVERIFY(f.driveLinesOff());
    const auto halfStep = static_cast<long double>(w.engine().adimaci) / 2;
    if (f.panel().forwardEnd()) {
        QVERIFY(w.engine().motoraci == motoraci);
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
        QVERIFY(w.engine().ileritmr->isEnabled());
        QVERIFY(!w.engine().resettmr->isEnabled());
    } else {
        const long double reached = zenitra::textToFloat(target);
        QVERIFY2(w.engine().motoraci >= reached && w.engine().motoraci < reached + halfStep,
                 qPrintable(zenitra::formatFixed3(w.engine().motoraci)));
    }
}

void TestAutomatic::resetDrivesHomeAndStopsThere()
{
    AutomaticFixture f(panelAt(80.0), QDateTime(QDate(2007, 6, 21), QTime(12, 0)), kAnkara);
    Tanaf& w = f.main();
    w.motordurumresim->show();
    // As a drive that stopped on a high reed level leaves it; home is low.
    w.engine().sonreed = '1';
    const char sonreed = w.engine().sonreed;
    QSignalSpy angleChanges(&w, &Tanaf::motoraciChanged);
    const QList<WindowTimer*> others{w.engine().ileritmr, w.engine().geritmr,
                                     w.engine().otomatikcalistirtmr};
    for (WindowTimer* timer : others)
        timer->setEnabled(true);
    const qsizetype writes = f.loggedLines();

    w.resetbtnClick(w.resetbtn);
    QVERIFY(w.engine().resettmr->isEnabled());
    QCOMPARE(f.loggedLines(), writes);
    for (WindowTimer* timer : others)
        QVERIFY(timer->isEnabled());

    // Every tick on the way drives backward and stops whatever else would
    // move the panel; the count stands still until the home switch.
    int ticks = 0;
    for (; ticks < 100000; ++ticks) {
        for (WindowTimer* timer : others)
            timer->setEnabled(true);
        f.advance(10ms);
        w.resettmrTimer(w.engine().resettmr);
        for (WindowTimer* timer : others)
            QVERIFY2(!timer->isEnabled(), qPrintable(timer->objectName()));
        if (!w.engine().resettmr->isEnabled())
            break;
        QVERIFY(f.panel().backwardDrive());
        QVERIFY(!f.panel().forwardDrive());
        QCOMPARE(w.motoracilbl->text(), QStringLiteral("80.000"));
        QCOMPARE(w.engine().sonreed, sonreed);
    }
    QVERIFY(ticks > 100); // 56 degrees at 3 degrees a second

    QVERIFY(f.panel().backwardEnd());
    QVERIFY(f.driveLinesOff());
    QVERIFY(w.engine().motoraci == 24.0L);
    QCOMPARE(w.motoracilbl->text(), QStringLiteral("24.000"));
    QVERIFY(w.motordurumresim->isHidden());
    QCOMPARE(angleChanges.count(), 0);
    // The next drive counts from the level at home.
    QCOMPARE(w.engine().sonreed, f.panel().reed() ? '1' : '0');
    QCOMPARE(f.panel().bothOnCount(), 0);
}

void TestAutomatic::resetCancelsAManualRun_data()
{
    QTest::addColumn<bool>("stopClicked"); // "Durdur" clicked during the reset
    QTest::newRow("the reset reaches home") << false;
    QTest::newRow("Durdur stops the reset") << true;
}

void TestAutomatic::resetCancelsAManualRun()
{
    QFETCH(bool, stopClicked);

    AutomaticFixture f(panelAt(40.0), QDateTime(QDate(2007, 6, 21), QTime(12, 0)), kAnkara);
    Tanaf& w = f.main();
    w.saataciedit->setText(QStringLiteral("100"));
    w.manuelcalistirClick(w.manuelcalistir);
    f.advance(w.engine().ileritmr->interval());
    w.ileritmrTimer(w.engine().ileritmr);
    QVERIFY(f.panel().forwardDrive());
    QCOMPARE(w.manuelcalistir->text(), kStop);

    w.resetbtnClick(w.resetbtn);
    f.advance(200ms);
    w.resettmrTimer(w.engine().resettmr);
    QVERIFY(!w.engine().ileritmr->isEnabled());
    QVERIFY(!w.engine().geritmr->isEnabled());
    QVERIFY(!f.panel().forwardDrive());
    QVERIFY(f.panel().backwardDrive());
    QCOMPARE(w.manuelcalistir->text(), kStop);

    if (stopClicked) {
        // The button reads "Durdur", and it stops the motor: the reset too.
        f.advance(2s);
        w.resettmrTimer(w.engine().resettmr);
        const QString counted = w.motoracilbl->text();
        w.manuelcalistirClick(w.manuelcalistir);
        QVERIFY(!w.engine().resettmr->isEnabled());
        QVERIFY(f.driveLinesOff());
        QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
        const double stoppedAt = f.panel().trueAngle();
        f.advance(2s);
        QCOMPARE(f.panel().trueAngle(), stoppedAt);
        QVERIFY(!f.panel().backwardEnd());
        // The count is the one before the reset, above where the panel stands.
        QCOMPARE(w.motoracilbl->text(), counted);
        QVERIFY(w.engine().motoraci > stoppedAt);
    } else {
        QVERIFY(runResetHome(f));
        QVERIFY(f.driveLinesOff());
        QCOMPARE(w.motoracilbl->text(), QStringLiteral("24.000"));
    }
    QCOMPARE(f.panel().bothOnCount(), 0);
}

void TestAutomatic::resetHaltsAutomaticRun_data()
{
    QTest::addColumn<bool>("resetFirst");
    QTest::newRow("reset during automatic run") << false;
    QTest::newRow("reset started before automatic run") << true;
}

void TestAutomatic::resetHaltsAutomaticRun()
{
    QFETCH(bool, resetFirst);
    AutomaticFixture f(panelAt(80.0), QDateTime(QDate(2007, 6, 21), QTime(12, 0)), kAnkara);
    Tanaf& w = f.main();
    QCOMPARE(runStateMismatch(w, RunState::Off), QString());

    if (resetFirst)
        w.resetbtnClick(w.resetbtn);
    const qsizetype writes = f.loggedLines();
    w.otomatikcalistirClick(w.otomatikcalistir);
    QCOMPARE(runStateMismatch(w, RunState::On), QString());
    QCOMPARE(f.loggedLines(), writes);
    QVERIFY(!w.engine().ileritmr->isEnabled());
    QVERIFY(!w.engine().geritmr->isEnabled());

    if (!resetFirst)
        w.resetbtnClick(w.resetbtn); // as the tick does, with the button locked
    f.advance(w.engine().resettmr->interval());
    w.resettmrTimer(w.engine().resettmr);
    QCOMPARE(runStateMismatch(w, RunState::Halted), QString());

    // The reset goes on home; automatic run does not take up again by itself.
    QVERIFY(runResetHome(f));
    QVERIFY(f.panel().backwardEnd());
    QCOMPARE(runStateMismatch(w, RunState::Halted), QString());

    w.otomatikcalistirClick(w.otomatikcalistir);
    QCOMPARE(runStateMismatch(w, RunState::Off), QString());
    QVERIFY(f.driveLinesOff());
}

void TestAutomatic::stopEndsTheMoveWhereItIs_data()
{
    QTest::addColumn<Move>("move");
    QTest::newRow("during a reset") << Move::Reset;
    QTest::newRow("during a forward move") << Move::Forward;
}

void TestAutomatic::stopEndsTheMoveWhereItIs()
{
    QFETCH(Move, move);
    // At 14:30 the target is far beyond 60, so a forward move has a long way.
    AutomaticFixture f(panelAt(60.0), QDateTime(QDate(2007, 6, 21), QTime(14, 30)), kAnkara);
    Tanaf& w = f.main();
    w.engine().gunduz = true;
    w.otomatikcalistirClick(w.otomatikcalistir);
    if (move == Move::Reset) {
        w.resetbtnClick(w.resetbtn);
        for (int i = 0; i < 20; ++i) {
            f.advance(w.engine().resettmr->interval());
            w.resettmrTimer(w.engine().resettmr);
        }
        QVERIFY(f.panel().backwardDrive());
    } else {
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
        QVERIFY(w.engine().ileritmr->isEnabled());
        for (int i = 0; i < 20; ++i) {
            f.advance(w.engine().ileritmr->interval());
            w.ileritmrTimer(w.engine().ileritmr);
        }
        QVERIFY(f.panel().forwardDrive());
    }
    f.advance(100ms);
    const long double motoraci = w.engine().motoraci;
    const double stoppedAt = f.panel().trueAngle();
    QVERIFY(stoppedAt != 60.0);

    w.otomatikcalistirClick(w.otomatikcalistir);
    QCOMPARE(runStateMismatch(w, RunState::Off), QString());
    QVERIFY(!w.engine().ileritmr->isEnabled());
    QVERIFY(!w.engine().resettmr->isEnabled());
    QVERIFY(f.driveLinesOff());
    QVERIFY(w.engine().motoraci == motoraci);
    f.advance(1s);
    QCOMPARE(f.panel().trueAngle(), stoppedAt);
}

void TestAutomatic::closingStopsAutomaticRun_data()
{
    QTest::addColumn<Move>("move"); // None: automatic run off
    QTest::newRow("automatic run off") << Move::None;
    QTest::newRow("automatic run moving forward") << Move::Forward;
    QTest::newRow("automatic run resetting") << Move::Reset;
}

void TestAutomatic::closingStopsAutomaticRun()
{
    QFETCH(Move, move);
    AutomaticFixture f(panelAt(60.0), QDateTime(QDate(2007, 6, 21), QTime(14, 30)), kAnkara);
    Tanaf& w = f.main();
    w.engine().gunduz = true;
    if (move != Move::None)
        w.otomatikcalistirClick(w.otomatikcalistir);
    if (move == Move::Forward) {
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
        f.advance(w.engine().ileritmr->interval());
        w.ileritmrTimer(w.engine().ileritmr);
        QVERIFY(f.panel().forwardDrive());
    } else if (move == Move::Reset) {
        w.resetbtnClick(w.resetbtn);
        f.advance(w.engine().resettmr->interval());
        w.resettmrTimer(w.engine().resettmr);
        QVERIFY(f.panel().backwardDrive());
    }
    f.advance(100ms);
    const qsizetype writes = f.loggedLines();

    f.base.dialogs.queueAnswer(true);
    w.close();

    QCOMPARE(f.base.dialogs.questions, QStringList{QStringLiteral("Çıkış|Çıkmak istiyormusunuz?")});
    QVERIFY(f.driveLinesOff());
    QCOMPARE(w.otomatikcalistir->text(), kAutomaticRunIdle);
    for (WindowTimer* timer : {w.engine().otomatikcalistirtmr, w.engine().ileritmr,
                               w.engine().geritmr, w.engine().resettmr})
        QVERIFY2(!timer->isEnabled(), qPrintable(timer->objectName()));
    if (move == Move::None)
        QCOMPARE(f.loggedLines(), writes);
}

void TestAutomatic::panelGoesHomeForTheNight_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("stepSeconds");
    QTest::addColumn<double>("forwardLimit");
    QTest::addColumn<double>("panelAngle");
    QTest::addColumn<bool>("gunduz");        // as the day before left it
    QTest::addColumn<QDateTime>("expected"); // the first moment a reset starts; invalid: none
    // After a return before sunrise automatic run waits for the morning and
    // then tracks; after one past sunset it halts.
    QTest::addColumn<bool>("waits");

    const auto at = [](int year, int month, int day, int hour, int minute, int second = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
    };
    // Ankara's sunset field reads 08:20 PM on 21 June; the last daylight
    // target there is 179.94, so with the forward end at 180 the last evening
    // move stops short of its switch.
    QTest::newRow("Ankara, forward end at 156")
        << kAnkara << at(2007, 6, 21, 20, 0) << at(2007, 6, 21, 21, 0) << 1 << 156.0 << 156.0
        << true << at(2007, 6, 21, 20, 20, 1) << false;
    QTest::newRow("Ankara, forward end at 180 out of reach")
        << kAnkara << at(2007, 6, 21, 20, 0) << at(2007, 6, 21, 21, 0) << 1 << 180.0 << 179.95
        << true << at(2007, 6, 21, 20, 20, 1) << false;
    QTest::newRow("Ankara, panel home")
        << kAnkara << at(2007, 6, 21, 20, 0) << at(2007, 6, 21, 23, 59) << 10 << 156.0 << 24.0
        << true << QDateTime() << false;
    // A panel left out overnight, automatic run started in the small hours:
    // home first, then the day's tracking from sunrise (05:3x AM).
    QTest::newRow("Ankara, 03:00, panel out")
        << kAnkara << at(2007, 6, 21, 3, 0) << at(2007, 6, 21, 3, 10) << 60 << 156.0 << 100.0
        << false << at(2007, 6, 21, 3, 0) << true;
    QTest::newRow("Ankara, 04:45, panel out")
        << kAnkara << at(2007, 6, 21, 4, 45) << at(2007, 6, 21, 4, 55) << 60 << 156.0 << 100.0
        << false << at(2007, 6, 21, 4, 45) << true;
    QTest::newRow("Ankara, 04:45, panel home")
        << kAnkara << at(2007, 6, 21, 4, 45) << at(2007, 6, 21, 5, 20) << 10 << 156.0 << 24.0
        << false << QDateTime() << false;
    // At 65 N the sun of 20 June sets at 00:20, that of 21 June at 00:21 by
    // the clock; until then the flag stays set and the target is the next
    // day's, below zero.
    QTest::newRow("65 N, sunset past midnight")
        << kFarNorth << at(2007, 6, 20, 23, 55) << at(2007, 6, 21, 0, 30) << 1 << 156.0 << 156.0
        << true << at(2007, 6, 21, 0, 21, 1) << false;
    // The sun of 5 July sets at 00:02 on 6 July, which itself reads sunset
    // 11:59 PM and sunrise 02:45 AM: the flag is set from the evening before
    // and the monitor leaves it so until sunrise. The return comes before
    // that sunrise, so the run waits for it.
    QTest::newRow("65 N, the night after the last sunset past midnight")
        << kFarNorth << at(2007, 7, 5, 23, 50) << at(2007, 7, 6, 3, 0) << 60 << 156.0 << 156.0
        << true << at(2007, 7, 6, 0, 0) << true;
    // The sun never sets: sunrise 12:00 AM, sunset 11:59 PM.
    QTest::newRow("69 N, polar day")
        << kArctic << at(2007, 6, 21, 23, 50) << at(2007, 6, 21, 23, 59, 59) << 1 << 156.0 << 156.0
        << true << at(2007, 6, 21, 23, 59, 1) << false;
    // The sun never rises: both fields 12:00 AM, so even midnight itself,
    // which is not past that sunset, is night.
    QTest::newRow("69 N, polar night")
        << kArctic << at(2007, 12, 21, 0, 0) << at(2007, 12, 21, 0, 10) << 60 << 156.0 << 90.0
        << false << at(2007, 12, 21, 0, 0) << false;
    QTest::newRow("69 N, polar night, panel home")
        << kArctic << at(2007, 12, 21, 0, 0) << at(2007, 12, 21, 23, 59) << 600 << 156.0 << 24.0
        << false << QDateTime() << false;
}

void TestAutomatic::panelGoesHomeForTheNight()
{
    QFETCH(Place, place);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, stepSeconds);
    QFETCH(double, forwardLimit);
    QFETCH(double, panelAngle);
    QFETCH(bool, gunduz);
    QFETCH(QDateTime, expected);
    QFETCH(bool, waits);

    AutomaticFixture f(panelAt(panelAngle, forwardLimit), from, place);
    Tanaf& w = f.main();
    w.engine().gunduz = gunduz;
    w.otomatikcalistirClick(w.otomatikcalistir);

    const QDateTime reset = firstReset(f, from, to, std::chrono::seconds(stepSeconds));
    QCOMPARE(reset, expected);
    // A polar day or night is reported in the status bar, never in a box.
    QVERIFY(f.base.dialogs.messages.isEmpty());
    if (!expected.isValid()) {
        // A panel that is home stays there before sunrise: not a write.
        if (to.time() < zenitra::textToClockTime(w.dogusedit->text()))
            QCOMPARE(f.loggedLines(), 0);
        return;
    }

    // The reset brings the panel home for the night and halts automatic run,
    // or leaves it on to wait for the morning.
    const RunState after = waits ? RunState::On : RunState::Halted;
    f.advance(w.engine().resettmr->interval());
    w.resettmrTimer(w.engine().resettmr);
    QVERIFY(f.panel().backwardDrive());
    QCOMPARE(runStateMismatch(w, after), QString());
    QVERIFY(runResetHome(f));
    QVERIFY(f.panel().backwardEnd());
    QVERIFY(f.driveLinesOff());
    QVERIFY(w.engine().motoraci == 24.0L);
    QCOMPARE(runStateMismatch(w, after), QString());
    QCOMPARE(f.panel().bothOnCount(), 0);
    if (!waits)
        return;

    // Nothing moves until the sun is up; then the day is tracked.
    const QDateTime next = reset.addSecs(60);
    const QDateTime moved =
        firstStart(f, next, next.addSecs(8 * 3600), std::chrono::seconds(60), w.engine().ileritmr);
    QVERIFY(moved.isValid());
    const QTime sunrise = zenitra::textToClockTime(w.dogusedit->text());
    QVERIFY2(moved.time() > sunrise, qPrintable(moved.toString() + " " + w.dogusedit->text()));
    QVERIFY(!w.engine().resettmr->isEnabled());
}

void TestAutomatic::calculatesWithTheSettingsWindowOpen()
{
    // The average tilt keeps the main window's own calculation off its fields
    // while the settings window shows; automatic run calculates for itself,
    // and a panel out at night still goes home.
    AutomaticFixture f(panelAt(90.0), QDateTime(QDate(2007, 6, 21), QTime(23, 0)), kAnkara);
    Tanaf& w = f.main();
    ayarf->show();
    w.otomatikcalistirClick(w.otomatikcalistir);
    w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
    ayarf->hide();
    QVERIFY(!w.batisedit->text().isEmpty());
    QVERIFY(w.engine().resettmr->isEnabled());
}

QTEST_MAIN(TestAutomatic)
#include "tst_automatic.moc"
