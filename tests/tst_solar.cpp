/*
 * Checks the solar position calculation in several ways: against tables of expected results,
 * against the separate form guneskonumuReference, and through properties that must hold between
 * the results. In the table tests a _data slot fills rows of a gunesgirdisi with the gunessonucu
 * expected for it, and the slot of the same name fetches a row, runs guneskonumu and compares
 * field by field through one shared list of member pointers. A difference comes back as a text, so
 * an empty text means the row passed. Further tests call single rules and the sine and cosine
 * routine directly, or check the texts made from a result.
 */
#include "solar/guneskonumu.h"
#include "solar/guneskonumureference.h"
#include "solar/resulttexts.h"
#include "solar/sincos.h"
#include "solar/solarrules.h"
#include "toolkit/numbers.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <math.h> // sincosl

// addColumn and QFETCH carry values through Qt's meta-type system, which must know a type before
// it can be a column. The macro has to stand outside any namespace, so these lines cannot move
// into the unnamed namespace below.
Q_DECLARE_METATYPE(long double)
Q_DECLARE_METATYPE(gunesgirdisi)
Q_DECLARE_METATYPE(gunessonucu)

namespace {

// Half the last digit of a value given with three decimals.
constexpr long double kShown = 0.0005L;
// Values worked out independently at 40 digits and written down with 15.
constexpr long double kHighPrecision = 1e-9L;
// Two units in the last place of a long double near 1.
constexpr long double kTwoUlps = 2.2e-19L;

// Builds one input from calendar and clock values. Nothing is range checked, so rows can pass
// zones and latitudes of their own choosing.
gunesgirdisi at(QDate date, QTime time, int zone, int daylightSaving, long double latitude,
                long double longitude)
{
    gunesgirdisi girdi;
    girdi.tarih = date;
    // The clock time becomes decimal hours: 13:01:30 is 13 + 1/60 + 30/3600 = 13.025. The long
    // double divisors matter, because an integer division would drop the minutes and a double one
    // would lose digits that the 1e-9 comparisons and finer ones build on. Milliseconds are not
    // taken over.
    girdi.saat = time.hour() + time.minute() / 60.0L + time.second() / 3600.0L;
    girdi.saatdilimi = zone;
    girdi.gunisigi = daylightSaving;
    girdi.enlem = latitude;
    girdi.boylam = longitude;
    return girdi;
}

// The worked example: 21 June 2007, 14:30:00, zone +2, daylight saving 1,
// latitude 40, longitude 30.
gunesgirdisi workedExample(QTime time = QTime(14, 30))
{
    // Only the clock time varies between callers, so declination, solar noon, sunrise and sunset
    // stay the same for them and can be shared through workedDay.
    return at(QDate(2007, 6, 21), time, 2, 1, 40, 30);
}

// What every clock time of the worked example's day shares, at 40 digits,
// with the three values that change over the day.
gunessonucu workedDay(long double yukseklik, long double azimuth, long double hedefaci)
{
    // The fixed values hang together, which helps when one has to change. Solar noon is 12 - 30/15
    // + 2 + 1 + 0.025 = 13.025, the noon altitude is 90 - (40 - 23.449) = 73.449, sunrise and
    // sunset lie 7.508 hours either side of noon, and their azimuths add up to 360.
    return {.eqoftime = -0.0249999999999396L,
            .gunortasi = 13.0249999999999L,
            .deklinasyon = 23.4489021732621L,
            .yukseklik = yukseklik,
            .azimuth = azimuth,
            .ogleyuksekligi = 73.4489021732653L,
            .durum = Durum::normal,
            .dogus = 5.51687428031822L,
            .batis = 20.5331257196817L,
            .dogusazimuth = 58.7038230360715L,
            .batisazimuth = 301.296176963929L,
            .hedefaci = hedefaci};
}

// Ties a printable name to a pointer to a long double member, so that comparing and checking for
// finite values can loop over the results instead of naming them one by one.
struct Field
{
    const char* name;
    long double gunessonucu::*member;
};

// A result field left out here is neither compared by mismatches nor looked at by nonFiniteFields,
// so a new long double field needs an entry. The status durum has another type and is compared on
// its own.
constexpr Field kFields[] = {
    {"eqoftime", &gunessonucu::eqoftime},
    {"gunortasi", &gunessonucu::gunortasi},
    {"deklinasyon", &gunessonucu::deklinasyon},
    {"yukseklik", &gunessonucu::yukseklik},
    {"azimuth", &gunessonucu::azimuth},
    {"ogleyuksekligi", &gunessonucu::ogleyuksekligi},
    {"dogus", &gunessonucu::dogus},
    {"batis", &gunessonucu::batis},
    {"dogusazimuth", &gunessonucu::dogusazimuth},
    {"batisazimuth", &gunessonucu::batisazimuth},
    {"hedefaci", &gunessonucu::hedefaci},
};

// Puts an input on one line for failure messages. QString::arg takes no long double, hence the
// casts; they cost digits in the message only, not in the calculation under test.
QString describe(const gunesgirdisi& g)
{
    return QStringLiteral("%1 T=%2 Z=%3 D=%4 lat=%5 lon=%6")
        .arg(g.tarih.toString(Qt::ISODate))
        .arg(static_cast<double>(g.saat))
        .arg(static_cast<double>(g.saatdilimi))
        .arg(static_cast<double>(g.gunisigi))
        .arg(static_cast<double>(g.enlem))
        .arg(static_cast<double>(g.boylam));
}

// The fields that differ by more than the tolerance, empty when none does.
QString mismatches(const gunessonucu& actual, const gunessonucu& expected, long double tolerance)
{
    QString found;
    // The status is compared exactly, with no tolerance, and a difference does not end the
    // comparison: the numeric fields are still listed, which shows what else went with a wrong
    // status.
    if (actual.durum != expected.durum)
        found += QStringLiteral(" durum %1 (expected %2)")
                     .arg(durumName(actual.durum), durumName(expected.durum));
    for (const Field& field : kFields) {
        const long double a = actual.*field.member;
        const long double e = expected.*field.member;
        // Written as a negated <= on purpose. A NaN makes the comparison false, so the field is
        // reported; a plain > would be false as well and let a NaN pass as a match.
        if (!(std::fabs(a - e) <= tolerance))
            found += QStringLiteral(" %1 %2 (expected %3)")
                         .arg(field.name)
                         .arg(static_cast<double>(a), 0, 'g', 15)
                         .arg(static_cast<double>(e), 0, 'g', 15);
    }
    return found;
}

// Every field as the main window and the calculator tool show it.
QStringList shown(const gunessonucu& r)
{
    QStringList texts;
    // The C locale keeps the texts free of the settings of the machine that runs the test. Two
    // results count as equal here once their rounded texts are equal.
    for (const NamedText& field : namedResultTexts(r, QLocale::c()))
        texts << field.text;
    return texts;
}

// Returns the names of the fields that are infinite or NaN, each with a space in front so the text
// can be appended straight to that of describe. Empty means none was found.
QString nonFiniteFields(const gunessonucu& r)
{
    QString found;
    for (const Field& field : kFields)
        if (!std::isfinite(r.*field.member))
            found += QLatin1Char(' ') + QLatin1String(field.name);
    return found;
}

} // namespace

