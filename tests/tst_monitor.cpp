// The safety and status monitor: the line-watch rule, and the tick on the
// main window over an in-memory port and the simulated tracker.

#include "app/Unit1.h"
#include "port/lines.h"
#include "port/memoryport.h"
#include "support/programfixture.h"
#include "support/trackerfixture.h"
#include "toolkit/quietset.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"
#include "tracker/linewatch.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <cstdint>
#include <vector>

// Checks what one tick of guvenliktmr does, first through the bare rule lineWatchRow() and then on
// the main window. A window test sets the port bytes or the day's fields, runs a tick and compares
// the status panels, the pictures, the gunduz flag or the port's record of accesses. Within a tick
// the daylight part comes first, then the line watch, then the heartbeat write if one is set, and
// the expected values rest on that order. The last test calls no tick itself and waits for the
// window's own timer instead.
Q_DECLARE_METATYPE(LineSnapshot)
Q_DECLARE_METATYPE(LineWatchRow)

namespace {

// Texts expected in status panel 0, spelled out here so that a changed wording in the program
// fails a test.
const QString kTrouble = QStringLiteral("Dikkat! Sorun Var...");
const QString kForwardEnd = QStringLiteral("Motor İleri Sonda");
const QString kBackwardEnd = QStringLiteral("Motor Geri Sonda");
const QString kRunningBackward = QStringLiteral("Motor Geri Sarıyor");
const QString kRunningForward = QStringLiteral("Motor İleri Sarıyor");

// The day most rows use: light from 06:12 to 19:45. So 12:00 is day, while 05:00 and 20:00 are
// night.
const QString kSunrise = QStringLiteral("06:12 AM");
const QString kSunset = QStringLiteral("07:45 PM");

// Data port bytes, d7 held at 1 as every writer leaves it.
constexpr std::uint8_t kIdle = 0x80;
// The low two bits are the drive lines, d0 forward and d1 backward: 0x81 is d7 with d0, 0x82 is d7
// with d1, and 0x83 has both drives on, the state the monitor must end.
constexpr std::uint8_t kForward = 0x81;
constexpr std::uint8_t kBackward = 0x82;
constexpr std::uint8_t kBothOn = 0x83;
// Status port bits.
constexpr std::uint8_t kReed = 0x08;
// The two end switches are s4 (0x10) at the home end and s5 (0x20) at the forward end. A set bit
// means a closed switch.
constexpr std::uint8_t kHomeEnd = 0x10;
constexpr std::uint8_t kFarEnd = 0x20;

// One tick of the monitor's timer, the way the timer runs it.
void tick(Tanaf& window)
{
    // Emitting the timer's signal runs the connected handler without waiting for the interval, so
    // a test decides exactly how many ticks happen and can compare the results right after the
    // call.
    emit window.engine().guvenliktmr->tick();
}

// "d0 d1 s5 s4 s3" as five line characters.
LineSnapshot snapshot(const char* lines)
{
    // The text must hold at least five characters, as each is read by position. The status lines
    // come in falling order: "10100" is d0 on and s5 closed, the forward drive at the forward end.
    LineSnapshot s;
    s.d0 = lines[0];
    s.d1 = lines[1];
    s.s5 = lines[2];
    s.s4 = lines[3];
    s.s3 = lines[4];
    return s;
}

// The fields the daylight part reads, set the way a calculation leaves them
// (the clock without a change event, which would recalculate).
void setDay(Tanaf& w, const QString& sunrise, const QString& sunset, QTime now,
            const QString& target)
{
    // Both the clock field and the engine's own clock input are set below, because the quiet
    // change of the field raises no event that would carry the time over.
    setText(w.dogusedit, sunrise);
    setText(w.batisedit, sunset);
    setTimeQuietly(w.saatedit, now);
    w.engineInputs().setClock(w.tarihedit->date(), now);
    setText(w.saataciedit, target);
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot named with _data first to build its
// rows; the test then runs once for each row. The tests that need a window build their own fixture
// inside the slot, so neither port bytes nor angles carry over from one row to the next. The
// default locale is the one setting shared by the whole process, which is why it is saved and put
// back here.
class TestMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startLocale_ = QLocale(); }
    // Runs after every test row, also after a failed one, so a locale set by one row cannot change
    // how the next row's window reads and writes numbers and times.
    void cleanup() { QLocale::setDefault(startLocale_); }

