#include "app/Unit1.h"
#include "port/lines.h"
#include "settings/ayar.h"
#include "support/faultrig.h"
#include "support/programfixture.h"
#include "support/trackerfixture.h"
#include "toolkit/handlerguard.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"
#include "tracker/stopreports.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <set>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const QString kStop = QStringLiteral("Durdur");
const QString kForwardIdle = QStringLiteral("İleri Al");
const QString kBackwardIdle = QStringLiteral("Geri Al");

constexpr double kHome = 24.0;
constexpr double kForwardLimit = 156.0;
// The panel turns 0.015° in a 5 ms jog tick; an end is reached within one tick.
constexpr double kEndTolerance = 0.02;

// Data lines d2..d6 held by something else on the port; every write must put
// them back as read. d7 is always on.
constexpr std::uint8_t kOthers = 0x54 | 0x80;
constexpr std::uint8_t kDriveLines = 0x03;

SimulatorSettings panelAt(double angle)
{
    SimulatorSettings settings;
    settings.forwardLimit = kForwardLimit;
    settings.startAngle = angle;
    return settings;
}

// One direction of the jog as the tests see it.
struct Side
{
    QPushButton* button;
    QPushButton* other;
    QLabel* label;
    QLabel* otherLabel;
    WindowTimer* timer;
    WindowTimer* otherTimer;
    QString idle;
};

Side side(bool forward)
{
    Tayarf& s = *ayarf;
    CalibrationJog& jog = anaf->engine().jog();
    if (forward)
        return {s.ileribtn,   s.geribtn,   s.ilerilbl,  s.gerilbl,
                jog.ileritmr, jog.geritmr, kForwardIdle};
    return {s.geribtn, s.ileribtn, s.gerilbl, s.ilerilbl, jog.geritmr, jog.ileritmr, kBackwardIdle};
}

void click(bool forward)
{
    if (forward)
        ayarf->ileribtnClick(ayarf->ileribtn);
    else
        ayarf->geribtnClick(ayarf->geribtn);
}

void jogTick(bool forward)
{
    if (forward)
        anaf->engine().jog().ileritmrTimer();
    else
        anaf->engine().jog().geritmrTimer();
}

// One interval of the jog timer on the motor clock, its tick, and a look of
// the reed-reading timer after it when that runs (it only looks at the last
// sample, so one look per jog tick sees all that five would).
void step(TrackerFixture& f, bool forward)
{
    f.advance(side(forward).timer->interval());
    jogTick(forward);
    if (anaf->engine().jog().reedokutmr->isEnabled())
        anaf->engine().jog().reedokutmrTimer();
}

// The drive lines as they stand: exactly the jog's own one, or both off.
bool onlyDriveOn(const SimulatedTracker& tracker, bool forward)
{
    return tracker.forwardDrive() == forward && tracker.backwardDrive() == !forward;
}

bool driveOff(const SimulatedTracker& tracker)
{
    return !tracker.forwardDrive() && !tracker.backwardDrive();
}

char level(bool reed)
{
    return reed ? '1' : '0';
}

// The jog at rest: no timer, idle captions, both buttons enabled.
QString idleMismatch()
{
    const Tayarf& s = *ayarf;
    const CalibrationJog& jog = anaf->engine().jog();
    if (jog.ileritmr->isEnabled() || jog.geritmr->isEnabled() || jog.reedokutmr->isEnabled())
        return QStringLiteral("a jog timer still runs");
    if (s.ileribtn->text() != kForwardIdle || s.geribtn->text() != kBackwardIdle)
        return QStringLiteral("captions %1, %2").arg(s.ileribtn->text(), s.geribtn->text());
    if (!s.ileribtn->isEnabled() || !s.geribtn->isEnabled())
        return QStringLiteral("a jog button is disabled");
    return {};
}

// The start-up's own boxes (no places file where the tests run) are not the
// jog's; a test that wants none from the jog starts from none.
void forgetStartUpBoxes(TrackerFixture& f)
{
    f.dialogs.messages.clear();
}

// The runs a jog may meet, each started as the operator would: by its button
// (a program-made click runs its handler even where the button is locked).
enum class Other
{
    ManualForward,
    ManualBackward,
    Reset,
    Automatic,
    OtherJog,
};

