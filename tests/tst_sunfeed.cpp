// The sun feed against the main window's calculation: for the same field
// texts it gives the window's results and texts, and the sunrise, sunset and
// target the engine reads from those texts. It recalculates only when the
// place, the date or the whole second changes.

#include "solar/calculationinput.h"
#include "solar/guneskonumu.h"
#include "solar/resulttexts.h"
#include "solar/sunfeed.h"
#include "toolkit/clock.h"
#include "toolkit/numbers.h"
#include "tracker/daylight.h"

#include <QTest>

Q_DECLARE_METATYPE(Durum)

namespace {

// The window's fields in a Turkish locale, where the decimal separator is a comma.
struct Fields
{
    QString zoneItem;
    QString longitude;
    QString latitude;
    QString daylightSaving;
};

Fields placeFields(const char* zoneItem, const char* longitude, const char* latitude,
                   const char* daylightSaving)
{
    return {QString::fromUtf8(zoneItem), QString::fromUtf8(longitude), QString::fromUtf8(latitude),
            QString::fromUtf8(daylightSaving)};
}

const Fields kAnkara = placeFields("+03", "32,866", "39,925", "0");

SunFeed feedAt(const Fields& fields)
{
    SunFeed feed;
    feed.setPlace(sunPlaceOfFields(fields.zoneItem, fields.longitude, fields.latitude,
                                   fields.daylightSaving));
    return feed;
}

// A clock that reads what it is set to.
class SetClock : public Clock
{
public:
    QDateTime now() const override { return moment; }
    QDateTime moment;
};

} // namespace

Q_DECLARE_METATYPE(Fields)

class TestSunFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void readsAsTheWindow_data();
    void readsAsTheWindow();
    void recalculatesOnChange();
};

void TestSunFeed::readsAsTheWindow_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time"); // the clock, with milliseconds the picker drops
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<Durum>("durum");
    QTest::addColumn<bool>("setsAfterMidnight");

    QTest::newRow("midsummer Ankara")
        << QDate(2024, 6, 21) << QTime(12, 34, 56, 789) << kAnkara << Durum::normal << false;
    // "Güneş asla batmayacak"
    QTest::newRow("polar day, Tromsø")
        << QDate(2024, 6, 21) << QTime(23, 30, 5, 1) << placeFields("+01", "18,96", "69,65", "1")
        << Durum::batmaz << false;
    // "Güneş asla doğmayacak"
    QTest::newRow("polar night, Tromsø")
        << QDate(2024, 12, 21) << QTime(11, 0, 0, 999) << placeFields("+01", "18,96", "69,65", "0")
        << Durum::dogmaz << false;
    QTest::newRow("daylight saving, New York")
        << QDate(2024, 7, 4) << QTime(15, 20, 30, 500)
        << placeFields("-05  (EST)", "-74,006", "40,7128", "1") << Durum::normal << false;
    // Far west of its zone's meridian, the sun sets after midnight by the clock.
    QTest::newRow("sunset past midnight, Akureyri")
        << QDate(2024, 6, 10) << QTime(0, 30, 0, 250) << placeFields("00", "-18,09", "65,68", "0")
        << Durum::normal << true;
}

