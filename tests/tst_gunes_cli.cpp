/*
 * Pins down the command line tool's behaviour to the letter: printed names, rounding, separators,
 * error texts and exit status. The tests call runGunesCli inside this process with string streams
 * and compare what it wrote; the last one starts the built program to check the same through a
 * real process. Most argument lists are made from one worked example by replacing, removing or
 * adding an option, so its values recur in the expected results. Accepted arguments give status 0,
 * refused ones give 2 with one error and no output.
 */
#include "solar/gunescli.h"

#include <QProcess>
#include <QTest>

namespace {

struct Run
{
    // Starts at a value that is neither of the two statuses expected here, 0 and 2.
    int status = -1;
    QString out;
    QString err;
};

Run run(const QStringList& args)
{
    // Declared before the streams, which hold pointers to its strings and so must go away first.
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = runGunesCli(args, out, err);
    return result;
}

QStringList split(const QString& text)
{
    // Skipping empty parts keeps the final newline from adding an entry. Blank lines in the output
    // go unnoticed by the comparisons as a consequence.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// The worked example: 21 June 2007, 14:30, zone +2, daylight saving 1, 40 N 30 E.
const QStringList kWorkedExample{"--date", "2007-06-21", "--time", "14:30:00", "--zone", "+02",
                                 "--dst",  "1",          "--lat",  "40",       "--lon",  "30"};

// The order is checked as well, and reportsPolarNight picks lines by their index here. The values
// support each other: the noon altitude is 90 - 40 + 23.449 = 73.449, 01:01 PM lies midway between
// 05:31 AM and 08:31 PM, and the rising and setting azimuths add up to 360.
const QStringList kWorkedExampleLines{"durum normal",
                                      "azimuthaciedit 235.055",
                                      "Altitudeaciedit 65.069",
                                      "deklinasyonaciedit 23.449",
                                      "dogusedit 05:31 AM",
                                      "batisedit 08:31 PM",
                                      "eqoftimeedit -0.025",
                                      "dogusazimuthedit 58.704",
                                      "batisazimuthedit 301.296",
                                      "gunortasiedit 01:01 PM",
                                      "saataciedit 107.681",
                                      "ogleyuksekligi 73.449"};

// The same place and day as a table, without the clock time.
QStringList tableOfTheDay(const QStringList& extra)
{
    return QStringList{"--csv", "--date", "2007-06-21", "--zone", "2", "--dst",
                       "1",     "--lat",  "40",         "--lon",  "30"} +
           extra;
}

} // namespace

class TestGunesCli : public QObject
{
    Q_OBJECT

private slots:
    void printsTheWorkedExample();
    void readsAndPrintsTheLocalesSeparator();
    void reportsPolarNight();
    void printsATable_data();
    void printsATable();
    void quotesNothingItDoesNotHaveTo();
    void azimuthOnThePolesSide_data();
    void azimuthOnThePolesSide();
    void zonesWithMinutes_data();
    void zonesWithMinutes();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void takesEveryPlaceOnTheGlobe_data();
    void takesEveryPlaceOnTheGlobe();
    void helpDocumentsEveryOption();
    void theBuiltToolRuns();
};

void TestGunesCli::printsTheWorkedExample()
{
    const Run r = run(kWorkedExample);
    QCOMPARE(r.status, 0);
    QCOMPARE(split(r.out), kWorkedExampleLines);
    QVERIFY(r.err.isEmpty());
}

void TestGunesCli::readsAndPrintsTheLocalesSeparator()
{
    QStringList args = kWorkedExample;
    // A decimal comma, which is valid input only under a locale that uses it.
    args[args.indexOf("--lat") + 1] = "40,0";
    const Run turkish = run(args + QStringList{"--locale", "tr_TR"});
    QCOMPARE(turkish.status, 0);
    QStringList expected = kWorkedExampleLines;
    for (QString& line : expected)
        if (!line.endsWith(u'M'))
            line.replace(u'.', u',');
    QCOMPARE(split(turkish.out), expected);

    // Without --locale the point is the separator, and a comma is refused.
    const Run point = run(args);
    QCOMPARE(point.status, 2);
    // The same argument that passed above fails here, so --locale governs how numbers are read and
    // not just how they are printed.
    QCOMPARE(point.err.trimmed(),
             QStringLiteral("zenitra-gunes: --lat: '40,0' is not a valid floating point value "
                            "(see --help)"));
}

// At 70 N in late December the declination is about -23.4, so even at noon the sun is at 90 - 70 -
// 23.4, some 3.4 degrees below the horizon. Rising and setting then have no time and print as
// 12:00 AM, which only the durum line tells apart from a real midnight.
void TestGunesCli::reportsPolarNight()
{
    QStringList args = kWorkedExample;
    args[args.indexOf("--date") + 1] = "2007-12-21";
    args[args.indexOf("--lat") + 1] = "70";
    const QStringList lines = split(run(args).out);
    // value() gives an empty string past the end of the list, so output that is too short fails
    // the comparison instead of reading out of range.
    QCOMPARE(lines.value(0), QStringLiteral("durum dogmaz"));
    QCOMPARE(lines.value(4), QStringLiteral("dogusedit 12:00 AM"));
    QCOMPARE(lines.value(5), QStringLiteral("batisedit 12:00 AM"));
    QCOMPARE(lines.value(10), QStringLiteral("saataciedit 0.000"));
}

void TestGunesCli::printsATable_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QString>("rowAt1430");