void startOther(FaultRig& rig, Other run, bool jogForward)
{
    Tanaf& w = rig.main();
    runHandler(rig.dialogs, [&] {
        switch (run) {
        case Other::ManualForward:
        case Other::ManualBackward:
            w.manuelcalistirClick(w.manuelcalistir);
            break;
        case Other::Reset:
            w.resetbtnClick(w.resetbtn);
            break;
        case Other::Automatic:
            w.otomatikcalistirClick(w.otomatikcalistir);
            break;
        case Other::OtherJog:
            click(!jogForward);
            break;
        }
    });
}

void startJog(FaultRig& rig, bool forward)
{
    runHandler(rig.dialogs, [forward] { click(forward); });
}

// The drive lines ("d0d1": "10" forward, "01" backward, "00", "11") of each
// line of the state log, in order.
QStringList driveLinesOf(const std::string& log)
{
    QStringList patterns;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const QString text = QString::fromStdString(line);
        const qsizetype d0 = text.indexOf(QLatin1String(" d0="));
        const qsizetype d1 = text.indexOf(QLatin1String(" d1="));
        if (d0 >= 0 && d1 >= 0)
            patterns << QString(text[d0 + 4]) + text[d1 + 4];
    }
    return patterns;
}

// The patterns that switched the motor on, each once, in the order they came.
QStringList drivePatternsOf(const std::string& log)
{
    QStringList patterns;
    for (const QString& pattern : driveLinesOf(log)) {
        if (pattern != u"00" && !patterns.contains(pattern))
            patterns << pattern;
    }
    return patterns;
}

// How many times the motor turned round: a line that drives the other way
// from the last one that drove.
int reversalsOf(const std::string& log)
{
    int reversals = 0;
    QString last;
    for (const QString& pattern : driveLinesOf(log)) {
        if (pattern == u"00" || pattern == u"11")
            continue;
        if (!last.isEmpty() && pattern != last)
            ++reversals;
        last = pattern;
    }
    return reversals;
}

} // namespace

class TestJog : public QObject
{
    Q_OBJECT

private slots:
    void groupSitsWhereDesigned_data();
    void groupSitsWhereDesigned();
    void countLabelsAndTimersAtCreation();
    void startLeavesEverythingToTheFirstTick_data();
    void startLeavesEverythingToTheFirstTick();
    void runsToItsEndSwitch_data();
    void runsToItsEndSwitch();
    void startAtTheEndSwitchStopsOnTheFirstTick_data();
    void startAtTheEndSwitchStopsOnTheFirstTick();
    void everyRunningJogHasItsWayOff_data();
    void everyRunningJogHasItsWayOff();
    void closingWritesOnlyWhatAJogLeftOn_data();
    void closingWritesOnlyWhatAJogLeftOn();
    void countShowsWholePulses_data();
    void countShowsWholePulses();
    void firstJogCountsOneChangeAtOnce();
    void laterJogCountsAtOnceOnlyWhenTheReedMoved_data();
    void laterJogCountsAtOnceOnlyWhenTheReedMoved();
    void onlyRunningTicksKeepSonreedInStep_data();
    void onlyRunningTicksKeepSonreedInStep();
    void buttonsAndTimersRunTheHandlers();
    void neverBesideAnotherRun_data();
    void neverBesideAnotherRun();
    void closingTheWindowStopsIt_data();
    void closingTheWindowStopsIt();
    void angleIsToldWrongUntilResetOrTyped_data();
    void angleIsToldWrongUntilResetOrTyped();
};

void TestJog::groupSitsWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    QTest::newRow("motorayar") << "motorayar"
                               << "ayarf" << QRect(264, 8, 145, 90) << "     Ayar ";
    QTest::newRow("ileribtn") << "ileribtn"
                              << "motorayar" << QRect(16, 24, 75, 25) << "İleri Al";
    QTest::newRow("ilerilbl") << "ilerilbl"
                              << "motorayar" << QRect(96, 24, 33, 24) << "000";
    QTest::newRow("geribtn") << "geribtn"
                             << "motorayar" << QRect(16, 56, 75, 25) << "Geri Al";
    QTest::newRow("gerilbl") << "gerilbl"
                             << "motorayar" << QRect(96, 56, 34, 24) << "000";
}

