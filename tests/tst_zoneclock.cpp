/*
 * Checks daylight-saving arithmetic against UTC instants and offsets written out by hand, for
 * dates in 2027. Each `_data` slot fills a table and the slot it is named after runs once per row,
 * fetching columns by name. The first pair tests `zoneLocalInstant` alone, the second sends an
 * instant through `SunFeed` and compares the result with a direct `guneskonumu` call, and the
 * third steps a `ScaledClock` from a hand-moved time source, so no test waits for real time.
 */
#include "solar/sunfeed.h"
#include "toolkit/scaledclock.h"
#include "toolkit/zoneoffset.h"

#include <QTest>

#include <chrono>

// Lets `addColumn` and `QFETCH` carry a `SunPlace`, so it has to stand before their first use.
Q_DECLARE_METATYPE(SunPlace)

// Summer time as a named zone's clock reads it: the local times the changes
// make odd, the sun fed through a change, and a program clock that keeps its
// instant across one.
class TestZoneClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localTimesAroundTheChanges_data();
    void localTimesAroundTheChanges();
    void theSunFollowsSummerTime_data();
    void theSunFollowsSummerTime();
    void aScaledClockKeepsItsInstant_data();
    void aScaledClockKeepsItsInstant();
};

namespace {

QDateTime utc(const char* text)
{
    QDateTime at = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    // Relabels the parsed reading as UTC without shifting it: "2027-03-28T00:30:00" stays 00:30. A
    // conversion would move it by the offset of the machine running the test.
    at.setTimeSpec(Qt::UTC);
    return at;
}

SunPlace berlin(bool automatic, int daylightSavingMinutes = 0)
{
    SunPlace place;
    place.latitude = 52.52;
    place.longitude = 13.40;
    place.zoneId = "Europe/Berlin";
    place.automaticDaylightSaving = automatic;
    place.daylightSavingMinutes = daylightSavingMinutes;
    return place;
}

// The calculation at offsets written out by hand.
long double targetAt(const QDateTime& local, int clockMinutes)
{
    // The whole offset goes into `saatdilimi` and `gunisigi` stays 0, so 12:00 at 120 minutes
    // enters as 12.0 and 2.0 hours. Only the date and time of `local` are read, not its zone.
    gunesgirdisi girdi;
    girdi.tarih = local.date();
    girdi.saat = local.time().msecsSinceStartOfDay() / 3600000.0L;
    girdi.saatdilimi = clockMinutes / 60.0L;
    girdi.gunisigi = 0;
    girdi.enlem = 52.52;
    girdi.boylam = 13.40;
    return guneskonumu(girdi).hedefaci;
}

} // namespace

void TestZoneClock::initTestCase()
{
    // The rows need these rules from the system's zone data. A skip here, in the slot Qt Test runs
    // first, skips every test of the class rather than failing them.
    for (const char* id : {"Europe/Berlin", "Australia/Sydney", "Australia/Lord_Howe"}) {
        if (!QTimeZone(id).isValid())
            QSKIP(qPrintable(QStringLiteral("the system has no zone %1 (tzdata)").arg(id)));
    }
}

void TestZoneClock::localTimesAroundTheChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    // As the zone's clock reads it; the zone the value carries is not read.
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<int>("zoneMinutes");
    QTest::addColumn<int>("daylightMinutes");

    auto row = [](const char* name, const char* zone, const char* local, const char* instant,
                  int zoneMinutes, int daylightMinutes) {
        QTest::newRow(name) << QByteArray(zone)
                            << QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate)
                            << utc(instant) << zoneMinutes << daylightMinutes;
    };
    // Berlin goes from +01:00 to +02:00 at 02:00 on 28 March 2027, back at
    // 03:00 on 31 October.
    row("spring, before", "Europe/Berlin", "2027-03-28T01:30:00", "2027-03-28T00:30:00", 60, 0);
    // A skipped time is read with the offset before the change: 02:30 less 60 minutes is 01:30
    // UTC. That is the same instant as 03:30 in the next row, so only the daylight minutes tell
    // the two apart.
    row("spring, skipped", "Europe/Berlin", "2027-03-28T02:30:00", "2027-03-28T01:30:00", 60, 0);
    row("spring, after", "Europe/Berlin", "2027-03-28T03:30:00", "2027-03-28T01:30:00", 60, 60);
    row("autumn, before", "Europe/Berlin", "2027-10-31T01:30:00", "2027-10-30T23:30:00", 60, 60);
    // 02:30 comes at 00:30 UTC in summer time and again at 01:30 UTC in standard time; the first
    // is expected.
    row("autumn, twice", "Europe/Berlin", "2027-10-31T02:30:00", "2027-10-31T00:30:00", 60, 60);
    row("autumn, after", "Europe/Berlin", "2027-10-31T03:30:00", "2027-10-31T02:30:00", 60, 0);
    // The south changes the other way round in the year.
    row("Sydney, twice", "Australia/Sydney", "2027-04-04T02:30:00", "2027-04-03T15:30:00", 600, 60);
    row("Sydney, skipped", "Australia/Sydney", "2027-10-03T02:30:00", "2027-10-02T16:30:00", 600,
        0);
    // Half an hour of summer time.
    row("Lord Howe, skipped", "Australia/Lord_Howe", "2027-10-03T02:15:00", "2027-10-02T15:45:00",
        630, 0);
    // 630 + 30 minutes make 11 hours, so noon is 01:00 UTC. A daylight step taken as a fixed hour
    // would fail here.
    row("Lord Howe, summer", "Australia/Lord_Howe", "2027-12-21T12:00:00", "2027-12-21T01:00:00",
        630, 30);
}