    void lineWatchRule_data();
    void lineWatchRule();
    void lineWatchTick_data();
    void lineWatchTick();
    void bothOnSwitchedOffThenIdle();
    void heartbeatChangesOnEveryTick_data();
    void heartbeatChangesOnEveryTick();
    void heartbeatStopsAtEveryWayOut();
    void motorPictureTurns_data();
    void motorPictureTurns();
    void daylightOnTheWindow_data();
    void daylightOnTheWindow();
    void clockTimeIsReadFromTheTimeItself_data();
    void clockTimeIsReadFromTheTimeItself();
    void sunsetPastMidnightFromTheCalculation();
    void failingDaylightPartLeavesTheLineWatchRunning_data();
    void failingDaylightPartLeavesTheLineWatchRunning();
    void monitorTimerSwitchesBothOffWhileTheTargetFails();

private:
    QLocale startLocale_;
};

// The rows fix an order of precedence. Both drives on wins over any end switch; then exactly one
// closed end wins over a running drive; then the single drive that is on decides. Both ends closed
// at once count like both open, so "10111" is RunningForward and "00110" is Idle.
void TestMonitor::lineWatchRule_data()
{
    QTest::addColumn<LineSnapshot>("lines");
    QTest::addColumn<LineWatchRow>("row");

    using R = LineWatchRow;
    // Every pattern of d0 d1 s5 s4; the reed line s3 never counts.
    const std::vector<std::pair<const char*, R>> rows{
        {"00000", R::Idle},
        {"00001", R::Idle},
        {"00100", R::ForwardEnd},
        {"00011", R::BackwardEnd},
        {"00110", R::Idle},
        {"10000", R::RunningForward},
        {"10101", R::ForwardEnd},
        {"10010", R::BackwardEnd},
        {"10111", R::RunningForward},
        {"01000", R::RunningBackward},
        {"01100", R::ForwardEnd},
        {"01011", R::BackwardEnd},
        {"01110", R::RunningBackward},
        {"11000", R::BothDrivesOn},
        {"11100", R::BothDrivesOn},
        {"11011", R::BothDrivesOn},
        {"11111", R::BothDrivesOn},
    };
    // The five characters go into the row's name, so a failure shows the very pattern that gave
    // it.
    for (const auto& [lines, row] : rows)
        QTest::addRow("d0 d1 s5 s4 s3 = %s", lines) << snapshot(lines) << row;
}

void TestMonitor::lineWatchRule()
{
    QFETCH(LineSnapshot, lines);
    QFETCH(LineWatchRow, row);
    QCOMPARE(lineWatchRow(lines), row);
}