void TestJog::groupSitsWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);

    ProgramFixture fixture;
    auto* control = ayarf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), place);
    if (auto* group = qobject_cast<QGroupBox*>(control))
        QCOMPARE(group->title(), caption);
    else if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
    else
        QFAIL("not a group, button or label");
}

void TestJog::countLabelsAndTimersAtCreation()
{
    ProgramFixture fixture;
    for (QLabel* label : {ayarf->ilerilbl, ayarf->gerilbl}) {
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window), QColor(0xBF, 0xE4, 0xF9));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x80));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pixelSize(), 19); // 14 point at 96 dots per inch
        // A longer count does not widen it.
        label->setText(QStringLiteral("1000"));
        QCOMPARE(label->width(), label == ayarf->ilerilbl ? 33 : 34);
    }
    QCOMPARE(anaf->engine().jog().ileritmr->interval(), 5ms);
    QCOMPARE(anaf->engine().jog().geritmr->interval(), 5ms);
    QCOMPARE(anaf->engine().jog().reedokutmr->interval(), 1ms);
    QCOMPARE(idleMismatch(), QString());
    QCOMPARE(anaf->engine().jog().ayarreed, '?');
    // No default button: Enter in the window clicks no jog.
    QVERIFY(!ayarf->ileribtn->autoDefault() && !ayarf->geribtn->autoDefault());

    // Within the group the forward button comes first.
    ayarf->show();
    QVERIFY(QTest::qWaitForWindowActive(ayarf));
    ayarf->ileribtn->setFocus();
    QTest::keyClick(ayarf->ileribtn, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ayarf->geribtn);
    ayarf->hide();
}

void TestJog::startLeavesEverythingToTheFirstTick_data()
{
    QTest::addColumn<bool>("forward");
    QTest::newRow("forward") << true;
    QTest::newRow("backward") << false;
}

void TestJog::startLeavesEverythingToTheFirstTick()
{
    QFETCH(bool, forward);
    TrackerFixture f(panelAt(90.0));
    const Side s = side(forward);
    anaf->engine().jog().darbesayac = 17;
    anaf->engine().jog().ileriyon = !forward;

    click(forward);
    QVERIFY(s.timer->isEnabled());
    QVERIFY(!s.otherTimer->isEnabled());
    QCOMPARE(anaf->engine().jog().darbesayac, 0);
    QCOMPARE(anaf->engine().jog().ileriyon, forward);
    QCOMPARE(s.button->text(), s.idle);
    QVERIFY(s.other->isEnabled());
    QVERIFY(!anaf->engine().jog().reedokutmr->isEnabled());
    QVERIFY(driveOff(f.tracker));

    jogTick(forward);
    QCOMPARE(s.button->text(), kStop);
    QVERIFY(!s.other->isEnabled());
    QVERIFY(anaf->engine().jog().reedokutmr->isEnabled());
    QVERIFY(onlyDriveOn(f.tracker, forward));
}

void TestJog::runsToItsEndSwitch_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::newRow("forward to the forward limit") << true << 150.0 << kForwardLimit;
    QTest::newRow("backward to home") << false << 30.0 << kHome;
}