    // The end is included: 14:00 to 15:00 in steps of 15 gives five rows. The 14:30 row must carry
    // the same values as the worked example, since place, day and time are the same.
    QTest::newRow("point") << QStringList{"--from", "14:00", "--to", "15:00", "--step", "15"} << ","
                           << QStringList{"14:00", "14:15", "14:30", "14:45", "15:00"}
                           << "14:30,normal,235.055,65.069,23.449,05:31 AM,08:31 PM,-0.025,"
                              "58.704,301.296,01:01 PM,107.681,73.449";
    // The comma is the decimal separator there, so the columns take a semicolon.
    QTest::newRow("turkish")
        << QStringList{"--from", "14:30", "--to", "14:59", "--step", "30", "--locale", "tr_TR"}
        << ";" << QStringList{"14:30"}
        << "14:30;normal;235,055;65,069;23,449;05:31 AM;08:31 PM;-0,025;58,704;301,296;"
           "01:01 PM;107,681;73,449";
}

void TestGunesCli::printsATable()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, separator);
    QFETCH(QStringList, times);
    QFETCH(QString, rowAt1430);
    const Run r = run(tableOfTheDay(extra));
    QCOMPARE(r.status, 0);
    const QStringList lines = split(r.out);
    // The header has the names of the single-time output in the same order, with saat in front.
    QCOMPARE(lines.value(0), QStringList({"saat", "durum", "azimuthaciedit", "Altitudeaciedit",
                                          "deklinasyonaciedit", "dogusedit", "batisedit",
                                          "eqoftimeedit", "dogusazimuthedit", "batisazimuthedit",
                                          "gunortasiedit", "saataciedit", "ogleyuksekligi"})
                                 .join(separator));
    // One line more than there are times, for the header.
    QCOMPARE(lines.size(), times.size() + 1);
    for (int i = 0; i < times.size(); ++i) {
        QCOMPARE(lines[i + 1].section(separator, 0, 0), times[i]);
        // Thirteen columns need twelve separators. Decimal commas in the Turkish table do not
        // disturb the count, as the separator there is a semicolon.
        QCOMPARE(lines[i + 1].count(separator), 12);
    }
    QVERIFY(lines.contains(rowAt1430));
}

// Covers the day's changing values, so a field that needed quoting at some minute would show up.
void TestGunesCli::quotesNothingItDoesNotHaveTo()
{
    // A whole day every minute: no field ever holds a separator or a quote.
    const Run r = run(tableOfTheDay({"--from", "00:00", "--to", "23:59", "--step", "1"}));
    QCOMPARE(r.status, 0);
    // One row for each of the 1440 minutes from 00:00 to 23:59, plus the header.
    QCOMPARE(split(r.out).size(), 24 * 60 + 1);
    QVERIFY(!r.out.contains(u'"'));
}