void TestMonitor::lineWatchTick_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("statusShown");
    QTest::addColumn<int>("statusAngle");
    QTest::addColumn<int>("motorAngle");
    QTest::addColumn<int>("written"); // -1: nothing written

    // Before each tick the status picture is shown at 90 and the motor picture
    // stands at 50, angles the monitor itself never sets.
    QTest::newRow("both on: both off, the rest as read")
        << int(kBothOn) << 0 << kTrouble << true << 90 << 50 << 0x80;
    // Only the drive lines go off and d7 comes up: 0x7F without its low two bits is 0x7C, and with
    // d7 it is 0xFC. d2 to d6 stay as read. The closed end does not change the answer, as both
    // drives on is judged first.
    QTest::newRow("both on with d2 to d6 high and an end closed")
        << 0x7F << int(kFarEnd | kReed) << kTrouble << true << 90 << 50 << 0xFC;
    QTest::newRow("forward on at the forward end")
        << int(kForward) << int(kFarEnd) << kForwardEnd << false << 90 << 50 << -1;
    // The drive's direction plays no part at a closed end: the text names the end that is closed,
    // even while the drive is leading away from it. The watch only reports here and writes
    // nothing.
    QTest::newRow("backward on at the forward end")
        << int(kBackward) << int(kFarEnd) << kForwardEnd << false << 90 << 50 << -1;
    QTest::newRow("forward on at the home end")
        << int(kForward) << int(kHomeEnd) << kBackwardEnd << false << 90 << 50 << -1;
    QTest::newRow("idle at the home end")
        << int(kIdle) << int(kHomeEnd) << kBackwardEnd << false << 90 << 50 << -1;
    // With both ends closed neither end is believed, so the drive line decides. Backward turns the
    // status picture to 180 and takes the motor picture 10 back, from 50 to 40.
    QTest::newRow("backward on, both ends closed")
        << int(kBackward) << int(kHomeEnd | kFarEnd) << kRunningBackward << true << 180 << 40 << -1;
    QTest::newRow("backward on, ends open")
        << int(kBackward) << int(kReed) << kRunningBackward << true << 180 << 40 << -1;
    // Forward sets the status picture to 0 and adds 10 to the motor picture, from 50 to 60.
    QTest::newRow("forward on, ends open")
        << int(kForward) << 0 << kRunningForward << true << 0 << 60 << -1;
    QTest::newRow("forward on, both ends closed")
        << int(kForward) << int(kHomeEnd | kFarEnd | kReed) << kRunningForward << true << 0 << 60
        << -1;
    // Idle hides the status picture but leaves its angle at 90, so hiding and turning are checked
    // apart.
    QTest::newRow("idle, ends open")
        << int(kIdle) << int(kReed) << creditText() << false << 90 << 50 << -1;
    QTest::newRow("idle, both ends closed")
        << int(kIdle) << int(kHomeEnd | kFarEnd) << creditText() << false << 90 << 50 << -1;
}

void TestMonitor::lineWatchTick()
{
    QFETCH(int, data);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, statusShown);
    QFETCH(int, statusAngle);
    QFETCH(int, motorAngle);
    QFETCH(int, written);

    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    MemoryPort& port = fixture.port;
    // A text the monitor never writes, so the comparison below cannot pass on a panel that the
    // tick left alone.
    w.Durum->setPanelText(0, QStringLiteral("before"));
    w.motordurumresim->setAngle(90);
    w.motordurumresim->show();
    w.motorresim->setAngle(50);
    port.setData(std::uint8_t(data));
    port.setStatus(std::uint8_t(status));
    // Drops whatever was recorded while the window was built, so the list compared below holds
    // this one tick alone.
    port.clearAccesses();

    tick(w);

    QCOMPARE(w.Durum->panelText(0), text);
    QCOMPARE(!w.motordurumresim->isHidden(), statusShown);
    QCOMPARE(w.motordurumresim->angle(), qint16(statusAngle));
    QCOMPARE(w.motorresim->angle(), qint16(motorAngle));
    // One read of the lines, and a write only where both drive lines were on.
    using Access = MemoryPort::Access;
    // The comparison covers order and values too: the data port is read before the status port,
    // and a write can only follow both reads. No heartbeat is set in this test; one would add a
    // write to every row.
    std::vector<Access> expected{{Access::Kind::Read, kDataPort, std::uint8_t(data)},
                                 {Access::Kind::Read, kStatusPort, std::uint8_t(status)}};
    // The column is an int because a byte has no value to spare for "nothing written"; 0 would be
    // a real write.
    if (written >= 0)
        expected.push_back({Access::Kind::Write, kDataPort, std::uint8_t(written)});
    QVERIFY(port.accesses() == expected);
}