void TestZoneClock::localTimesAroundTheChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, local);
    QFETCH(QDateTime, instant);
    QFETCH(int, zoneMinutes);
    QFETCH(int, daylightMinutes);
    const LocalInstant at = zoneLocalInstant(QTimeZone(zone), local.date(), local.time());
    QCOMPARE(at.instant.toUTC(), instant);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(at.offsets, (ZoneOffsets{zoneMinutes, daylightMinutes}));
}

void TestZoneClock::theSunFollowsSummerTime_data()
{
    QTest::addColumn<SunPlace>("place");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QTime>("clock");      // the zone's clock then
    QTest::addColumn<int>("clockMinutes"); // the offsets the calculation must take

    QTest::newRow("spring, 01:30 CET")
        << berlin(true) << utc("2027-03-28T00:30:00") << QTime(1, 30) << 60;
    QTest::newRow("spring, 12:00 CEST")
        << berlin(true) << utc("2027-03-28T10:00:00") << QTime(12, 0) << 120;
    QTest::newRow("autumn, 12:00 CET")
        << berlin(true) << utc("2027-10-31T11:00:00") << QTime(12, 0) << 60;
    // Daylight saving picked by hand stays as picked; only the zone's
    // standard offset comes from the zone.
    QTest::newRow("summer, daylight saving 0 by hand")
        << berlin(false) << utc("2027-06-21T10:00:00") << QTime(12, 0) << 60;
    // The picked 60 minutes add to the zone's standard 60, giving the 120 that summer time has.
    // With 0 picked, the row above, the clock still reads 12:00 but the calculation takes it at
    // 60.
    QTest::newRow("summer, daylight saving 1 by hand")
        << berlin(false, 60) << utc("2027-06-21T10:00:00") << QTime(12, 0) << 120;
}

void TestZoneClock::theSunFollowsSummerTime()
{
    QFETCH(SunPlace, place);
    QFETCH(QDateTime, instant);
    QFETCH(QTime, clock);
    QFETCH(int, clockMinutes);
    SunFeed feed;
    feed.setPlace(place);
    // The instant as another zone's clock gives it: the feed reads it in its own.
    QVERIFY(feed.update(instant.toTimeZone(QTimeZone("Asia/Tokyo"))));
    // `QVERIFY` leaves the function when the update fails, so the reading is dereferenced only
    // after a successful one.
    const SunReading& reading = *feed.reading();
    QCOMPARE(reading.time, clock);
    QCOMPARE(reading.offsets.clockMinutes(), clockMinutes);
    // The place asked directly must give the same offsets as the feed took.
    QCOMPARE(place.offsetsAt(instant), reading.offsets);
    QDateTime local(reading.date, reading.time);
    QVERIFY2(std::abs(double(reading.results.hedefaci - targetAt(local, clockMinutes))) < 1e-9,
             qPrintable(reading.texts.saataciedit));
}

void TestZoneClock::aScaledClockKeepsItsInstant_data()
{
    QTest::addColumn<QDateTime>("start"); // in Berlin
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QTime>("reads");
    QTest::addColumn<int>("offsetMinutes");

    const QTimeZone zone("Europe/Berlin");
    QTest::newRow("into summer time")
        << QDateTime(QDate(2027, 3, 28), QTime(1, 59), zone) << 60 << QTime(3, 0) << 120;
    // Built from UTC because 02:59:30 occurs twice that night in Berlin. 00:59:30 UTC is the
    // first, in summer time; 60 seconds on, the clock has gone back and reads 02:00:30.
    QTest::newRow("back from it") << utc("2027-10-31T00:59:30").toTimeZone(zone) << 60
                                  << QTime(2, 0, 30) << 60;
}

void TestZoneClock::aScaledClockKeepsItsInstant()
{
    QFETCH(QDateTime, start);
    QFETCH(int, seconds);
    QFETCH(QTime, reads);
    QFETCH(int, offsetMinutes);
    std::chrono::nanoseconds source{0};
    // The lambda holds `source` by reference, so assigning to it below moves the clock; `source`
    // is declared first and so outlives it.
    ScaledClock clock(start, 1.0, [&source] { return source; });
    QCOMPARE(clock.timeZone().id(), QByteArray("Europe/Berlin"));
    source = std::chrono::seconds(seconds);
    const QDateTime now = clock.now();
    QCOMPARE(now.time(), reads);
    QCOMPARE(now.offsetFromUtc(), offsetMinutes * 60);
    // Counts elapsed seconds between instants, not the difference of the readings: from 01:59 to
    // 03:00 is 61 minutes on the dial but 60 seconds here.
    QCOMPARE(start.secsTo(now), qint64(seconds));
}

QTEST_GUILESS_MAIN(TestZoneClock)
#include "tst_zoneclock.moc"