// An azimuth formula that yields only angles on the equator's side goes wrong when the sun stands
// on the pole's side of the east-west line. These rows take such moments in both hemispheres.
void TestGunesCli::azimuthOnThePolesSide_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // lines the output holds

    const QStringList ankara{"--date", "2026-06-21", "--zone", "+02",   "--dst",
                             "1",      "--lat",      "39.93",  "--lon", "32.86"};
    // North of the east-west line after sunrise and before sunset, near the
    // sunrise and sunset azimuths of 58.739 and 301.261.
    QTest::newRow("Ankara, 05:40")
        << ankara + QStringList{"--time", "05:40"} << QStringList{"azimuthaciedit 61.130"};
    // 860 minutes are 14 hours 20 minutes, so the second row lands exactly on 20:00. The morning
    // azimuth is below 90 and the evening one above 270, both north of the east-west line.
    QTest::newRow("Ankara, a table")
        << ankara + QStringList{"--csv", "--from", "05:40", "--to", "20:00", "--step", "860"}
        << QStringList{"05:40,normal,61.130,2.504,23.449,05:19 AM,08:20 PM,-0.025,58.739,301.261,"
                       "12:50 PM,4.037,73.519",
                       "20:00,normal,298.851,2.524,23.449,05:19 AM,08:20 PM,-0.025,58.739,"
                       "301.261,12:50 PM,175.939,73.519"};
    // North of the zenith in the south, in [0, 360).
    QTest::newRow("Sydney, December noon")
        << QStringList{"--date", "2026-12-21", "--time", "12:00",  "--zone", "+10",
                       "--dst",  "0",          "--lat",  "-33.87", "--lon",  "151.21"}
        << QStringList{"azimuthaciedit 352.593"};
}

void TestGunesCli::azimuthOnThePolesSide()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    const Run r = run(args);
    QCOMPARE(r.status, 0);
    const QStringList out = split(r.out);
    // Only the listed lines are looked for; on a failure the whole output is shown.
    for (const QString& line : lines)
        QVERIFY2(out.contains(line), qPrintable(r.out));
}

// Both clocks in a row name the same instant: 12:30 at +05:30 and 12:00 at +5 are both 07:00 UTC.
void TestGunesCli::zonesWithMinutes_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("wholeZone"); // a whole-hour zone whose clock reads `wholeTime`
    QTest::addColumn<QString>("wholeTime"); // at the same instant

    QTest::newRow("+05:30") << "+05:30"
                            << "12:30"
                            << "+5"
                            << "12:00";
    QTest::newRow("+05:45") << "+05:45"
                            << "12:45"
                            << "+5"
                            << "12:00";
    // The sign covers the minutes too: 11:30 at -03:30 is 15:00 UTC, as is 12:00 at -3. Adding the
    // minutes as positive would make the offset -02:30 and the instant 14:00 UTC.
    QTest::newRow("-03:30") << "-03:30"
                            << "11:30"
                            << "-3"
                            << "12:00";
    QTest::newRow("-09:30") << "-09:30"
                            << "11:30"
                            << "-9"
                            << "12:00";
}