void TestJog::runsToItsEndSwitch()
{
    QFETCH(bool, forward);
    QFETCH(double, start);
    QFETCH(double, end);
    TrackerFixture f(panelAt(start));
    forgetStartUpBoxes(f);
    Tanaf& main = f.main();
    const Side s = side(forward);
    const QString angleText = main.motoracilbl->text();
    const QString reportText = main.Durum->panelText(1);

    click(forward);
    // No level was seen before the first jog, so its first look counts one.
    int expectedChanges = 1;
    bool lastReed = f.tracker.reed();
    int ticks = 0;
    for (; s.timer->isEnabled() && ticks < 100000; ++ticks) {
        step(f, forward);
        if (!s.timer->isEnabled())
            break;
        QVERIFY2(!s.other->isEnabled(), "the other button is disabled by every tick");
        QCOMPARE(s.button->text(), kStop);
        QVERIFY(onlyDriveOn(f.tracker, forward));
        QCOMPARE(main.engine().sonreed, level(f.tracker.reed()));
        if (f.tracker.reed() != lastReed) {
            lastReed = f.tracker.reed();
            ++expectedChanges;
        }
    }
    QVERIFY(!s.timer->isEnabled());
    QVERIFY(std::fabs(f.tracker.trueAngle() - end) < kEndTolerance);
    QVERIFY(driveOff(f.tracker));
    QCOMPARE(idleMismatch(), QString());

    // Some sixty-eight level changes on the way, each counted once.
    QVERIFY(expectedChanges > 60);
    QCOMPARE(anaf->engine().jog().darbesayac, expectedChanges);
    QCOMPARE(s.label->text(), QStringLiteral("%1").arg(expectedChanges / 2, 3, 10, QChar(u'0')));
    QCOMPARE(s.otherLabel->text(), QStringLiteral("000"));

    // The jog moved the panel without counting its angle, and status panel
    // 1 says so.
    QCOMPARE(double(main.engine().motoraci), kHome);
    QCOMPARE(main.motoracilbl->text(), angleText);
    QVERIFY(reportText != jogMovedText());
    QCOMPARE(main.Durum->panelText(1), jogMovedText());
    QVERIFY(f.dialogs.messages.isEmpty());

    // Stopped: the panel stands however long it waits.
    f.advance(1s);
    QVERIFY(std::fabs(f.tracker.trueAngle() - end) < kEndTolerance);
}

void TestJog::startAtTheEndSwitchStopsOnTheFirstTick_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("start");
    QTest::newRow("forward at the forward limit") << true << kForwardLimit;
    QTest::newRow("backward at home") << false << kHome;
}

void TestJog::startAtTheEndSwitchStopsOnTheFirstTick()
{
    QFETCH(bool, forward);
    QFETCH(double, start);
    TrackerFixture f(panelAt(start));
    const Side s = side(forward);
    s.label->setText(QStringLiteral("042"));

    click(forward);
    step(f, forward);
    QVERIFY(driveOff(f.tracker));
    QCOMPARE(idleMismatch(), QString());
    QCOMPARE(anaf->engine().jog().darbesayac, 0);
    QCOMPARE(s.label->text(), QStringLiteral("042"));
    f.advance(1s);
    QCOMPARE(f.tracker.trueAngle(), start);
    // It never drove: the motor angle still holds, and nothing says otherwise.
    QCOMPARE(f.main().Durum->panelText(1), secondCreditText());
}

void TestJog::everyRunningJogHasItsWayOff_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("way");
    for (const bool forward : {true, false}) {
        const char* direction = forward ? "forward" : "backward";
        for (const char* way : {"stop click", "close confirmation", "windows destroyed"})
            QTest::addRow("%s, %s", direction, way) << forward << QString::fromLatin1(way);
    }
}