// Qt Test runs the private slots as test functions. For a slot with a partner of the same name
// plus _data it calls the partner first, then runs the slot once for each row, so the two names
// must be changed together.
class TestSolar : public QObject
{
    Q_OBJECT

private slots:
    void degreeHelpers();
    void workedExamples_data();
    void workedExamples();
    void independentValues_data();
    void independentValues();
    void sunriseHourAngleAndTarget();
    void azimuthAtSunriseAndSunset_data();
    void azimuthAtSunriseAndSunset();
    void azimuthOfItsParts_data();
    void azimuthOfItsParts();
    void azimuthTexts_data();
    void azimuthTexts();
    void dayOfNoLength_data();
    void dayOfNoLength();
    void atAPoleTheStatusFollowsTheSunsSide_data();
    void atAPoleTheStatusFollowsTheSunsSide();
    void everyResultIsFinite();
    void agreesWithTheStepByStepForm();
    void resultTextsOfTheWorkedExample_data();
    void resultTextsOfTheWorkedExample();
    void resultTextsWithoutSunriseOrSunset_data();
    void resultTextsWithoutSunriseOrSunset();
    void sinCosAgreesWithSincosl_data();
    void sinCosAgreesWithSincosl();
};

void TestSolar::degreeHelpers()
{
    // The 13-digit multiplier leaves dcos(90) at about 2.97e-13 and pulls
    // dsin(30) about 8.6e-14 below one half; dtan has pi/180 in full.
    QVERIFY(dcos(90) > 2.96e-13L && dcos(90) < 2.98e-13L);
    // The allowed error of 1e-15 is far smaller than the shift of 8.56e-14, so this pins the
    // effect of the short multiplier. A dsin that returned a full precision 0.5 would fail here.
    QVERIFY(std::fabs(dsin(30) - (0.5L - 8.56e-14L)) < 1e-15L);
    // Unlike dsin and dcos above, dtan has to hit its value to the last places, so the two
    // conversions from degrees cannot be merged without failing one of these checks.
    QVERIFY(std::fabs(dtan(45) - 1) < kTwoUlps);
    // Separates the two multipliers again: with the short one the tangent would be only about 1 /
    // 2.97e-13 = 3.4e12 and miss the bound. The absolute value is taken because the sign depends
    // on which side of pi/2 the rounded angle falls.
    QVERIFY(std::fabs(dtan(90)) > 1e15L);
    // Exact equality is meant. The constant must be the very value dcos returns, short multiplier
    // included, not a more accurate cosine of 90.833 degrees.
    QVERIFY(solarrules::kCosSunriseZenith == dcos(90.833L));
    QCOMPARE(durumName(Durum::normal), "normal");
    QCOMPARE(durumName(Durum::batmaz), "batmaz");
    QCOMPARE(durumName(Durum::dogmaz), "dogmaz");
}

