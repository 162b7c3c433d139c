// The NOAA yardstick that docs/solar-accuracy.md measures the sun calculation
// against: its series against the sun's known course, and its sunrise and
// sunset against its own position formulas.

#include "noaasun.h"

#include <QDate>
#include <QTest>

#include <cmath>

namespace {

noaa::Day dayOf(QDate date)
{
    return {date.year(), date.dayOfYear()};
}

} // namespace

class TestNoaaSun : public QObject
{
    Q_OBJECT

private slots:
    void seriesFollowTheSun_data();
    void seriesFollowTheSun();
    void sunriseAndSunsetAreAtTheirZenith_data();
    void sunriseAndSunsetAreAtTheirZenith();
    void noonIsOnTheMeridian_data();
    void noonIsOnTheMeridian();
};

void TestNoaaSun::seriesFollowTheSun_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("declination");
    QTest::addColumn<double>("equationOfTime");

    // At 10:00 universal time, from Meeus' low-precision solar coordinates.
    // The series are a fit a few decades old: within half a degree and a
    // minute of them, far inside what a wrong sign or term would give.
    QTest::newRow("June solstice") << QDate(2026, 6, 21) << 23.438 << -1.818;
    QTest::newRow("December solstice") << QDate(2026, 12, 27) << -23.317 << -1.011;
    QTest::newRow("March equinox") << QDate(2026, 3, 20) << -0.076 << -7.488;
    QTest::newRow("sun fastest, November") << QDate(2026, 11, 3) << -15.125 << 16.434;
    QTest::newRow("sun slowest, February") << QDate(2026, 2, 11) << -13.953 << -14.205;
}

void TestNoaaSun::seriesFollowTheSun()
{
    QFETCH(QDate, date);
    QFETCH(double, declination);
    QFETCH(double, equationOfTime);
    const double year = noaa::fractionalYear(dayOf(date), 10 * 60);
    QVERIFY2(std::fabs(noaa::declination(year) - declination) < 0.5,
             qPrintable(QString::number(noaa::declination(year))));
    QVERIFY2(std::fabs(noaa::equationOfTime(year) - equationOfTime) < 1,
             qPrintable(QString::number(noaa::equationOfTime(year))));
}

void TestNoaaSun::sunriseAndSunsetAreAtTheirZenith_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    QTest::newRow("Ankara, June") << QDate(2026, 6, 21) << 39.93 << 32.86;
    QTest::newRow("Ankara, December") << QDate(2026, 12, 21) << 39.93 << 32.86;
    QTest::newRow("Sydney, June") << QDate(2026, 6, 21) << -33.87 << 151.21;
    QTest::newRow("Sydney, October") << QDate(2026, 10, 4) << -33.87 << 151.21;
    QTest::newRow("65 N, west, March") << QDate(2026, 3, 1) << 65.0 << -147.7;
}

void TestNoaaSun::sunriseAndSunsetAreAtTheirZenith()
{
    // Sunrise and sunset come from the hour angle at the zenith 90.833; the
    // position formulas must put the sun there, below the horizon by 0.833,
    // east of the meridian at sunrise and west of it at sunset.
    QFETCH(QDate, date);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    const noaa::RiseAndSet rs = noaa::riseAndSet(dayOf(date), latitude, longitude);
    QCOMPARE(rs.daylight, noaa::Daylight::risesAndSets);
    const noaa::Position rise = noaa::position(dayOf(date), rs.sunrise, latitude, longitude);
    const noaa::Position set = noaa::position(dayOf(date), rs.sunset, latitude, longitude);
    QVERIFY2(std::fabs(rise.altitude + 0.833) < 0.005, qPrintable(QString::number(rise.altitude)));
    QVERIFY2(std::fabs(set.altitude + 0.833) < 0.005, qPrintable(QString::number(set.altitude)));
    QVERIFY(rise.azimuth > 0 && rise.azimuth < 180);
    QVERIFY(set.azimuth > 180 && set.azimuth < 360);
    QVERIFY(rs.sunrise < noaa::solarNoon(dayOf(date), longitude));
    QVERIFY(rs.sunset > noaa::solarNoon(dayOf(date), longitude));
}

void TestNoaaSun::noonIsOnTheMeridian_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("azimuth");

    QTest::newRow("40 N, June: due south") << QDate(2026, 6, 21) << 40.0 << 180.0;
    QTest::newRow("10 N, June: due north") << QDate(2026, 6, 21) << 10.0 << 0.0;
    QTest::newRow("Sydney, June: due north") << QDate(2026, 6, 21) << -33.87 << 0.0;
    QTest::newRow("70 S, December: due north") << QDate(2026, 12, 21) << -70.0 << 0.0;
}

void TestNoaaSun::noonIsOnTheMeridian()
{
    QFETCH(QDate, date);
    QFETCH(double, latitude);
    QFETCH(double, azimuth);
    const double longitude = 30;
    const double noon = noaa::solarNoon(dayOf(date), longitude);
    const noaa::Position p = noaa::position(dayOf(date), noon, latitude, longitude);
    const double declination = noaa::declination(noaa::fractionalYear(dayOf(date), noon));
    QVERIFY(std::fabs(p.hourAngle) < 0.01);
    QVERIFY2(std::fabs(std::remainder(p.azimuth - azimuth, 360.0)) < 0.5,
             qPrintable(QString::number(p.azimuth)));
    QVERIFY(std::fabs(p.altitude - (90 - std::fabs(latitude - declination))) < 0.01);
}

QTEST_MAIN(TestNoaaSun)
#include "tst_noaasun.moc"