void TestJog::everyRunningJogHasItsWayOff()
{
    QFETCH(bool, forward);
    QFETCH(QString, way);
    TrackerFixture f(panelAt(90.0));
    forgetStartUpBoxes(f);
    const Side s = side(forward);

    click(forward);
    for (int i = 0; i < 20; ++i)
        step(f, forward);
    QVERIFY(onlyDriveOn(f.tracker, forward));

    if (way == u"stop click") {
        click(forward);
    } else if (way == u"close confirmation") {
        f.dialogs.queueAnswer(true);
        f.main().close();
        QCOMPARE(f.dialogs.questions, QStringList{QStringLiteral("Çıkış|Çıkmak istiyormusunuz?")});
    } else {
        f.windows.reset();
    }
    QVERIFY(driveOff(f.tracker));
    const double stopped = f.tracker.trueAngle();
    if (ayarf != nullptr) {
        QCOMPARE(idleMismatch(), QString());
        // Nothing left to run it again.
        for (int i = 0; i < 5; ++i) {
            f.advance(5ms);
            if (anaf->engine().jog().reedokutmr->isEnabled())
                anaf->engine().jog().reedokutmrTimer();
        }
        QVERIFY(!s.timer->isEnabled());
    }
    f.advance(1s);
    QCOMPARE(f.tracker.trueAngle(), stopped);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestJog::closingWritesOnlyWhatAJogLeftOn_data()
{
    QTest::addColumn<QString>("jog");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("dataAfter");

    QTest::newRow("no jog, Yes") << "none" << true << 0 << int(kOthers);
    QTest::newRow("forward jog, Yes") << "forward" << true << 1 << int(kOthers);
    QTest::newRow("backward jog, Yes") << "backward" << true << 1 << int(kOthers);
    QTest::newRow("forward jog, No") << "forward" << false << 0 << int(kOthers | 0x01);
}

void TestJog::closingWritesOnlyWhatAJogLeftOn()
{
    QFETCH(QString, jog);
    QFETCH(bool, yes);
    QFETCH(int, writes);
    QFETCH(int, dataAfter);
    ProgramFixture fixture;
    fixture.port.setData(kOthers);
    fixture.port.setStatus(0x00); // both end switches open
    if (jog != u"none") {
        const bool forward = jog == u"forward";
        click(forward);
        jogTick(forward);
        jogTick(forward);
        // A running tick changes only its drive line.
        QCOMPARE(int(fixture.port.data()), int(kOthers | (forward ? 0x01 : 0x02)));
    }
    fixture.port.clearAccesses();

    fixture.dialogs.queueAnswer(yes);
    fixture.windows->main().close();
    QCOMPARE(fixture.port.writes(888), writes);
    QCOMPARE(int(fixture.port.data()), dataAfter);
    QCOMPARE(anaf->engine().jog().ileritmr->isEnabled(), !yes && jog == u"forward");
    QVERIFY(!anaf->engine().jog().geritmr->isEnabled());
}

void TestJog::countShowsWholePulses_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("shown");

    QTest::newRow("1, not yet a pulse") << 1 << false << "000";
    QTest::newRow("2, one pulse") << 2 << true << "001";
    QTest::newRow("7, rounded down") << 7 << true << "003";
    QTest::newRow("12") << 12 << false << "006";
    QTest::newRow("1998") << 1998 << true << "999";
    QTest::newRow("2000, a fourth digit") << 2000 << false << "1000";
}

void TestJog::countShowsWholePulses()
{
    QFETCH(int, changes);
    QFETCH(bool, forward);
    QFETCH(QString, shown);
    ProgramFixture fixture;
    const Side s = side(forward);
    anaf->engine().jog().ileriyon = forward;
    anaf->engine().jog().darbesayac = changes - 1;
    anaf->engine().jog().ayarreed = '0';
    anaf->engine().jog().jogLines.s3 = '1';
    fixture.port.clearAccesses();

    anaf->engine().jog().reedokutmrTimer();
    QCOMPARE(anaf->engine().jog().darbesayac, changes);
    QCOMPARE(anaf->engine().jog().ayarreed, '1');
    QCOMPARE(s.label->text(), shown);
    QCOMPARE(s.otherLabel->text(), QStringLiteral("000"));

    // The same level again is no change.
    anaf->engine().jog().reedokutmrTimer();
    QCOMPARE(anaf->engine().jog().darbesayac, changes);
    // It counts from the jog's last sample and touches no port.
    QVERIFY(fixture.port.accesses().empty());
}

void TestJog::firstJogCountsOneChangeAtOnce()
{
    TrackerFixture f(panelAt(90.0));
    QCOMPARE(anaf->engine().jog().ayarreed, '?');
    click(true);
    step(f, true);
    QCOMPARE(anaf->engine().jog().darbesayac, 1);
    QCOMPARE(ayarf->ilerilbl->text(), QStringLiteral("000"));

    // The first real change of level already makes a whole pulse.
    const bool before = f.tracker.reed();
    for (int i = 0; i < 100 && f.tracker.reed() == before; ++i)
        step(f, true);
    QVERIFY(f.tracker.reed() != before);
    QCOMPARE(anaf->engine().jog().darbesayac, 2);
    QCOMPARE(ayarf->ilerilbl->text(), QStringLiteral("001"));
}

void TestJog::laterJogCountsAtOnceOnlyWhenTheReedMoved_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("reed moved between the jogs") << true;
    QTest::newRow("reed stood") << false;
}