// At the same instant and place the sun stands where it stands, whichever
// zone's clock reads the time: only the clock times shift, by the minutes.
void TestGunesCli::zonesWithMinutes()
{
    QFETCH(QString, zone);
    QFETCH(QString, time);
    QFETCH(QString, wholeZone);
    QFETCH(QString, wholeTime);
    // Runs one zone and time for a fixed day and place, and returns the exit status with the lines
    // that describe where the sun stands.
    auto sun = [](const QString& z, const QString& t) {
        const Run r = run({"--date", "2027-03-21", "--time", t, "--zone", z, "--dst", "0", "--lat",
                           "27.7", "--lon", "85.3"});
        QStringList lines = split(r.out);
        // Keeps altitude, azimuth, hour angle and declination. Rising, setting and noon are clock
        // times and differ between the two zones by the minutes, so they must not be compared.
        lines.removeIf([](const QString& line) {
            return !line.startsWith(u"Altitudeaciedit") && !line.startsWith(u"azimuthaciedit") &&
                   !line.startsWith(u"saataciedit") && !line.startsWith(u"deklinasyonaciedit");
        });
        return std::pair(r.status, lines);
    };
    const auto withMinutes = sun(zone, time);
    QCOMPARE(withMinutes.first, 0);
    // Without this check two empty lists would compare equal, for example after the output names
    // had changed.
    QCOMPARE(withMinutes.second.size(), 4);
    QCOMPARE(withMinutes, sun(wholeZone, wholeTime));
}

