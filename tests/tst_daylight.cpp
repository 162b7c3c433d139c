// The daylight rules the safety monitor and automatic run share, without windows.

#include "toolkit/errors.h"
#include "tracker/daylight.h"

#include <QTest>

namespace {

// A day in Turkey in spring: the sun rises and sets on the same date.
const QString kSunrise = QStringLiteral("06:12 AM");
const QString kSunset = QStringLiteral("07:45 PM");
// 65 N 25.5 E, zone +2, daylight saving 1, 21 June 2007: the sun sets after
// midnight by the zone's clock, so the sunset field reads earlier than sunrise.
const QString kLateSunrise = QStringLiteral("02:17 AM");
const QString kSunsetPastMidnight = QStringLiteral("12:21 AM");
// A day the sun never rises: both fields read midnight.
const QString kMidnight = QStringLiteral("12:00 AM");

// Hours of a time of day: h + m / 60 + s / 3600.
long double hours(QTime time)
{
    return (time.hour() + time.minute() / 60.0L) + time.second() / 3600.0L;
}

} // namespace

Q_DECLARE_METATYPE(NightReturn)

class TestDaylight : public QObject
{
    Q_OBJECT

private slots:
    void clockValuesInHours_data();
    void clockValuesInHours();
    void fieldTextsThatAreNoTime_data();
    void fieldTextsThatAreNoTime();
    void daylightFlag_data();
    void daylightFlag();
    void nightForReturn_data();
    void nightForReturn();
};

void TestDaylight::clockValuesInHours_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("sunriseText");
    QTest::addColumn<QString>("sunsetText");
    QTest::addColumn<QTime>("sunrise");
    QTest::addColumn<QTime>("sunset");

    QTest::newRow("afternoon") << QTime(14, 30, 0) << QStringLiteral("05:31 AM")
                               << QStringLiteral("08:31 PM") << QTime(5, 31) << QTime(20, 31);
    // The hour of the time itself, however the locale writes it (9:05:03,
    // 9:05:03 AM, 8:31:00 PM).
    QTest::newRow("one-digit hour with seconds")
        << QTime(9, 5, 3) << kSunrise << kSunset << QTime(6, 12) << QTime(19, 45);
    QTest::newRow("evening past noon")
        << QTime(20, 31, 0) << kSunrise << kSunset << QTime(6, 12) << QTime(19, 45);
    QTest::newRow("midnight and noon in the fields")
        << QTime(0, 0, 0) << kMidnight << QStringLiteral("12:00 PM") << QTime(0, 0) << QTime(12, 0);
    QTest::newRow("last second of the day")
        << QTime(23, 59, 59) << kLateSunrise << kSunsetPastMidnight << QTime(2, 17) << QTime(0, 21);
    QTest::newRow("milliseconds dropped")
        << QTime(12, 0, 0, 999) << kSunrise << kSunset << QTime(6, 12) << QTime(19, 45);
}

void TestDaylight::clockValuesInHours()
{
    QFETCH(QTime, now);
    QFETCH(QString, sunriseText);
    QFETCH(QString, sunsetText);
    QFETCH(QTime, sunrise);
    QFETCH(QTime, sunset);

    const DaylightClock clock = daylightClockOf(now, sunriseText, sunsetText);
    // Exactly equal, not merely close: the rule compares them strictly, and
    // a clock standing at sunrise must not read as after it.
    QVERIFY(clock.now == hours(QTime(now.hour(), now.minute(), now.second())));
    QVERIFY(clock.sunrise == hours(sunrise));
    QVERIFY(clock.sunset == hours(sunset));
}

void TestDaylight::fieldTextsThatAreNoTime_data()
{
    QTest::addColumn<QString>("sunriseText");
    QTest::addColumn<QString>("sunsetText");
    QTest::addColumn<QString>("error");

    QTest::newRow("sunrise of letters")
        << QStringLiteral("abc") << kSunset << QStringLiteral("'abc' is not a valid time");
    QTest::newRow("sunset hour out of range")
        << kSunrise << QStringLiteral("25:00") << QStringLiteral("'25:00' is not a valid time");
    QTest::newRow("sunset 13 PM") << kSunrise << QStringLiteral("13:00 PM")
                                  << QStringLiteral("'13:00 PM' is not a valid time");
    // The sunset field is converted first, so its text is the one named.
    QTest::newRow("both, sunset first")
        << QStringLiteral("x") << QStringLiteral("y") << QStringLiteral("'y' is not a valid time");
}