void TestSolar::workedExamples_data()
{
    QTest::addColumn<gunesgirdisi>("girdi");
    QTest::addColumn<gunessonucu>("expected");

    // The sunrise fields of the batmaz and dogmaz rows are this program's
    // choice: daylight all day, or none at all.
    QTest::newRow("21 June, 14:30") << workedExample()
                                    << gunessonucu{.eqoftime = -0.025L,
                                                   .gunortasi = 13.025L,
                                                   .deklinasyon = 23.449L,
                                                   .yukseklik = 65.069L,
                                                   .azimuth = 235.055L,
                                                   .ogleyuksekligi = 73.449L,
                                                   .durum = Durum::normal,
                                                   .dogus = 5.517L,
                                                   .batis = 20.533L,
                                                   .dogusazimuth = 58.704L,
                                                   .batisazimuth = 301.296L,
                                                   .hedefaci = 107.681L};
    // The clock time 13:01:30 is 13.025 hours, which is this day's solar noon. The hour angle is
    // therefore almost 0: the altitude equals the noon altitude, the azimuth is due south, and the
    // target is 90, halfway between sunrise and sunset.
    QTest::newRow("solar noon, 13:01:30") << workedExample(QTime(13, 1, 30))
                                          << gunessonucu{.eqoftime = -0.025L,
                                                         .gunortasi = 13.025L,
                                                         .deklinasyon = 23.449L,
                                                         .yukseklik = 73.449L,
                                                         .azimuth = 180.0L,
                                                         .ogleyuksekligi = 73.449L,
                                                         .durum = Durum::normal,
                                                         .dogus = 5.517L,
                                                         .batis = 20.533L,
                                                         .dogusazimuth = 58.704L,
                                                         .batisazimuth = 301.296L,
                                                         .hedefaci = 90.0L};
    // South of the sun (phi < delta): at noon the sun stands just east of north.
    QTest::newRow("latitude 10 in June") << at(QDate(2007, 6, 21), QTime(12, 0), 2, 0, 10, 30)
                                         << gunessonucu{.eqoftime = -0.025L,
                                                        .gunortasi = 12.025L,
                                                        .deklinasyon = 23.449L,
                                                        .yukseklik = 76.546L,
                                                        .azimuth = 1.479L,
                                                        .ogleyuksekligi = 76.551L,
                                                        .durum = Durum::normal,
                                                        .dogus = 5.671L,
                                                        .batis = 18.379L,
                                                        .dogusazimuth = 66.167L,
                                                        .batisazimuth = 293.833L,
                                                        .hedefaci = 89.646L};
    // The noon altitude is 90 - (70 + 23.450) = -3.450, below the -0.833 degrees that count as
    // sunrise, so the sun stays down. Sunrise and sunset are both 0, giving a day without length,
    // and both azimuths take the direction of noon.
    QTest::newRow("70 N in December: dogmaz") << at(QDate(2007, 12, 21), QTime(12, 0), 2, 0, 70, 30)
                                              << gunessonucu{.eqoftime = 0.017L,
                                                             .gunortasi = 11.983L,
                                                             .deklinasyon = -23.450L,
                                                             .yukseklik = -3.450L,
                                                             .azimuth = 180.236L,
                                                             .ogleyuksekligi = -3.450L,
                                                             .durum = Durum::dogmaz,
                                                             .dogus = 0,
                                                             .batis = 0,
                                                             .dogusazimuth = 180,
                                                             .batisazimuth = 180,
                                                             .hedefaci = 0};
    // The sunset of 24 - 1/3600 hours is 23:59:59, kept just under 24 so that it still belongs to
    // the same day. The target treats the half day as 180 degrees: noon is at 12.025, the hour
    // angle is 15 * 0.025 = 0.375, and 90 - 90 * 0.375 / 180 = 89.8125.
    QTest::newRow("70 N in June: batmaz") << at(QDate(2007, 6, 21), QTime(12, 0), 2, 0, 70, 30)
                                          << gunessonucu{.eqoftime = -0.025L,
                                                         .gunortasi = 12.025L,
                                                         .deklinasyon = 23.449L,
                                                         .yukseklik = 43.448L,
                                                         .azimuth = 179.526L,
                                                         .ogleyuksekligi = 43.449L,
                                                         .durum = Durum::batmaz,
                                                         .dogus = 0,
                                                         .batis = 24 - 1.0L / 3600,
                                                         .dogusazimuth = 0,
                                                         .batisazimuth = 360,
                                                         .hedefaci = 89.8125L};
}