// One fault to a row, in most cases made from a valid argument list, so the error can be traced to
// the thing that was changed. Where a row has more than one fault, it also fixes which of them is
// reported.
void TestGunesCli::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    // Puts another value in place of an option's value in the worked example.
    auto with = [](const char* name, const char* value) {
        QStringList args = kWorkedExample;
        args[args.indexOf(QLatin1String(name)) + 1] = QLatin1String(value);
        return args;
    };
    auto without = [](const char* name) {
        QStringList args = kWorkedExample;
        // Removes two entries, the name and the value after it.
        args.remove(args.indexOf(QLatin1String(name)), 2);
        return args;
    };
    // With everything missing, only the first required option is reported.
    QTest::newRow("nothing") << QStringList{} << "--date is missing";
    for (const char* name : {"--date", "--time", "--zone", "--dst", "--lat", "--lon"})
        QTest::addRow("no %s", name) << without(name) << QStringLiteral("%1 is missing").arg(name);
    // Well formed, but February has no 30th: the date must exist and not only match the pattern.
    QTest::newRow("no such day") << with("--date", "2007-02-30")
                                 << "--date: '2007-02-30' is not a date YYYY-MM-DD";
    QTest::newRow("date order") << with("--date", "21.06.2007")
                                << "--date: '21.06.2007' is not a date YYYY-MM-DD";
    QTest::newRow("hour 24") << with("--time", "24:00")
                             << "--time: '24:00' is not a time HH:MM[:SS]";
    QTest::newRow("one-digit hour")
        << with("--time", "9:30") << "--time: '9:30' is not a time HH:MM[:SS]";
    const char* const offsets =
        "an offset from -12:00 to +14:00 in whole, half or three-quarter hours";
    // Half an hour past the upper end of +14:00, although the hour alone would be in range.
    QTest::newRow("zone +14:30") << with("--zone", "+14:30")
                                 << QStringLiteral("--zone: '+14:30' is not %1").arg(offsets);
    QTest::newRow("zone -13") << with("--zone", "-13")
                              << QStringLiteral("--zone: '-13' is not %1").arg(offsets);
    // Within the range, but of the minutes only 00, 30 and 45 are taken.
    QTest::newRow("zone a quarter past")
        << with("--zone", "+05:15") << QStringLiteral("--zone: '+05:15' is not %1").arg(offsets);
    QTest::newRow("zone with a name")
        << with("--zone", "-08  (PST)")
        << QStringLiteral("--zone: '-08  (PST)' is not %1").arg(offsets);
    QTest::newRow("dst 3") << with("--dst", "3") << "--dst: '3' is not 0, 1 or 2";
    QTest::newRow("latitude abc") << with("--lat", "abc")
                                  << "--lat: 'abc' is not a valid floating point value";
    // A lone minus has to reach --lon as its value and be refused as a number, not be taken for an
    // option.
    QTest::newRow("lone minus") << with("--lon", "-")
                                << "--lon: '-' is not a valid floating point value";
    QTest::newRow("latitude 95") << with("--lat", "95")
                                 << "--lat: '95' is not a latitude from -90 to 90";
    // Too large for a double, whose limit is about 1.8e308. It is to be reported as out of range
    // and not as malformed.
    QTest::newRow("latitude 1e400")
        << with("--lat", "1e400") << "--lat: '1e400' is not a latitude from -90 to 90";
    // The ends themselves are valid, as takesEveryPlaceOnTheGlobe shows for -90; this is the
    // nearest step beyond.
    QTest::newRow("latitude just past the south pole")
        << with("--lat", "-90.0001") << "--lat: '-90.0001' is not a latitude from -90 to 90";
    QTest::newRow("longitude 180.5")
        << with("--lon", "180.5") << "--lon: '180.5' is not a longitude from -180 to 180";
    QTest::newRow("longitude -1e300")
        << with("--lon", "-1e300") << "--lon: '-1e300' is not a longitude from -180 to 180";
    // Every option once: the parser would keep the last value of a repeat.
    for (const char* name : {"--date", "--time", "--zone", "--dst", "--lat", "--lon"}) {
        QStringList twice = kWorkedExample;
        // Repeats the option with the value it already has, so even a harmless repeat is refused.
        twice << QLatin1String(name) << twice[twice.indexOf(QLatin1String(name)) + 1];
        QTest::addRow("%s twice", name) << twice << QStringLiteral("%1 given twice").arg(name);
    }
    // --date and --date= must count as one option. The other required options are missing here
    // too, which shows that repeats are reported before omissions.
    QTest::newRow("the second in the = form")
        << QStringList{"--date", "2007-06-21", "--date=2008-01-01"} << "--date given twice";
    QTest::newRow("--locale twice")
        << kWorkedExample + QStringList{"--locale", "tr_TR", "--locale", "de_DE"}
        << "--locale given twice";
    // tableOfTheDay already contains --csv, so the one in the list is the second.
    QTest::newRow("--csv twice") << tableOfTheDay({"--from", "05:00", "--to", "06:00", "--step",
                                                   "5", "--csv"})
                                 << "--csv given twice";
    // The repeated value is 06:00 for --step as well, which is no number of minutes. The expected
    // error is still the repeat, so repeats are looked for before values are checked.
    for (const char* name : {"--from", "--to", "--step"})
        QTest::addRow("%s twice", name)
            << tableOfTheDay({"--from", "05:00", "--to", "06:00", "--step", "5", name, "06:00"})
            << QStringLiteral("%1 given twice").arg(name);
    // The parser gives the name without its dashes, and the stray 4 after it is not reported.
    QTest::newRow("unknown option")
        << kWorkedExample + QStringList{"--latitude", "4"} << "Unknown option 'latitude'";
    QTest::newRow("missing value") << QStringList{"--date"} << "Missing value after '--date'";
    QTest::newRow("stray argument")
        << kWorkedExample + QStringList{"40"} << "unexpected argument '40'";
    QTest::newRow("unknown locale") << kWorkedExample + QStringList{"--locale", "xx_YY"}
                                    << "--locale: 'xx_YY' is not a known locale";
    QTest::newRow("table options without --csv")
        << kWorkedExample + QStringList{"--step", "5"} << "--step is not used without --csv";
    // The worked example has --time and no --from, --to or --step. The conflict is reported ahead
    // of the missing options, together with what to use instead.
    QTest::newRow("clock time with --csv")
        << kWorkedExample + QStringList{"--csv"}
        << "--time is not used with --csv (use --from, --to and --step)";
    QTest::newRow("table without --step")
        << tableOfTheDay({"--from", "05:00", "--to", "06:00"}) << "--step is missing";
    // A step of 0 would stay at the first time for good; the upper limit of 1440 minutes is one
    // day.
    QTest::newRow("step 0") << tableOfTheDay({"--from", "05:00", "--to", "06:00", "--step", "0"})
                            << "--step: '0' is not a whole number of minutes from 1 to 1440";
    // --time accepts seconds, but the table's times go by whole minutes.
    QTest::newRow("seconds in --from")
        << tableOfTheDay({"--from", "05:00:30", "--to", "06:00", "--step", "5"})
        << "--from: '05:00:30' is not a time HH:MM";
    // The text says "at or after", so equal times are allowed and only an earlier end is refused.
    QTest::newRow("backwards") << tableOfTheDay({"--from", "07:00", "--to", "06:00", "--step", "5"})
                               << "--to: '06:00' is not at or after --from";
}