void TestDaylight::fieldTextsThatAreNoTime()
{
    QFETCH(QString, sunriseText);
    QFETCH(QString, sunsetText);
    QFETCH(QString, error);

    try {
        daylightClockOf(QTime(12, 0), sunriseText, sunsetText);
        QFAIL("a text that is no time was taken");
    } catch (const zenitra::ConversionError& e) {
        QCOMPARE(e.text(), error);
    }
}

void TestDaylight::daylightFlag_data()
{
    QTest::addColumn<QString>("sunrise");
    QTest::addColumn<QString>("sunset");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<double>("target");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("readsTarget");

    const auto row = [](const char* name, const QString& sunrise, const QString& sunset, QTime now,
                        double target, bool before, bool after, bool readsTarget = true) {
        QTest::newRow(name) << sunrise << sunset << now << target << before << after << readsTarget;
    };

    // Sunrise before sunset.
    row("noon, target 90.5: set", kSunrise, kSunset, QTime(12, 0), 90.5, false, true);
    row("noon, target 0: as it was (clear)", kSunrise, kSunset, QTime(12, 0), 0, false, false);
    row("noon, target 0: as it was (set)", kSunrise, kSunset, QTime(12, 0), 0, true, true);
    row("noon, target 200: set", kSunrise, kSunset, QTime(12, 0), 200, false, true);
    row("20:00: cleared, target not read", kSunrise, kSunset, QTime(20, 0), 90.5, true, false,
        false);
    row("05:00, target -20: as it was", kSunrise, kSunset, QTime(5, 0), -20, true, true);
    row("05:00, target 180: as it was", kSunrise, kSunset, QTime(5, 0), 180, true, true);
    row("05:00, target 200: cleared", kSunrise, kSunset, QTime(5, 0), 200, true, false);
    row("at sunset, target 180: as it was", kSunrise, kSunset, QTime(19, 45, 0), 180, true, true);
    row("a second past sunset: cleared", kSunrise, kSunset, QTime(19, 45, 1), 180, true, false,
        false);
    row("at sunrise, target 0: as it was", kSunrise, kSunset, QTime(6, 12, 0), 0, false, false);
    row("at sunrise, target 90: as it was", kSunrise, kSunset, QTime(6, 12, 0), 90, false, false);
    row("a second past sunrise, target 0.5: set", kSunrise, kSunset, QTime(6, 12, 1), 0.5, false,
        true);

    // Both fields at midnight.
    row("never rises, 00:00:00, target 90: as it was", kMidnight, kMidnight, QTime(0, 0, 0), 90,
        true, true);
    row("never rises, 00:00:00, target 200: cleared", kMidnight, kMidnight, QTime(0, 0, 0), 200,
        true, false);
    row("never rises, 00:00:01: cleared", kMidnight, kMidnight, QTime(0, 0, 1), 90, true, false,
        false);
    row("never rises, noon: cleared", kMidnight, kMidnight, QTime(12, 0), 90, true, false, false);

    // The sun sets after midnight: daylight runs from sunrise over midnight to
    // sunset, and only the small hours between them are past sunset.
    row("sets after midnight, 23:00, target 170: set", kLateSunrise, kSunsetPastMidnight,
        QTime(23, 0), 170, false, true);
    row("sets after midnight, 00:10, target 175: set", kLateSunrise, kSunsetPastMidnight,
        QTime(0, 10), 175, false, true);
    row("sets after midnight, noon, target 80: set", kLateSunrise, kSunsetPastMidnight,
        QTime(12, 0), 80, false, true);
    row("sets after midnight, at sunrise, target 170: as it was", kLateSunrise, kSunsetPastMidnight,
        QTime(2, 17, 0), 170, true, true);
    row("sets after midnight, at sunrise, target 200: cleared", kLateSunrise, kSunsetPastMidnight,
        QTime(2, 17, 0), 200, true, false);
    row("sets after midnight, a second past sunrise, target 0.5: set", kLateSunrise,
        kSunsetPastMidnight, QTime(2, 17, 1), 0.5, false, true);
    row("sets after midnight, at sunset, target 170: as it was", kLateSunrise, kSunsetPastMidnight,
        QTime(0, 21, 0), 170, true, true);
    row("sets after midnight, a second before sunset, target 0: as it was", kLateSunrise,
        kSunsetPastMidnight, QTime(0, 20, 59), 0, false, false);
    row("sets after midnight, 01:00: cleared, target not read", kLateSunrise, kSunsetPastMidnight,
        QTime(1, 0), 170, true, false, false);
    row("sets after midnight, a second past sunset: cleared", kLateSunrise, kSunsetPastMidnight,
        QTime(0, 21, 1), 170, true, false, false);
}