// Compares with half a unit of the third decimal, since that is all the precision the rows carry.
// The message lists the fields that were off with both values.
void TestSolar::workedExamples()
{
    QFETCH(gunesgirdisi, girdi);
    QFETCH(gunessonucu, expected);
    const QString wrong = mismatches(guneskonumu(girdi), expected, kShown);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestSolar::independentValues_data()
{
    QTest::addColumn<gunesgirdisi>("girdi");
    QTest::addColumn<gunessonucu>("expected");

    // 1 January: N = 1, B = -79.121.
    QTest::newRow("1 January") << at(QDate(2007, 1, 1), QTime(9, 15), 2, 0, 39.92L, 32.85L)
                               << gunessonucu{.eqoftime = -0.0601145552610319L,
                                              .gunortasi = 11.870114555261L,
                                              .deklinasyon = -23.026661609881L,
                                              .yukseklik = 17.168042677097L,
                                              .azimuth = 142.401719234789L,
                                              .ogleyuksekligi = 27.0533383901309L,
                                              .durum = Durum::normal,
                                              .dogus = 7.17507377266809L,
                                              .batis = 16.565155337854L,
                                              .dogusazimuth = 120.665516132331L,
                                              .batisazimuth = 239.334483867669L,
                                              .hedefaci = 39.7745981573218L};
    // 31 December of a leap year: N = 366.
    QTest::newRow("31 December 2008")
        << at(QDate(2008, 12, 31), QTime(15, 45, 20), 2, 0, 41.01L, 28.97L)
        << gunessonucu{.eqoftime = -0.0675604604772122L,
                       .gunortasi = 12.1362271271439L,
                       .deklinasyon = -23.0455247692932L,
                       .yukseklik = 8.53542868710433L,
                       .azimuth = 229.073301890954L,
                       .ogleyuksekligi = 25.9444752307189L,
                       .durum = Durum::normal,
                       .dogus = 7.49796790805671L,
                       .batis = 16.774486346231L,
                       .dogusazimuth = 121.249880844059L,
                       .batisazimuth = 238.750119155941L,
                       .hedefaci = 160.228838702369L};
    // West longitudes and zones are negative: 12 + 70.65/15 - 3 - 0.01715 = 13.69285 for solar
    // noon. The place lies south of the declination, so the noon altitude is 90 - (33.87 -
    // 23.44988) = 79.57988, with the sun to the north.
    QTest::newRow("southern summer, west")
        << at(QDate(2007, 12, 21), QTime(10, 0), -3, 0, -33.87L, -70.65L)
        << gunessonucu{.eqoftime = 0.0171521603072841L,
                       .gunortasi = 13.6928478396927L,
                       .deklinasyon = -23.4498780184052L,
                       .yukseklik = 40.8743301260201L,
                       .azimuth = 93.0350351874896L,
                       .ogleyuksekligi = 79.5798780184072L,
                       .durum = Durum::normal,
                       .dogus = 6.48793819238931L,
                       .batis = 20.8977574869961L,
                       .dogusazimuth = 118.638268593926L,
                       .batisazimuth = 241.361731406074L,
                       .hedefaci = 43.8708572567963L};
    // Daylight saving adds a whole hour to solar noon: 12 - 151.21/15 + 10 + 1 + 0.13073 =
    // 13.05006. The declination is only -0.504, so sunrise is just south of due east, at 90.607.
    QTest::newRow("equinox, south-east")
        << at(QDate(2007, 3, 21), QTime(8, 20), 10, 1, -33.87L, 151.21L)
        << gunessonucu{.eqoftime = -0.130727692355008L,
                       .gunortasi = 13.0500610256883L,
                       .deklinasyon = -0.504207190799807L,
                       .yukseklik = 16.1781406898504L,
                       .azimuth = 79.4151133205594L,
                       .ogleyuksekligi = 56.6342071908061L,
                       .durum = Durum::normal,
                       .dogus = 6.96060690975086L,
                       .batis = 19.1395151416258L,
                       .dogusazimuth = 90.6072595070879L,
                       .batisazimuth = 269.392740492912L,
                       .hedefaci = 20.2884159680383L};
    // 12 - L/15 + Z - E < 0: solar noon moves a day on, sunrise and sunset do not.
    gunessonucu wrapped = workedDay(73.4458749636817L, 178.79245900298L, 377.388634735258L);
    // The plain sum is 12 - 12 - 12 + 0.025 = -11.975, and adding 24 gives the 12.025 reported.
    // Sunrise and sunset keep counting from -11.975, 7.508 hours either side. So does the target:
    // H = 15 * (-11.975 - 12) = -359.625 leads to 377.389, whereas altitude and azimuth repeat
    // after 360 degrees.
    wrapped.gunortasi = 12.0249999999999L;
    wrapped.dogus = -19.4831257196818L;
    wrapped.batis = -4.46687428031834L;
    QTest::newRow("noon wraps, L = 180, Z = -12")
        << at(QDate(2007, 6, 21), QTime(12, 0), -12, 0, 40, 180) << wrapped;
    // Here the sum is 12 + 12 + 11 + 2 + 0.025 = 37.025 and stays as it is, since only a negative
    // noon is moved. With H = 15 * (37.025 - 12) = 375.375 the target becomes 90 - 90 * 375.375 /
    // 112.622 = -209.975.
    gunessonucu late = workedDay(68.9734660101367L, 137.318371266233L, -209.974998300304L);
    late.gunortasi = 37.0249999999999L;
    late.dogus = 29.5168742803182L;
    late.batis = 44.5331257196817L;
    QTest::newRow("noon past 24 stays, L = -180, Z = 11")
        << at(QDate(2007, 6, 21), QTime(12, 0), 11, 2, 40, -180) << late;
    // The target is not limited to 0 to 180. At 4:00 the hour angle is 15 * (13.025 - 4) =
    // 135.375, more than the 112.622 of sunrise, so 90 - 90 * 135.375 / 112.622 = -18.183.
    QTest::newRow("before sunrise: target below 0")
        << workedExample(QTime(4, 0))
        << workedDay(-14.1462485515484L, 41.6520324829626L, -18.1827915948146L);
    // The mirror case: H = 15 * (13.025 - 22) = -134.625, and 90 + 90 * 134.625 / 112.622 =
    // 197.583.
    QTest::newRow("after sunset: target above 180")
        << workedExample(QTime(22, 0))
        << workedDay(-13.7622112021944L, 317.7596912325005L, 197.583440948861L);
    // The sun on the pole's side of the east-west line: in the north-east
    // after a summer sunrise, in the north-west before the sunset, due north
    // of the zenith at a southern summer noon (a hair west: 352.593, not -7.407).
    gunessonucu ankara = workedDay(2.50405582671671L, 61.1301228765771L, 4.0373523900009L);
    // Starting from workedDay works because 21 June is the same day of the year in 2007 and 2026,
    // which leaves the equation of time and the declination unchanged. What depends on latitude or
    // longitude is replaced, for instance noon: 12 - 32.86/15 + 2 + 1 + 0.025 = 12.834.
    ankara.gunortasi = 12.8343333333333L;
    ankara.ogleyuksekligi = 73.5189021732652L;
    ankara.dogus = 5.3300274756696L;
    ankara.batis = 20.3386391909969L;
    ankara.dogusazimuth = 58.7394610542711L;
    ankara.batisazimuth = 301.260538945729L;
    QTest::newRow("Ankara, June, after sunrise: north-east")
        << at(QDate(2026, 6, 21), QTime(5, 40), 2, 1, 39.93L, 32.86L) << ankara;
    // The row above already holds its own copy, so the object can be reused. Only the three values
    // that follow the clock time need to change.
    ankara.yukseklik = 2.52420344040817L;
    ankara.azimuth = 298.851109139267L;
    ankara.hedefaci = 175.938661380839L;
    QTest::newRow("Ankara, June, before sunset: north-west")
        << at(QDate(2026, 6, 21), QTime(20, 0), 2, 1, 39.93L, 32.86L) << ankara;
    // Solar noon falls at 11.902, so at 12:00 the sun is 0.098 hours past it, an hour angle of
    // -1.467. That small step already turns the azimuth by more than 7 degrees, because the sun
    // stands high, at 79.5 degrees.
    QTest::newRow("Sydney, December noon: north, a hair west")
        << at(QDate(2026, 12, 21), QTime(12, 0), 10, 0, -33.87L, 151.21L)
        << gunessonucu{.eqoftime = 0.0171521603072841L,
                       .gunortasi = 11.902181173026L,
                       .deklinasyon = -23.4498780184052L,
                       .yukseklik = 79.5010507963956L,
                       .azimuth = 352.59288046272L,
                       .ogleyuksekligi = 79.5798780184072L,
                       .durum = Durum::normal,
                       .dogus = 4.69727152572264L,
                       .batis = 19.1070908203295L,
                       .dogusazimuth = 118.638268593926L,
                       .batisazimuth = 241.361731406074L,
                       .hedefaci = 91.2219021276624L};
    // Q within [-1, 1] but |dsin(delta) / dcos(phi)| > 1: the sun rises due south.
    QTest::newRow("67 N in December: sunrise azimuth clamped")
        << at(QDate(2007, 12, 21), QTime(12, 0), 2, 0, 67, 30)
        << gunessonucu{.eqoftime = 0.0171521603072841L,
                       .gunortasi = 11.9828478396927L,
                       .deklinasyon = -23.4498780184052L,
                       .yukseklik = -0.450085090208531L,
                       .azimuth = 180.236040234087L,
                       .ogleyuksekligi = -0.449878018388123L,
                       .durum = Durum::normal,
                       .dogus = 11.2439292868127L,
                       .batis = 12.7217663925727L,
                       .dogusazimuth = 180.0L,
                       .batisazimuth = 180.0L,
                       .hedefaci = 92.0891266319392L};
    // Polar night in the south: the sun's highest point is due north (phi < delta).
    QTest::newRow("70 S in June: dogmaz") << at(QDate(2007, 6, 21), QTime(12, 0), 2, 0, -70, 30)
                                          << gunessonucu{.eqoftime = -0.0249999999999396L,
                                                         .gunortasi = 12.0249999999999L,
                                                         .deklinasyon = 23.4489021732621L,
                                                         .yukseklik = -3.44928792988182L,
                                                         .azimuth = 0.344654727479675L,
                                                         .ogleyuksekligi = -3.44890217324449L,
                                                         .durum = Durum::dogmaz,
                                                         .dogus = 0,
                                                         .batis = 0,
                                                         .dogusazimuth = 0,
                                                         .batisazimuth = 360,
                                                         .hedefaci = 0};
    // Midnight sun in the south: its lowest point is due south; H = -0.25728.
    QTest::newRow("70 S in December: batmaz")
        << at(QDate(2007, 12, 21), QTime(12, 0), 2, 0, -70, 30)
        << gunessonucu{.eqoftime = 0.0171521603072841L,
                       .gunortasi = 11.9828478396927L,
                       .deklinasyon = -23.4498780184052L,
                       .yukseklik = 43.4496283532413L,
                       .azimuth = 359.674875628111L,
                       .ogleyuksekligi = 43.449878018414L,
                       .durum = Durum::batmaz,
                       .dogus = 0,
                       .batis = 24 - 1.0L / 3600,
                       .dogusazimuth = 180,
                       .batisazimuth = 180,
                       .hedefaci = 90 + 0.257282404609261611L / 2};
}

// The bound of 1e-9 is half a million times tighter than kShown, yet still wide enough for
// expected values that were themselves rounded to 15 digits.
void TestSolar::independentValues()
{
    QFETCH(gunesgirdisi, girdi);
    QFETCH(gunessonucu, expected);
    const QString wrong = mismatches(guneskonumu(girdi), expected, kHighPrecision);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestSolar::sunriseHourAngleAndTarget()
{
    // omega and H are not results of their own; they follow from the day
    // length and the target: batis - dogus = 2 omega / 15, target = 90 - 90 H / omega.
    const gunessonucu r = guneskonumu(workedExample());
    // The day lasts 20.533 - 5.517 = 15.016 hours. At 15 degrees an hour that is the whole arc
    // from sunrise to sunset, and half of it is omega, 112.622.
    const long double omega = (r.batis - r.dogus) * 15 / 2;
    // Solves the target formula for H. The result is negative after noon: 14:30 is 1.475 hours
    // past 13.025, and 1.475 * 15 = 22.125.
    const long double H = (90 - r.hedefaci) * omega / 90;
    QVERIFY(std::fabs(omega - 112.622L) < kShown);
    QVERIFY(std::fabs(H - -22.125L) < kShown);
    // The target is linear in the clock time: 0 at sunrise, 180 at sunset.
    gunesgirdisi atSunrise = workedExample();
    // The sunrise is put in directly as decimal hours. Going through at() would need a QTime,
    // whose whole seconds are far too coarse for the 1e-12 checked next.
    atSunrise.saat = r.dogus;
    QVERIFY(std::fabs(guneskonumu(atSunrise).hedefaci) < 1e-12L);
    gunesgirdisi atSunset = workedExample();
    atSunset.saat = r.batis;
    QVERIFY(std::fabs(guneskonumu(atSunset).hedefaci - 180) < 1e-12L);
}

void TestSolar::azimuthAtSunriseAndSunset_data()
{
    QTest::addColumn<long double>("latitude");
    QTest::addColumn<long double>("longitude");
    QTest::addColumn<int>("zone");

    // These places are far enough from the poles to have a sunrise and a sunset on each day of the
    // year, which the test insists on. A row inside a polar circle would fail there.
    QTest::newRow("Ankara") << 39.93L << 32.86L << 2;
    QTest::newRow("Sydney") << -33.87L << 151.21L << 10;
    QTest::newRow("10 N") << 10.0L << 30.0L << 2;
    QTest::newRow("equator") << 0.0L << -74.0L << -5;
}

void TestSolar::azimuthAtSunriseAndSunset()
{
    // The sun's azimuth at the sunrise and sunset clock times is where the
    // sunrise and sunset azimuths put it, on every day of the year, also when
    // it rises and sets on the pole's side of the east-west line. The two come
    // from different formulas and differ by what the sun's 0.833 degrees below
    // the horizon move it along the horizon: well under a degree here.
    QFETCH(long double, latitude);
    QFETCH(long double, longitude);
    QFETCH(int, zone);
    constexpr long double kAlongTheHorizon = 1;
    for (QDate date(2026, 1, 1); date.year() == 2026; date = date.addDays(1)) {
        // The noon clock time only completes the input. The sunrise and sunset values read from
        // this first result do not depend on it, and the loop below overwrites it.
        gunesgirdisi g = at(date, QTime(12, 0), zone, 0, latitude, longitude);
        const gunessonucu day = guneskonumu(g);
        // On a batmaz or dogmaz day the sunrise and sunset fields hold fixed choices, not an
        // actual rising or setting, and comparing azimuths would mean nothing.
        QCOMPARE(day.durum, Durum::normal);
        for (const auto& [time, azimuth] :
             {std::pair{day.dogus, day.dogusazimuth}, std::pair{day.batis, day.batisazimuth}}) {
            // The input itself is changed, not a copy, so the failure message built by describe
            // shows the sunrise or sunset time that was tried.
            g.saat = time;
            const long double seen = guneskonumu(g).azimuth;
            // The remainder brings the difference into -180 to 180, so two directions either side
            // of north count as close: 359.9 against 0.2 gives -0.3 and not 359.7.
            const long double off = std::remainder(seen - azimuth, 360.0L);
            QVERIFY2(std::fabs(off) < kAlongTheHorizon,
                     qPrintable(QStringLiteral("%1: azimuth %2, rise or set azimuth %3")
                                    .arg(describe(g))
                                    .arg(static_cast<double>(seen))
                                    .arg(static_cast<double>(azimuth))));
        }
    }
}

void TestSolar::azimuthOfItsParts_data()
{
    QTest::addColumn<long double>("east");
    QTest::addColumn<long double>("north");
    QTest::addColumn<long double>("latitude");
    QTest::addColumn<long double>("declination");
    QTest::addColumn<long double>("expected");

    // The azimuth runs clockwise from north, with east at 90, south at 180 and west at 270. These
    // rows visit the four quadrants, since a formula built on a plain arc cosine or arc sine could
    // not tell some of them apart.
    QTest::newRow("north-east") << 1.0L << 1.0L << 40.0L << 23.0L << 45.0L;
    QTest::newRow("south-east") << 1.0L << -1.0L << 40.0L << 23.0L << 135.0L;
    QTest::newRow("south-west") << -1.0L << -1.0L << 40.0L << 23.0L << 225.0L;
    QTest::newRow("north-west") << -1.0L << 1.0L << 40.0L << 23.0L << 315.0L;
    QTest::newRow("due west") << -1.0L << 0.0L << 40.0L << 23.0L << 270.0L;
    // A negative zero to the east makes an arc tangent return -180 instead of 180. Both mean due
    // south, and the result has to be 180.
    QTest::newRow("due south, west of it by -0") << -0.0L << -1.0L << 40.0L << 23.0L << 180.0L;
    // Never 360 and never -0 (which would show as -0.000).
    QTest::newRow("due north, -0 east") << -0.0L << 1.0L << 40.0L << 23.0L << 0.0L;
    // The angle is about -5.7e-29 degrees. Adding 360 to bring it into range rounds to exactly 360
    // in a long double, so this row needs 0 as its answer although its input is not zero.
    QTest::newRow("a hair west of north") << -1e-30L << 1.0L << 40.0L << 23.0L << 0.0L;
    // Overhead or underfoot: the direction of noon.
    QTest::newRow("overhead, phi = delta") << 0.0L << 0.0L << 23.0L << 23.0L << 180.0L;
    // With both parts zero an arc tangent would follow the signs of the zeros. Latitude and
    // declination must decide instead: 40 is above 23, so noon is in the south and the result is
    // 180; in the next row -40 is below 23, so it is 0.
    QTest::newRow("underfoot, phi > delta") << 0.0L << -0.0L << 40.0L << 23.0L << 180.0L;
    QTest::newRow("underfoot, phi < delta") << -0.0L << 0.0L << -40.0L << 23.0L << 0.0L;
}

void TestSolar::azimuthOfItsParts()
{
    QFETCH(long double, east);
    QFETCH(long double, north);
    QFETCH(long double, latitude);
    QFETCH(long double, declination);
    QFETCH(long double, expected);
    const long double azimuth = solarrules::azimuthOf(east, north, latitude, declination);
    // The bound is scaled by 360 because the spacing of long doubles grows with the value. The
    // sign bit is tested separately, since -0 compares equal to 0 and would pass the first
    // condition.
    QVERIFY2(std::fabs(azimuth - expected) < kTwoUlps * 360 && !std::signbit(azimuth),
             qPrintable(QString::number(static_cast<double>(azimuth), 'g', 20)));
    QVERIFY(azimuth < 360);
}

void TestSolar::azimuthTexts_data()
{
    QTest::addColumn<long double>("azimuth");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // A value can be below 360 and still round up to it: 359.9996 with three decimals would read
    // 360.000, so the text has to turn over to 0.000. At 359.9994 the rounding goes down and
    // nothing is replaced.
    QTest::newRow("rounds to 360") << 359.9996L << QLocale::c() << "0.000";
    QTest::newRow("rounds to 360, comma") << 359.99999L << turkish << "0,000";
    QTest::newRow("just below") << 359.9994L << QLocale::c() << "359.999";
    QTest::newRow("due north") << 0.0L << QLocale::c() << "0.000";
    QTest::newRow("west") << 270.0004L << turkish << "270,000";
}

void TestSolar::azimuthTexts()
{
    // Only the sun's azimuth: a batmaz day's sunset azimuth of 360 stays 360.000.
    QFETCH(long double, azimuth);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    gunessonucu r;
    r.azimuth = azimuth;
    r.batisazimuth = 360;
    const ResultTexts texts = resultTexts(r, locale);
    QCOMPARE(texts.azimuthaciedit, text);
    QCOMPARE(texts.batisazimuthedit, locale.decimalPoint() == QLatin1String(",")
                                         ? QStringLiteral("360,000")
                                         : QStringLiteral("360.000"));
}

void TestSolar::dayOfNoLength_data()
{
    QTest::addColumn<long double>("hourAngle");
    QTest::addColumn<long double>("expected");

    // The hour angle is positive before noon and negative after it. With no day to spread the
    // scale over, only its sign counts: 10 gives 0, -0.5 gives 180, and 0 gives the middle.
    QTest::newRow("before noon: sunrise side") << 10.0L << 0.0L;
    QTest::newRow("after noon: sunset side") << -0.5L << 180.0L;
    QTest::newRow("at noon") << 0.0L << 90.0L;
}

void TestSolar::dayOfNoLength()
{
    // Q exactly 1 gives omega = 0 and batis = dogus; 90 - 12 H / 0 has no value.
    QFETCH(long double, hourAngle);
    QFETCH(long double, expected);
    // Exact equality works because these are fixed answers and no division by omega may take part
    // in them.
    QVERIFY(solarrules::targetAngle(hourAngle, 0) == expected);
}

void TestSolar::atAPoleTheStatusFollowsTheSunsSide_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("latitude");
    QTest::addColumn<Durum>("durum");
    const QDate june(2007, 6, 21);
    const QDate december(2007, 12, 21);
    // At a pole the sun's altitude stays close to the declination's size all day, about 23.4
    // degrees above the horizon in that pole's summer and as far below it in its winter. The
    // status can therefore not depend on the hour.
    QTest::newRow("North Pole, June") << june << 90 << Durum::batmaz;
    QTest::newRow("North Pole, December") << december << 90 << Durum::dogmaz;
    QTest::newRow("South Pole, June") << june << -90 << Durum::dogmaz;
    QTest::newRow("South Pole, December") << december << -90 << Durum::batmaz;
}

void TestSolar::atAPoleTheStatusFollowsTheSunsSide()
{
    QFETCH(QDate, date);
    QFETCH(int, latitude);
    QFETCH(Durum, durum);
    for (int hour : {0, 6, 12, 18}) {
        const gunesgirdisi girdi = at(date, QTime(hour, 0), 2, 0, latitude, 30);
        // Both forms are held to the expected status here. The comparison of the two with each
        // other would not notice if they shared the same mistake.
        for (const gunessonucu& r : {guneskonumu(girdi), guneskonumuReference(girdi)}) {
            QCOMPARE(r.durum, durum);
            // The status and the altitude tell the same story.
            QCOMPARE(r.yukseklik > 0, durum == Durum::batmaz);
        }
    }
}

void TestSolar::everyResultIsFinite()
{
    // Latitudes and longitudes of every kind an operator can type, the poles
    // and the polar circles, on every fifth day and around the clock.
    const long double latitudes[] = {-1e30L, -1000, -90.833L, -90,     -89.999L, -75,
                                     -66.8L, -45,   -23.45L,  -0.001L, 0,        10,
                                     23.44L, 40,    66.56L,   67.2L,   70,       89.99L,
                                     90,     90.5L, 180,      1000,    1e30L,    1e4000L};
    // The outermost longitudes are close to the largest 80-bit long double, about 1.19e4932.
    // Multiplying one by 15 would already overflow to infinity, so the order of operations in the
    // calculation matters for these rows.
    const long double longitudes[] = {-1e4931L, -1e30L, -720, -180,  -29.5L, 0,
                                      30,       179.9L, 180,  1e25L, 1e4931L};
    const long double times[] = {0, 3.25L, 6, 9.5L, 12, 13.025L, 15, 18.75L, 21, 23.9997L};
    const int zones[] = {-12, -5, 0, 2, 11};
    int row = 0;
    for (QDate date(2007, 1, 1); date.year() == 2007; date = date.addDays(5))
        for (long double latitude : latitudes)
            for (long double longitude : longitudes)
                for (long double time : times) {
                    gunesgirdisi g;
                    g.tarih = date;
                    g.saat = time;
                    // Zone and daylight saving turn with the row counter instead of adding two
                    // more loops, which would mean 15 times the work. As 5 and 3 share no factor,
                    // any 15 rows in sequence contain each pairing once.
                    g.saatdilimi = zones[row % 5];
                    g.gunisigi = row % 3;
                    g.enlem = latitude;
                    g.boylam = longitude;
                    ++row;
                    // The lists of both forms are joined, so a field named twice was not finite in
                    // either of them.
                    const QString bad =
                        nonFiniteFields(guneskonumu(g)) + nonFiniteFields(guneskonumuReference(g));
                    QVERIFY2(bad.isEmpty(), qPrintable(describe(g) + bad));
                }
}

// Compares the two forms by their displayed texts over a year, the latitudes from pole to pole,
// five longitudes and the hours of a day. Differences in the last bits are accepted as long as
// they do not change a rounded digit.
void TestSolar::agreesWithTheStepByStepForm()
{
    int row = 0;
    for (QDate date(2008, 1, 1); date.year() == 2008; date = date.addDays(7))
        for (int latitude = -90; latitude <= 90; latitude += 5)
            for (long double longitude : {-179.5L, -74.0L, 0.0L, 28.97L, 151.2L})
                for (int minute = 0; minute < 24 * 60; minute += 97) {
                    gunesgirdisi g;
                    g.tarih = date;
                    g.saat = minute / 60.0L;
                    // Runs through the 24 zones from -12 to 11.
                    g.saatdilimi = row % 24 - 12;
                    g.gunisigi = row % 3;
                    // Shifts the five degree grid by 0 to 2.22 degrees, so latitudes off the round
                    // values are met too. From 90 the shift leads beyond the pole, up to 92.22,
                    // and the two forms must agree there as well.
                    g.enlem = latitude + 0.37L * (row % 7);
                    g.boylam = longitude;
                    ++row;
                    const QStringList fast = shown(guneskonumu(g));
                    const QStringList plain = shown(guneskonumuReference(g));
                    QVERIFY2(fast == plain,
                             qPrintable(describe(g) + QLatin1Char(' ') + fast.join(u' ') +
                                        QStringLiteral(" vs ") + plain.join(u' ')));
                }
}

void TestSolar::resultTextsOfTheWorkedExample_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("expected");

    // Clock texts drop the seconds instead of rounding: a sunset at 20.5331 hours is 20:31:59 and
    // reads 08:31 PM, and noon at 13.025 reads 01:01 PM.
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // In field order: azimuth, altitude, declination, sunrise, sunset,
    // equation of time, sunrise and sunset azimuths, solar noon, target.
    QTest::newRow("point") << point
                           << QStringList{"235.055", "65.069", "23.449",  "05:31 AM", "08:31 PM",
                                          "-0.025",  "58.704", "301.296", "01:01 PM", "107.681"};
    // Only the decimal separator follows the locale. The clock times keep AM and PM and are the
    // same as in the row above.
    QTest::newRow("turkish comma")
        << turkish << QStringList{"235,055", "65,069", "23,449",  "05:31 AM", "08:31 PM",
                                  "-0,025",  "58,704", "301,296", "01:01 PM", "107,681"};
}