void TestJog::laterJogCountsAtOnceOnlyWhenTheReedMoved()
{
    QFETCH(bool, moved);
    TrackerFixture f(panelAt(90.0));
    click(true);
    while (anaf->engine().jog().darbesayac < 4)
        step(f, true);
    click(true); // right after a tick: the panel has not moved since
    const QString previous = ayarf->ilerilbl->text();
    QCOMPARE(previous, QStringLiteral("002"));

    if (moved) {
        // Another drive turns the panel on until the reed line changes.
        const bool before = f.tracker.reed();
        f.tracker.writeByte(888, 0x80 | 0x01);
        for (int i = 0; i < 100 && f.tracker.reed() == before; ++i)
            f.advance(1ms);
        f.tracker.writeByte(888, 0x80);
        QVERIFY(f.tracker.reed() != before);
    }

    click(true);
    step(f, true);
    QCOMPARE(anaf->engine().jog().darbesayac, moved ? 1 : 0);
    // The label keeps the previous count until the new jog counts a change.
    QCOMPARE(ayarf->ilerilbl->text(), moved ? QStringLiteral("000") : previous);
}

void TestJog::onlyRunningTicksKeepSonreedInStep_data()
{
    QTest::addColumn<bool>("forward");
    QTest::newRow("forward") << true;
    QTest::newRow("backward") << false;
}

void TestJog::onlyRunningTicksKeepSonreedInStep()
{
    QFETCH(bool, forward);
    TrackerFixture f(panelAt(90.0));
    Tanaf& main = f.main();
    const QString angleText = main.motoracilbl->text();

    click(forward);
    int flips = 0;
    bool last = f.tracker.reed();
    while (flips < 3) {
        step(f, forward);
        QCOMPARE(main.engine().sonreed, level(f.tracker.reed()));
        if (f.tracker.reed() != last) {
            last = f.tracker.reed();
            ++flips;
        }
    }
    const char lastRunningTick = main.engine().sonreed;

    // The panel turns on past a level change before the stop click reads it.
    for (int i = 0; i < 100 && f.tracker.reed() == last; ++i)
        f.advance(1ms);
    click(forward);
    QCOMPARE(anaf->engine().jog().jogLines.s3, level(f.tracker.reed()));
    QVERIFY(main.engine().sonreed != anaf->engine().jog().jogLines.s3);
    QCOMPARE(main.engine().sonreed, lastRunningTick);
    QCOMPARE(double(main.engine().motoraci), kHome);
    QCOMPARE(main.motoracilbl->text(), angleText);
}

void TestJog::buttonsAndTimersRunTheHandlers()
{
    // The motor clock stands still while the event loop runs, so the panel
    // stays where the test puts it.
    TrackerFixture f(panelAt(kForwardLimit));
    forgetStartUpBoxes(f);

    // A jog started at its end switch: the first tick of the timer stops it.
    ayarf->ileribtn->click();
    QVERIFY(anaf->engine().jog().ileritmr->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!anaf->engine().jog().ileritmr->isEnabled(), 30000);
    QCOMPARE(idleMismatch(), QString());

    // A backward jog runs until its "Durdur" is clicked.
    ayarf->geribtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        ayarf->geribtn->text() == kStop && anaf->engine().jog().reedokutmr->isEnabled(), 30000);
    QVERIFY(onlyDriveOn(f.tracker, false));
    QTRY_VERIFY_WITH_TIMEOUT(anaf->engine().jog().darbesayac == 1, 30000);
    ayarf->geribtn->click();
    QCOMPARE(idleMismatch(), QString());
    QVERIFY(driveOff(f.tracker));
    QCOMPARE(f.main().Durum->panelText(1), jogMovedText());
    QVERIFY(f.dialogs.messages.isEmpty());
}

Q_DECLARE_METATYPE(Other)