void TestMonitor::bothOnSwitchedOffThenIdle()
{
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    MemoryPort& port = fixture.port;

    port.setData(kForward);
    tick(w);
    QCOMPARE(w.Durum->panelText(0), kRunningForward);
    QVERIFY(!w.motordurumresim->isHidden());
    // The motor picture starts at 0 in a new window, so a single forward tick leaves it at 10.
    QCOMPARE(w.motorresim->angle(), qint16(10));

    // Another writer switches the backward line on as well.
    port.setData(kBothOn);
    tick(w);
    QCOMPARE(w.Durum->panelText(0), kTrouble);
    // 0x83 loses both low bits and becomes 0x80. The forward drive that was running before goes
    // off too, since the monitor does not pick one of the two.
    QCOMPARE(port.data(), std::uint8_t(0x80));
    QVERIFY(!w.motordurumresim->isHidden());
    // The tick that finds trouble leaves the pictures as the forward tick set them: shown, at 0,
    // with the motor still at 10.
    QCOMPARE(w.motordurumresim->angle(), qint16(0));
    QCOMPARE(w.motorresim->angle(), qint16(10));

    // Next tick, both off and the end switches open.
    port.clearAccesses();
    tick(w);
    QCOMPARE(w.Durum->panelText(0), creditText());
    QVERIFY(w.motordurumresim->isHidden());
    QCOMPARE(w.motorresim->angle(), qint16(10));
    // The lines were already off when this tick read them, so the switching off is not repeated.
    QCOMPARE(port.writes(kDataPort), 0);
}

void TestMonitor::heartbeatChangesOnEveryTick_data()
{
    QTest::addColumn<int>("data");           // the data byte before the first tick
    QTest::addColumn<QList<int>>("written"); // every data write of two ticks

    // d2 is the heartbeat: each tick writes the lines back as the watch
    // left them, d2 turned over.
    QTest::newRow("idle") << int(kIdle) << QList<int>{0x84, 0x80};
    // 0x81 with d2 turned over is 0x85, and turned over again 0x81. d0 stays set in both bytes, so
    // the beat never interrupts a running drive.
    QTest::newRow("a drive on stays on") << int(kForward) << QList<int>{0x85, 0x81};
    // Both drive lines found on go off first; the beat writes what is left.
    QTest::newRow("both on") << int(kBothOn) << QList<int>{0x80, 0x84, 0x80};
    // A line of another writer (d5) is written back as read.
    QTest::newRow("another line kept") << 0xA0 << QList<int>{0xA4, 0xA0};
}

void TestMonitor::heartbeatChangesOnEveryTick()
{
    QFETCH(int, data);
    QFETCH(QList<int>, written);

    ProgramFixture fixture;
    // The number of the data line that beats, here d2, which is 0x04 in the byte. It has to be set
    // before the first tick.
    fixture.services.run.heartbeat = 2;
    Tanaf& w = fixture.windows->main();
    MemoryPort& port = fixture.port;
    port.setData(std::uint8_t(data));
    port.clearAccesses();
    tick(w);
    tick(w);

    QList<int> writes;
    // Reads are left out, so the row lists only the bytes written, in their order. For both drives
    // on, the first tick accounts for two of the three writes.
    for (const MemoryPort::Access& access : port.accesses()) {
        if (access.kind == MemoryPort::Access::Kind::Write)
            writes << access.value;
    }
    QCOMPARE(writes, written);
}

void TestMonitor::heartbeatStopsAtEveryWayOut()
{
    // The port's way out switches the heartbeat off with the drive lines,
    // orderly and lock-free.
    for (const bool lockFree : {false, true}) {
        MemoryPort port(0x85);
        // The stop mask names the lines that go low on the way out. From 0x85 (d7, d2 and d0) it
        // takes d2 and d0, and d7 alone is left as 0x80.
        port.setStopMask(lines::kDriveMask | lines::mask(2));
        if (lockFree)
            port.switchDriveLinesOffNow();
        else
            driveLinesOff(port);
        QCOMPARE(port.data(), std::uint8_t(0x80));
    }
}