void TestDaylight::daylightFlag()
{
    QFETCH(QString, sunrise);
    QFETCH(QString, sunset);
    QFETCH(QTime, now);
    QFETCH(double, target);
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(bool, readsTarget);

    const DaylightClock clock = daylightClockOf(now, sunrise, sunset);
    int reads = 0;
    const bool gunduz = nextGunduz(before, clock, [&] {
        ++reads;
        return static_cast<long double>(target);
    });
    QCOMPARE(gunduz, after);
    // Where the target is not read, a target text that is no number cannot
    // keep the rule from deciding.
    QCOMPARE(reads > 0, readsTarget);
}

void TestDaylight::nightForReturn_data()
{
    QTest::addColumn<bool>("gunduz");
    QTest::addColumn<QString>("sunrise");
    QTest::addColumn<QString>("sunset");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("panelOut");
    QTest::addColumn<NightReturn>("expected");

    constexpr NightReturn none = NightReturn::None;
    constexpr NightReturn halt = NightReturn::Halt;
    constexpr NightReturn wait = NightReturn::WaitForMorning;
    const auto row = [](const char* name, bool gunduz, const QString& sunrise,
                        const QString& sunset, QTime now, NightReturn expected,
                        bool panelOut = true) {
        QTest::newRow(name) << gunduz << sunrise << sunset << now << panelOut << expected;
    };

    row("clear, past sunset", false, kSunrise, kSunset, QTime(20, 0), halt);
    row("clear, at sunset", false, kSunrise, kSunset, QTime(19, 45, 0), none);
    row("clear, daylight", false, kSunrise, kSunset, QTime(12, 0), none);
    // A panel left out overnight: started before sunrise, the run goes home
    // and then tracks the day.
    row("clear, before sunrise", false, kSunrise, kSunset, QTime(5, 0), wait);
    row("clear, 03:00", false, kSunrise, kSunset, QTime(3, 0), wait);
    row("clear, 04:45", false, kSunrise, kSunset, QTime(4, 45), wait);
    row("clear, 04:45, panel home", false, kSunrise, kSunset, QTime(4, 45), none, false);
    row("clear, past sunset, panel home", false, kSunrise, kSunset, QTime(20, 0), none, false);
    // Yesterday's sunset past midnight left the flag set into today's small hours.
    row("set, before sunrise", true, kSunrise, kSunset, QTime(5, 0), wait);
    row("set, at sunrise", true, kSunrise, kSunset, QTime(6, 12, 0), none);
    row("set, daylight", true, kSunrise, kSunset, QTime(12, 0), none);
    // The monitor clears the flag past sunset; the return waits for that.
    row("set, past sunset", true, kSunrise, kSunset, QTime(20, 0), none);

    row("never rises, clear, midnight", false, kMidnight, kMidnight, QTime(0, 0, 0), halt);
    row("never rises, clear, noon", false, kMidnight, kMidnight, QTime(12, 0), halt);
    row("never rises, set, noon", true, kMidnight, kMidnight, QTime(12, 0), none);
    row("never rises, clear, noon, panel home", false, kMidnight, kMidnight, QTime(12, 0), none,
        false);

    // The small hours belong to the night before: only the flag decides.
    row("sets after midnight, clear, small hours", false, kLateSunrise, kSunsetPastMidnight,
        QTime(1, 0), halt);
    row("sets after midnight, clear, at sunset", false, kLateSunrise, kSunsetPastMidnight,
        QTime(0, 21, 0), none);
    row("sets after midnight, clear, at sunrise", false, kLateSunrise, kSunsetPastMidnight,
        QTime(2, 17, 0), none);
    row("sets after midnight, clear, late evening", false, kLateSunrise, kSunsetPastMidnight,
        QTime(23, 0), none);
    row("sets after midnight, set, before sunset", true, kLateSunrise, kSunsetPastMidnight,
        QTime(0, 10), none);
    row("sets after midnight, set, small hours", true, kLateSunrise, kSunsetPastMidnight,
        QTime(1, 0), none);
}

void TestDaylight::nightForReturn()
{
    QFETCH(bool, gunduz);
    QFETCH(QString, sunrise);
    QFETCH(QString, sunset);
    QFETCH(QTime, now);
    QFETCH(bool, panelOut);
    QFETCH(NightReturn, expected);

    const DaylightClock clock = daylightClockOf(now, sunrise, sunset);
    QCOMPARE(nightReturnOf(gunduz, clock, panelOut), expected);
    // Whatever the panel, the night is the same night.
    QCOMPARE(::nightForReturn(gunduz, clock),
             nightReturnOf(gunduz, clock, true) != NightReturn::None);
}

QTEST_APPLESS_MAIN(TestDaylight)
#include "tst_daylight.moc"