void TestJog::neverBesideAnotherRun_data()
{
    QTest::addColumn<Other>("other");
    QTest::addColumn<bool>("jogFirst");
    QTest::addColumn<bool>("jogForward");
    QTest::addColumn<double>("panel");
    QTest::addColumn<QString>("target");

    struct Row
    {
        const char* name;
        Other other;
        bool jogForward;
        double panel;
        const char* target;
    };
    // Each run from where it has room to go on for the whole test; automatic
    // run at the rig's 14:30 in Ankara, its target ahead.
    const Row rows[] = {
        {"manual run forward", Other::ManualForward, true, 60.0, "150"},
        {"manual run backward", Other::ManualBackward, false, 120.0, "30"},
        {"reset", Other::Reset, true, 120.0, "0"},
        {"automatic run", Other::Automatic, true, 30.0, "0"},
        {"backward jog", Other::OtherJog, true, 90.0, "0"},
        {"forward jog", Other::OtherJog, false, 90.0, "0"},
    };
    for (const Row& row : rows) {
        for (const bool jogFirst : {true, false})
            QTest::addRow("%s %s", jogFirst ? "jog, then" : "then jog,", row.name)
                << row.other << jogFirst << row.jogForward << row.panel
                << QString::fromLatin1(row.target);
    }
}

// Whichever starts first runs on alone; the second is refused with a box that
// says why. The state log shows one direction of drive only, and the count of
// a main-window run stays in step with the panel.
void TestJog::neverBesideAnotherRun()
{
    QFETCH(Other, other);
    QFETCH(bool, jogFirst);
    QFETCH(bool, jogForward);
    QFETCH(double, panel);
    QFETCH(QString, target);

    SimulatorSettings settings = panelAt(panel);
    FaultRig rig(settings, FaultRig::Time::Stepped, QDateTime(QDate(2007, 6, 21), QTime(14, 30)));
    std::ostringstream log;
    rig.tracker.setLog(&log);
    Tanaf& w = rig.main();
    w.engine().motoraci = panel;
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    w.saataciedit->setText(target);
    rig.dialogs.messages.clear();
    CalibrationJog& jog = w.engine().jog();

    if (jogFirst)
        startJog(rig, jogForward);
    else
        startOther(rig, other, jogForward);
    rig.runTimers(200ms);
    QVERIFY(!rig.driveLinesOff() || other == Other::Automatic);
    QVERIFY(rig.dialogs.messages.isEmpty());

    if (jogFirst)
        startOther(rig, other, jogForward);
    else
        startJog(rig, jogForward);
    const QString refusal =
        jogFirst && other != Other::OtherJog ? jogRunningRefusalText() : otherRunRefusalText();
    QCOMPARE(rig.dialogs.messages, QStringList{refusal});
    rig.runTimers(1000ms);

    // The first goes on alone.
    const bool jogRuns = jogFirst || other == Other::OtherJog;
    QCOMPARE(jog.running(), jogRuns);
    if (jogRuns)
        QCOMPARE(jog.shownRunning(jogFirst ? jogForward : !jogForward), true);
    if (!jogFirst && other != Other::OtherJog)
        QCOMPARE(w.engine().runUnderWay(), true);
    const std::string text = log.str();
    QCOMPARE(reversalsOf(text), 0);
    QVERIFY2(drivePatternsOf(text).size() == 1, qPrintable(drivePatternsOf(text).join(u' ')));
    if (!jogFirst && (other == Other::ManualForward || other == Other::ManualBackward ||
                      other == Other::Automatic)) {
        // Half a step of the reed's grain, and the panel's turn in one tick.
        const double counted = double(w.engine().motoraci);
        QVERIFY2(
            std::fabs(counted - rig.tracker.trueAngle()) < 0.088125 + 0.02,
            qPrintable(
                QStringLiteral("count %1, panel %2").arg(counted).arg(rig.tracker.trueAngle())));
    }

    w.engine().stopEveryRun();
    QVERIFY(!w.engine().runUnderWay());
}

void TestJog::closingTheWindowStopsIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("its exit button") << "Çıkış";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("its close box") << "close";
}

void TestJog::closingTheWindowStopsIt()
{
    QFETCH(QString, how);
    TrackerFixture f(panelAt(90.0));
    ayarf->show();
    QVERIFY(QTest::qWaitForWindowExposed(ayarf));
    click(true);
    step(f, true);
    QVERIFY(onlyDriveOn(f.tracker, true));
    QCOMPARE(ayarf->ileribtn->text(), kStop);

    if (how == u"Çıkış")
        ayarf->cikis->click();
    else if (how == u"Esc")
        QTest::keyClick(ayarf, Qt::Key_Escape);
    else
        ayarf->close();
    QVERIFY(!ayarf->isVisible());
    QVERIFY(driveOff(f.tracker));
    QCOMPARE(idleMismatch(), QString());
    const double stopped = f.tracker.trueAngle();
    f.advance(1s);
    QCOMPARE(f.tracker.trueAngle(), stopped);
}