void TestSolar::resultTextsOfTheWorkedExample()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, expected);
    const ResultTexts t = resultTexts(guneskonumu(workedExample()), locale);
    // Listed in the order of the expected rows, so two texts that were swapped while filling
    // ResultTexts show up as a mismatch at their own positions.
    const QStringList actual{
        t.azimuthaciedit, t.Altitudeaciedit,  t.deklinasyonaciedit, t.dogusedit,     t.batisedit,
        t.eqoftimeedit,   t.dogusazimuthedit, t.batisazimuthedit,   t.gunortasiedit, t.saataciedit};
    QCOMPARE(actual, expected);
}

void TestSolar::resultTextsWithoutSunriseOrSunset_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("expected");

    // Sunrise, sunset, their azimuths and the target. Polar night: no
    // daylight at all; midnight sun: daylight from 12:00 AM to 11:59 PM.
    QTest::newRow("70 N in December: dogmaz")
        << QDate(2007, 12, 21)
        << QStringList{"12:00 AM", "12:00 AM", "180.000", "180.000", "0.000"};
    // The sunset of 23:59:59 loses its seconds and reads 11:59 PM. The target is a hair above
    // 89.8125, because the equation of time is slightly smaller in size than 0.025, and so rounds
    // up to 89.813.
    QTest::newRow("70 N in June: batmaz")
        << QDate(2007, 6, 21) << QStringList{"12:00 AM", "11:59 PM", "0.000", "360.000", "89.813"};
}