void TestMonitor::motorPictureTurns_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("angle");

    QTest::newRow("36 forward ticks: a whole turn") << 0 << int(kForward) << 36 << 360;
    // The angle is a running sum and is not brought back to 0 after a whole turn: 40 ticks of 10
    // give 400.
    QTest::newRow("forward on past 360") << 0 << int(kForward) << 40 << 400;
    QTest::newRow("backward from creation: negative") << 0 << int(kBackward) << 3 << -30;
    // 32760 + 10 is 32770, past the 16-bit limit of 32767, so it comes out as 32770 - 65536 =
    // -32766. The next row goes the same way back.
    QTest::newRow("forward wraps at 16 bits") << 32760 << int(kForward) << 1 << -32766;
    QTest::newRow("backward wraps at 16 bits") << -32766 << int(kBackward) << 1 << 32760;
}

void TestMonitor::motorPictureTurns()
{
    QFETCH(int, start);
    QFETCH(int, data);
    QFETCH(int, ticks);
    QFETCH(int, angle);

    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    // The rows that start at 0 stand for a window just created, so that starting angle is checked
    // before it is set.
    QCOMPARE(w.motorresim->angle(), qint16(0));
    w.motorresim->setAngle(qint16(start));
    fixture.port.setData(std::uint8_t(data));
    for (int i = 0; i < ticks; ++i)
        tick(w);
    QCOMPARE(w.motorresim->angle(), qint16(angle));
}

// Each row starts the flag at the opposite of what a working calculation would give, so a tick
// that did nothing cannot pass. The two rows with an empty field use the same idea in reverse: at
// 20:00 the flag would be cleared and at 12:00 it would be set, so a flag left as it was shows
// that the part was skipped.
void TestMonitor::daylightOnTheWindow_data()
{
    QTest::addColumn<QString>("sunrise");
    QTest::addColumn<QString>("sunset");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("daylight, positive target: set")
        << kSunrise << kSunset << QTime(12, 0) << QStringLiteral("90.5") << false << true;
    QTest::newRow("past sunset: cleared")
        << kSunrise << kSunset << QTime(20, 0) << QStringLiteral("90.5") << true << false;
    // Past sunset the target is not read, so a text that is no number does
    // not keep the flag from clearing.
    QTest::newRow("past sunset, target no number: cleared")
        << kSunrise << kSunset << QTime(20, 0) << QStringLiteral("-") << true << false;
    QTest::newRow("before sunrise, target 200: cleared")
        << kSunrise << kSunset << QTime(5, 0) << QStringLiteral("200") << true << false;
    QTest::newRow("empty sunrise: as it was")
        << QString() << kSunset << QTime(20, 0) << QStringLiteral("90") << true << true;
    QTest::newRow("empty sunset: as it was")
        << kSunrise << QString() << QTime(12, 0) << QStringLiteral("90") << false << false;
    // Sunset at 00:21 lies before sunrise at 02:17 on the clock, so the day runs across midnight.
    // 23:00 is after sunrise and counts as day; 01:00 falls in the short night between the two.
    QTest::newRow("sets after midnight, 23:00: set")
        << QStringLiteral("02:17 AM") << QStringLiteral("12:21 AM") << QTime(23, 0)
        << QStringLiteral("170") << false << true;
    QTest::newRow("sets after midnight, 01:00: cleared")
        << QStringLiteral("02:17 AM") << QStringLiteral("12:21 AM") << QTime(1, 0)
        << QStringLiteral("170") << true << false;
}