// What follows a jog that moved the panel.
enum class AfterJog
{
    ResetHome,         // a reset that reaches the home switch
    TypedAngle,        // the double click on the angle, a number typed
    ResetStoppedShort, // a reset stopped on its way
    ManualRun,         // a manual run to a target, from the count as it stood
    AnotherJog,        // a second jog, the other way
};

Q_DECLARE_METATYPE(AfterJog)

void TestJog::angleIsToldWrongUntilResetOrTyped_data()
{
    QTest::addColumn<AfterJog>("after");
    QTest::addColumn<bool>("mended");
    QTest::addColumn<double>("motoraci");
    QTest::newRow("reset home") << AfterJog::ResetHome << true << kHome;
    QTest::newRow("typed angle") << AfterJog::TypedAngle << true << 61.0;
    QTest::newRow("reset stopped short") << AfterJog::ResetStoppedShort << false << kHome;
    QTest::newRow("manual run") << AfterJog::ManualRun << false << 26.0;
    QTest::newRow("another jog") << AfterJog::AnotherJog << false << kHome;
}

void TestJog::angleIsToldWrongUntilResetOrTyped()
{
    QFETCH(AfterJog, after);
    QFETCH(bool, mended);
    QFETCH(double, motoraci);
    // The count says home while the panel stands at 60.
    TrackerFixture f(panelAt(60.0));
    forgetStartUpBoxes(f);
    Tanaf& w = f.main();
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
    click(true);
    step(f, true);
    QVERIFY(onlyDriveOn(f.tracker, true));
    QCOMPARE(w.Durum->panelText(1), jogMovedText());
    for (int i = 0; i < 100; ++i)
        step(f, true);
    click(true);
    QVERIFY(driveOff(f.tracker));
    QCOMPARE(w.Durum->panelText(1), jogMovedText());

    const auto tickUntilIdle = [&](WindowTimer* timer, auto handler, int limit) {
        for (int i = 0; i < limit && timer->isEnabled(); ++i) {
            f.advance(timer->interval());
            (w.*handler)(timer);
        }
    };
    switch (after) {
    case AfterJog::ResetHome:
        w.resetbtnClick(w.resetbtn);
        tickUntilIdle(w.engine().resettmr, &Tanaf::resettmrTimer, 100000);
        QVERIFY(f.tracker.backwardEnd());
        break;
    case AfterJog::TypedAngle:
        f.dialogs.queueInput(QStringLiteral("61"));
        w.motoracilblDblClick(w.motoracilbl);
        break;
    case AfterJog::ResetStoppedShort:
        w.resetbtnClick(w.resetbtn);
        tickUntilIdle(w.engine().resettmr, &Tanaf::resettmrTimer, 100);
        QVERIFY(w.engine().resettmr->isEnabled());
        // As a safety stop ends it: every run stopped, the lines off.
        w.engine().stopEveryRun();
        driveLinesOff(f.tracker);
        QVERIFY(!f.tracker.backwardEnd());
        break;
    case AfterJog::ManualRun:
        w.saataciedit->setText(QStringLiteral("26"));
        w.manuelcalistirClick(w.manuelcalistir);
        tickUntilIdle(w.engine().ileritmr, &Tanaf::ileritmrTimer, 100000);
        break;
    case AfterJog::AnotherJog:
        click(false);
        for (int i = 0; i < 100; ++i)
            step(f, false);
        click(false);
        break;
    }
    QVERIFY(driveOff(f.tracker));
    // A manual run ends on the reed count that reaches its target.
    QVERIFY2(std::fabs(double(w.engine().motoraci) - motoraci) < 0.1,
             qPrintable(QString::number(double(w.engine().motoraci))));
    QCOMPARE(w.Durum->panelText(1), mended ? secondCreditText() : jogMovedText());
    QVERIFY(f.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestJog)
#include "tst_jog.moc"
