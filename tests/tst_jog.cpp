#include "app/Unit1.h"
#include "settings/ayar.h"
#include "support/programfixture.h"
#include "support/trackerfixture.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>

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
    if (forward)
        return {s.ileribtn, s.geribtn, s.ilerilbl, s.gerilbl, s.ileritmr, s.geritmr, kForwardIdle};
    return {s.geribtn, s.ileribtn, s.gerilbl, s.ilerilbl, s.geritmr, s.ileritmr, kBackwardIdle};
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
        ayarf->ileritmrTimer(ayarf->ileritmr);
    else
        ayarf->geritmrTimer(ayarf->geritmr);
}

// One interval of the jog timer on the motor clock, its tick, and a look of
// the reed-reading timer after it when that runs (it only looks at the last
// sample, so one look per jog tick sees all that five would).
void step(TrackerFixture& f, bool forward)
{
    f.advance(side(forward).timer->interval());
    jogTick(forward);
    if (ayarf->reedokutmr->isEnabled())
        ayarf->reedokutmrTimer(ayarf->reedokutmr);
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
    if (s.ileritmr->isEnabled() || s.geritmr->isEnabled() || s.reedokutmr->isEnabled())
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
    QCOMPARE(ayarf->ileritmr->interval(), 5ms);
    QCOMPARE(ayarf->geritmr->interval(), 5ms);
    QCOMPARE(ayarf->reedokutmr->interval(), 1ms);
    QCOMPARE(idleMismatch(), QString());
    QCOMPARE(ayarf->ayarreed, '?');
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
    ayarf->darbesayac = 17;
    ayarf->ileriyon = !forward;

    click(forward);
    QVERIFY(s.timer->isEnabled());
    QVERIFY(!s.otherTimer->isEnabled());
    QCOMPARE(ayarf->darbesayac, 0);
    QCOMPARE(ayarf->ileriyon, forward);
    QCOMPARE(s.button->text(), s.idle);
    QVERIFY(s.other->isEnabled());
    QVERIFY(!ayarf->reedokutmr->isEnabled());
    QVERIFY(driveOff(f.tracker));

    jogTick(forward);
    QCOMPARE(s.button->text(), kStop);
    QVERIFY(!s.other->isEnabled());
    QVERIFY(ayarf->reedokutmr->isEnabled());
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
    QCOMPARE(ayarf->darbesayac, expectedChanges);
    QCOMPARE(s.label->text(), QStringLiteral("%1").arg(expectedChanges / 2, 3, 10, QChar(u'0')));
    QCOMPARE(s.otherLabel->text(), QStringLiteral("000"));

    // The jog moved the panel without counting its angle.
    QCOMPARE(double(main.engine().motoraci), kHome);
    QCOMPARE(main.motoracilbl->text(), angleText);
    QCOMPARE(main.Durum->panelText(1), reportText);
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
    QCOMPARE(ayarf->darbesayac, 0);
    QCOMPARE(s.label->text(), QStringLiteral("042"));
    f.advance(1s);
    QCOMPARE(f.tracker.trueAngle(), start);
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
            if (ayarf->reedokutmr->isEnabled())
                ayarf->reedokutmrTimer(ayarf->reedokutmr);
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
    QCOMPARE(ayarf->ileritmr->isEnabled(), !yes && jog == u"forward");
    QVERIFY(!ayarf->geritmr->isEnabled());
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
    ayarf->ileriyon = forward;
    ayarf->darbesayac = changes - 1;
    ayarf->ayarreed = '0';
    ayarf->jogLines.s3 = '1';
    fixture.port.clearAccesses();

    ayarf->reedokutmrTimer(ayarf->reedokutmr);
    QCOMPARE(ayarf->darbesayac, changes);
    QCOMPARE(ayarf->ayarreed, '1');
    QCOMPARE(s.label->text(), shown);
    QCOMPARE(s.otherLabel->text(), QStringLiteral("000"));

    // The same level again is no change.
    ayarf->reedokutmrTimer(ayarf->reedokutmr);
    QCOMPARE(ayarf->darbesayac, changes);
    // It counts from the jog's last sample and touches no port.
    QVERIFY(fixture.port.accesses().empty());
}

void TestJog::firstJogCountsOneChangeAtOnce()
{
    TrackerFixture f(panelAt(90.0));
    QCOMPARE(ayarf->ayarreed, '?');
    click(true);
    step(f, true);
    QCOMPARE(ayarf->darbesayac, 1);
    QCOMPARE(ayarf->ilerilbl->text(), QStringLiteral("000"));

    // The first real change of level already makes a whole pulse.
    const bool before = f.tracker.reed();
    for (int i = 0; i < 100 && f.tracker.reed() == before; ++i)
        step(f, true);
    QVERIFY(f.tracker.reed() != before);
    QCOMPARE(ayarf->darbesayac, 2);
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
    while (ayarf->darbesayac < 4)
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
    QCOMPARE(ayarf->darbesayac, moved ? 1 : 0);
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
    QCOMPARE(ayarf->jogLines.s3, level(f.tracker.reed()));
    QVERIFY(main.engine().sonreed != ayarf->jogLines.s3);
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
    QVERIFY(ayarf->ileritmr->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!ayarf->ileritmr->isEnabled(), 30000);
    QCOMPARE(idleMismatch(), QString());

    // A backward jog runs until its "Durdur" is clicked.
    ayarf->geribtn->click();
    QTRY_VERIFY_WITH_TIMEOUT(ayarf->geribtn->text() == kStop && ayarf->reedokutmr->isEnabled(),
                             30000);
    QVERIFY(onlyDriveOn(f.tracker, false));
    QTRY_VERIFY_WITH_TIMEOUT(ayarf->darbesayac == 1, 30000);
    ayarf->geribtn->click();
    QCOMPARE(idleMismatch(), QString());
    QVERIFY(driveOff(f.tracker));
    QCOMPARE(f.main().Durum->panelText(1), secondCreditText());
    QVERIFY(f.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestJog)
#include "tst_jog.moc"