void TestSunFeed::readsAsTheWindow()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(Fields, fields);
    QFETCH(Durum, durum);
    QFETCH(bool, setsAfterMidnight);

    // The window's path: the pickers hold whole seconds, "Hesapla" converts
    // the fields, the results go to the fields as texts.
    const QTime picked(time.hour(), time.minute(), time.second());
    const gunessonucu window = guneskonumu(calculationInput(
        {date, fields.zoneItem, fields.longitude, fields.latitude, fields.daylightSaving, picked}));
    const ResultTexts shown = resultTexts(window);

    SunFeed feed = feedAt(fields);
    QVERIFY(feed.update(QDateTime(date, time)));
    const SunReading& reading = *feed.reading();

    QCOMPARE(reading.results.durum, durum);
    QCOMPARE(reading.results.durum, window.durum);
    QCOMPARE(reading.results.ogleyuksekligi, window.ogleyuksekligi);
    const long double numbers[][2] = {
        {reading.results.azimuth, window.azimuth},
        {reading.results.yukseklik, window.yukseklik},
        {reading.results.deklinasyon, window.deklinasyon},
        {reading.results.dogus, window.dogus},
        {reading.results.batis, window.batis},
        {reading.results.eqoftime, window.eqoftime},
        {reading.results.dogusazimuth, window.dogusazimuth},
        {reading.results.batisazimuth, window.batisazimuth},
        {reading.results.gunortasi, window.gunortasi},
        {reading.results.hedefaci, window.hedefaci},
    };
    for (const auto& pair : numbers)
        QCOMPARE(pair[0], pair[1]);

    const ResultTexts& texts = reading.texts;
    QCOMPARE(texts.azimuthaciedit, shown.azimuthaciedit);
    QCOMPARE(texts.Altitudeaciedit, shown.Altitudeaciedit);
    QCOMPARE(texts.deklinasyonaciedit, shown.deklinasyonaciedit);
    QCOMPARE(texts.dogusedit, shown.dogusedit);
    QCOMPARE(texts.batisedit, shown.batisedit);
    QCOMPARE(texts.eqoftimeedit, shown.eqoftimeedit);
    QCOMPARE(texts.dogusazimuthedit, shown.dogusazimuthedit);
    QCOMPARE(texts.batisazimuthedit, shown.batisazimuthedit);
    QCOMPARE(texts.gunortasiedit, shown.gunortasiedit);
    QCOMPARE(texts.saataciedit, shown.saataciedit);

    // What the engine reads from the fields today.
    const DaylightClock read = daylightClockOf(picked, shown.dogusedit, shown.batisedit);
    QCOMPARE(reading.sunrise, read.sunrise);
    QCOMPARE(reading.sunset, read.sunset);
    QCOMPARE(zenitra::hoursOf(reading.time), read.now);
    QCOMPARE(read.setsAfterMidnight(), setsAfterMidnight);
    QCOMPARE(reading.target, zenitra::textToFloat(shown.saataciedit));
}

void TestSunFeed::recalculatesOnChange()
{
    SetClock clock;
    clock.moment = QDateTime(QDate(2024, 6, 21), QTime(10, 15, 30, 100));
    SunFeed feed;
    QVERIFY(!feed.update(clock));
    QVERIFY(!feed.reading());

    feed.setPlace(sunPlaceOfFields(kAnkara.zoneItem, kAnkara.longitude, kAnkara.latitude,
                                   kAnkara.daylightSaving));
    QVERIFY(feed.update(clock));
    const QString altitude = feed.reading()->texts.Altitudeaciedit;

    // Within the same second nothing is calculated.
    clock.moment = clock.moment.addMSecs(899);
    QVERIFY(!feed.update(clock));
    // The same place again keeps the reading.
    feed.setPlace(*feed.place());
    QVERIFY(!feed.update(clock));

    clock.moment = clock.moment.addMSecs(1);
    QVERIFY(feed.update(clock));
    QCOMPARE(feed.reading()->time, QTime(10, 15, 31));
    QVERIFY(feed.reading()->texts.Altitudeaciedit != altitude);

    // The same clock time a day later, and a place a degree further north.
    clock.moment = clock.moment.addDays(1);
    QVERIFY(feed.update(clock));
    QCOMPARE(feed.reading()->date, QDate(2024, 6, 22));
    const long double noon = feed.reading()->results.ogleyuksekligi;
    SunPlace north = *feed.place();
    north.latitude += 1;
    feed.setPlace(north);
    QVERIFY(!feed.reading());
    QVERIFY(feed.update(clock));
    QVERIFY(feed.reading()->results.ogleyuksekligi < noon);
}

QTEST_GUILESS_MAIN(TestSunFeed)
#include "tst_sunfeed.moc"