void TestMonitor::daylightOnTheWindow()
{
    QFETCH(QString, sunrise);
    QFETCH(QString, sunset);
    QFETCH(QTime, now);
    QFETCH(QString, target);
    QFETCH(bool, before);
    QFETCH(bool, after);

    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    setDay(w, sunrise, sunset, now, target);
    w.engine().gunduz = before;
    w.Durum->setPanelText(0, QStringLiteral("before"));

    tick(w);

    QCOMPARE(w.engine().gunduz, after);
    // The line watch ran after it, and nothing was reported.
    QCOMPARE(w.Durum->panelText(0), creditText());
    // The second credit text in panel 1 means that no report is standing there.
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
    QVERIFY(fixture.dialogs.messages.isEmpty());
}

void TestMonitor::clockTimeIsReadFromTheTimeItself_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    // en_US writes its long time "h:mm:ss AP": a one-digit hour, and 8 for 20.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // The long time for 20:31 starts with 8 in this locale. Read without its PM it would be 08:31,
    // between sunrise and sunset, and the flag would wrongly stay set.
    QTest::newRow("en_US, 20:31 is past sunset") << us << QTime(20, 31) << true << false;
    QTest::newRow("en_US, 9:05:03 is daylight") << us << QTime(9, 5, 3) << false << true;
    QTest::newRow("en_US, 8:31 is daylight") << us << QTime(8, 31) << false << true;
    QTest::newRow("tr_TR, 20:31 is past sunset") << turkish << QTime(20, 31) << true << false;
    QTest::newRow("tr_TR, 09:05:03 is daylight") << turkish << QTime(9, 5, 3) << false << true;
}

void TestMonitor::clockTimeIsReadFromTheTimeItself()
{
    QFETCH(QLocale, locale);
    QFETCH(QTime, now);
    QFETCH(bool, before);
    QFETCH(bool, after);

    // Must come before the fixture, so that the window and its fields are created under this
    // locale.
    QLocale::setDefault(locale);
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    setDay(w, kSunrise, kSunset, now, QStringLiteral("90"));
    w.engine().gunduz = before;

    tick(w);

    QCOMPARE(w.engine().gunduz, after);
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
}

void TestMonitor::sunsetPastMidnightFromTheCalculation()
{
    // The places below are typed with a decimal point, which the C locale reads whatever the
    // machine's own locale is.
    QLocale::setDefault(QLocale::c());
    ProgramFixture fixture(QDateTime(QDate(2007, 6, 21), QTime(23, 0)));
    Tanaf& w = fixture.windows->main();
    w.enlemedit->setText(QStringLiteral("65"));
    w.boylamedit->setText(QStringLiteral("25.5"));
    w.formulbulClick(w.formulbul); // zone +02, daylight saving 1 from creation
    QCOMPARE(w.dogusedit->text(), QStringLiteral("02:17 AM"));
    QCOMPARE(w.batisedit->text(), QStringLiteral("12:21 AM"));
    // The calculation fills in the times but leaves the flag alone; only the monitor's tick sets
    // it.
    QVERIFY(!w.engine().gunduz);

    // Late evening, the sun still up: daylight.
    tick(w);
    QVERIFY(w.engine().gunduz);

    // Between sunset and sunrise: night.
    setTimeQuietly(w.saatedit, QTime(1, 0));
    w.engineInputs().setClock(w.tarihedit->date(), QTime(1, 0));
    tick(w);
    QVERIFY(!w.engine().gunduz);
}

void TestMonitor::failingDaylightPartLeavesTheLineWatchRunning_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("gunduzAfterFix");

    // The report quotes the bad text as typed, so each row expects its own message in panel 1.
    QTest::newRow("target a lone minus")
        << QStringLiteral("saataciedit") << QStringLiteral("-") << QStringLiteral("90")
        << QStringLiteral("'-' is not a valid floating point value") << true;
    QTest::newRow("target 1.2.3") << QStringLiteral("saataciedit") << QStringLiteral("1.2.3")
                                  << QStringLiteral("90")
                                  << QStringLiteral("'1.2.3' is not a valid floating point value")
                                  << true;
    QTest::newRow("sunrise no time")
        << QStringLiteral("dogusedit") << QStringLiteral("abc") << kSunrise
        << QStringLiteral("'abc' is not a valid time") << true;
    QTest::newRow("sunset hour out of range")
        << QStringLiteral("batisedit") << QStringLiteral("25:00") << kSunset
        << QStringLiteral("'25:00' is not a valid time") << true;
    // An emptied field skips the daylight part, which then fails no more.
    QTest::newRow("sunrise no time, then emptied")
        << QStringLiteral("dogusedit") << QStringLiteral("abc") << QString()
        << QStringLiteral("'abc' is not a valid time") << false;
}