void TestSolar::resultTextsWithoutSunriseOrSunset()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, expected);
    const ResultTexts t =
        resultTexts(guneskonumu(at(date, QTime(12, 0), 2, 0, 70, 30)), QLocale::c());
    const QStringList actual{t.dogusedit, t.batisedit, t.dogusazimuthedit, t.batisazimuthedit,
                             t.saataciedit};
    QCOMPARE(actual, expected);
}

void TestSolar::sinCosAgreesWithSincosl_data()
{
    QTest::addColumn<long double>("from");
    QTest::addColumn<long double>("to");
    QTest::addColumn<long double>("tolerance");

    // The bounds reach just past pi/2 = 1.5708, so the whole range from -90 to 90 degrees is
    // covered. The hour angle row in the same way goes past a full turn of 6.283.
    QTest::newRow("latitudes and declinations") << -1.6L << 1.6L << kTwoUlps;
    QTest::newRow("hour angles") << -7.0L << 7.0L << kTwoUlps;
    // The lower bound takes in 1 January, whose B of -79.121 degrees is -1.381 radians.
    QTest::newRow("day angles") << -1.4L << 11.5L << kTwoUlps;
    // One million stays below 2^20 = 1048576, so this row still exercises the reduction at its far
    // end. The row after it starts above that limit and allows no difference at all.
    QTest::newRow("far out") << -1e6L << 1e6L << kTwoUlps;
    // Beyond 2^20 radians sincosl itself is used.
    QTest::newRow("beyond the reduced range") << 1.1e6L << 1e30L << 0.0L;
}