void TestGunesCli::refusesBadArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const Run r = run(args);
    QCOMPARE(r.status, 2);
    // Nothing may be printed before the arguments are accepted, so a caller cannot mistake part of
    // a result for a whole one.
    QVERIFY(r.out.isEmpty());
    // Compares everything written to the error stream, so a second message or an added usage text
    // would fail as well.
    QCOMPARE(r.err, QStringLiteral("zenitra-gunes: %1 (see --help)\n").arg(error));
}

// The ends of both ranges, which must be accepted. On the worked example's June day the sun stays
// up at the north pole and down at the south pole, since its altitude there is close to the
// declination of 23.449, positive in the north and negative in the south.
void TestGunesCli::takesEveryPlaceOnTheGlobe_data()
{
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("durum");

    QTest::newRow("north pole") << "90"
                                << "30"
                                << "durum batmaz";
    QTest::newRow("south pole") << "-90"
                                << "30"
                                << "durum dogmaz";
    QTest::newRow("date line, east") << "40"
                                     << "180"
                                     << "durum normal";
    QTest::newRow("date line, west") << "40"
                                     << "-180"
                                     << "durum normal";
}

void TestGunesCli::takesEveryPlaceOnTheGlobe()
{
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, durum);
    QStringList args = kWorkedExample;
    args[args.indexOf("--lat") + 1] = latitude;
    args[args.indexOf("--lon") + 1] = longitude;
    const Run r = run(args);
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.isEmpty());
    QCOMPARE(split(r.out).value(0), durum);
}

void TestGunesCli::helpDocumentsEveryOption()
{
    const Run r = run({"--help"});
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.isEmpty());
    // Options and output names both belong here: a new one needs its word in the help text and in
    // this list. "semicolon" and "Exit status" stand for the notes on the table's separator and on
    // the return values.
    for (const char* word : {"--date",
                             "--time",
                             "--zone",
                             "--dst",
                             "--lat",
                             "--lon",
                             "--locale",
                             "--csv",
                             "--from",
                             "--to",
                             "--step",
                             "durum",
                             "azimuthaciedit",
                             "Altitudeaciedit",
                             "deklinasyonaciedit",
                             "dogusedit",
                             "batisedit",
                             "eqoftimeedit",
                             "dogusazimuthedit",
                             "batisazimuthedit",
                             "gunortasiedit",
                             "saataciedit",
                             "ogleyuksekligi",
                             "semicolon",
                             "Exit status"})
        QVERIFY2(r.out.contains(QLatin1String(word)), word);
    // The short form must give the very same text.
    QCOMPARE(run({"-h"}).out, r.out);
}

void TestGunesCli::theBuiltToolRuns()
{
    const QString program = qEnvironmentVariable("ZENITRA_BUILD_DIR") + "/solar/zenitra-gunes";
    QProcess tool;
    tool.start(program, kWorkedExample);
    // False if the program could not be started or ran longer than 10 seconds. The path is shown
    // because a wrong build directory ends here too.
    QVERIFY2(tool.waitForFinished(10000), qPrintable(program));
    // A sanitizer's report on the way out (a leak) changes how the tool ends,
    // and the report is in what it wrote.
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
             tool.readAllStandardError().constData());
    QCOMPARE(split(QString::fromUtf8(tool.readAllStandardOutput())), kWorkedExampleLines);

    // The other required options are missing as well, but the error is about the date that was
    // given. The same QProcess can be started again because its first run has finished.
    tool.start(program, {"--date", "yesterday"});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()),
             QStringLiteral("zenitra-gunes: --date: 'yesterday' is not a date YYYY-MM-DD "
                            "(see --help)\n"));
    // An exit code means something only after a normal end, so a crash has to be ruled out beside
    // it.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardOutput().isEmpty());
}

QTEST_MAIN(TestGunesCli)
#include "tst_gunes_cli.moc"