void TestMonitor::failingDaylightPartLeavesTheLineWatchRunning()
{
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QFETCH(QString, good);
    QFETCH(QString, report);
    QFETCH(bool, gunduzAfterFix);

    TrackerFixture fixture;
    Tanaf& w = fixture.main();
    // All the fields start out good and only the one named by the row is then spoiled, so the
    // report can come from that field alone.
    setDay(w, kSunrise, kSunset, QTime(12, 0), QStringLiteral("90"));
    auto* failing = w.findChild<QLineEdit*>(field);
    // The field is looked up by its object name, so a wrong name in a row ends the test here and
    // not in a null pointer.
    QVERIFY(failing != nullptr);
    setText(failing, bad);

    for (int i = 0; i < 3; ++i) {
        // Another writer switches both drive lines on: the monitor switches
        // them off on that very tick, the daylight part failing before it.
        fixture.tracker.injectSecondWriter();
        tick(w);
        QVERIFY(!fixture.tracker.forwardDrive());
        QVERIFY(!fixture.tracker.backwardDrive());
        QCOMPARE(w.Durum->panelText(0), kTrouble);
        QCOMPARE(w.Durum->panelText(1), report);
        // At noon with good fields the flag would be set, so false shows that the failed part
        // stopped before reaching it.
        QVERIFY(!w.engine().gunduz);
    }
    // One count for each round: both lines were really on together three times, so the checks in
    // the loop did not pass on a drive that never started.
    QCOMPARE(fixture.tracker.bothOnCount(), 3);
    // Never a box: the monitor must not stop for one.
    QVERIFY(fixture.dialogs.messages.isEmpty());

    setText(failing, good);
    tick(w);
    // The emptied sunrise is the one row that expects false: the part is skipped, which clears the
    // report but leaves the flag as it was.
    QCOMPARE(w.engine().gunduz, gunduzAfterFix);
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
    QCOMPARE(w.Durum->panelText(0), kBackwardEnd); // the panel stands at home
    QVERIFY(fixture.dialogs.messages.isEmpty());
}

void TestMonitor::monitorTimerSwitchesBothOffWhileTheTargetFails()
{
    // The monitor's own timer, running from the window's creation.
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    QVERIFY(w.engine().guvenliktmr->isEnabled());
    setDay(w, kSunrise, kSunset, QTime(12, 0), QStringLiteral("-"));

    fixture.port.setData(kBothOn);
    // These waits keep the event loop running until the value fits or ten seconds pass, and that
    // is what lets the timer fire. The first tick switches the lines off and a later one finds
    // them idle, so the credit text can only be waited for after this.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.port.data(), std::uint8_t(0x80), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.Durum->panelText(0), creditText(), 10000);
    QCOMPARE(w.Durum->panelText(1), QStringLiteral("'-' is not a valid floating point value"));
    QVERIFY(!w.engine().gunduz);

    setText(w.saataciedit, QStringLiteral("90"));
    QTRY_VERIFY_WITH_TIMEOUT(w.engine().gunduz, 10000);
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
    // The timer must outlive the failing ticks, as nothing else here would switch both drives off.
    QVERIFY(w.engine().guvenliktmr->isEnabled());
    QVERIFY(fixture.dialogs.messages.isEmpty());
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