void TestSolar::sinCosAgreesWithSincosl()
{
    QFETCH(long double, from);
    QFETCH(long double, to);
    QFETCH(long double, tolerance);
    constexpr int steps = 200000;
    for (int i = 0; i <= steps; ++i) {
        // Every 4th point sits right on a multiple of pi/2, where the
        // reduction matters most.
        long double x = from + (to - from) * i / steps;
        // Moves the point to the nearest multiple of pi/2. There the sine or the cosine is almost
        // 0, so an error in the reduced angle shows up in it nearly undiminished.
        if (i % 4 == 0)
            x = std::nearbyint(x / (solarrules::kPi / 2)) * (solarrules::kPi / 2);
        long double s = 0;
        long double c = 0;
        // The GNU function sincosl serves as the yardstick and is declared in <math.h>, which is
        // why that header is included next to <cmath>.
        sincosl(x, &s, &c);
        const SinCos f = sinCos(x);
        // The bound is on the absolute difference, so a value near 0 is not asked for more digits
        // than one near 1. With a tolerance of 0 the <= still accepts equal values, and a NaN
        // fails.
        QVERIFY2(std::fabs(f.sin - s) <= tolerance && std::fabs(f.cos - c) <= tolerance,
                 qPrintable(QString::number(static_cast<double>(x), 'g', 17)));
    }
}

QTEST_MAIN(TestSolar)
#include "tst_solar.moc"
