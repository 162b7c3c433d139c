/*
 * Runs the sun calculation from command line arguments and prints either one result, a line per
 * field, or a CSV table over a range of clock times. The arguments are first parsed and checked
 * for repeats, then converted into a request, and only then is anything calculated. The checks
 * along the way report a bad argument by throwing a UsageError, which the entry function turns
 * into one line on the error stream and status 2. Both output forms take field names and texts
 * from namedResultTexts, so they agree on names and order.
 */
#include "solar/gunescli.h"

#include "solar/guneskonumu.h"
#include "solar/placearguments.h"
#include "solar/resulttexts.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/zoneoffset.h"

#include <QCommandLineParser>
#include <QDate>
#include <QRegularExpression>

#include <optional>

namespace {

// Printed as it stands. The option names, ranges and exit statuses are repeated here by hand, so a
// change to the parsing or its limits has to be made here too.
const char kHelp[] = R"(Usage: zenitra-gunes --date YYYY-MM-DD --time HH:MM[:SS] --zone Z --dst D
                     --lat LATITUDE --lon LONGITUDE [--locale NAME]
       zenitra-gunes --csv --date YYYY-MM-DD --from HH:MM --to HH:MM --step MINUTES
                     --zone Z --dst D --lat LATITUDE --lon LONGITUDE [--locale NAME]

Computes the sun's position the way the Zenitra program does and prints each
result as its main window shows it.

Options:
  --date YYYY-MM-DD   calendar date
  --time HH:MM[:SS]   clock time of day, 24-hour, including daylight saving
  --zone Z            time zone east of universal time, -12:00 to +14:00, in
                      whole hours (+2, -8) or with minutes (+05:30, +05:45,
                      -03:30)
  --dst D             daylight saving: hours the clock runs ahead, 0, 1 or 2
  --lat LATITUDE      latitude in degrees, north positive, -90 to 90
  --lon LONGITUDE     longitude in degrees, east positive, -180 to 180
  --locale NAME       read --lat and --lon and print numbers with this locale's
                      decimal separator (for example tr_TR: 39,9); without it
                      the separator is the point
  --csv               print a table instead, one row per clock time from --from
                      to --to (both included) every --step minutes (1 to 1440)
  --from HH:MM, --to HH:MM, --step MINUTES
                      the clock times of the table
  -h, --help          show this text

Output, one line per result, the field's name, a blank and its text:
  durum               normal, batmaz (the sun never sets) or dogmaz (it never rises)
  azimuthaciedit      azimuth, degrees from north, clockwise, 0 to below 360
  Altitudeaciedit     altitude, degrees
  deklinasyonaciedit  declination, degrees
  dogusedit           sunrise, hh:nn AM/PM
  batisedit           sunset, hh:nn AM/PM
  eqoftimeedit        equation of time, hours
  dogusazimuthedit    sunrise azimuth, degrees
  batisazimuthedit    sunset azimuth, degrees
  gunortasiedit       solar noon, hh:nn AM/PM
  saataciedit         panel target angle: 0 at sunrise, 90 at noon, 180 at sunset
  ogleyuksekligi      altitude at solar noon, degrees
Angles have three decimals; clock times drop the seconds. On a batmaz day the
sunrise is 12:00 AM and the sunset 11:59 PM; on a dogmaz day both are 12:00 AM
and the target is 0.

CSV: a header line, then one row per clock time: the column saat (HH:MM), then
the fields above in that order. Columns are separated by a comma, or by a
semicolon where the locale's decimal separator is a comma; a field that holds
the separator or a double quote is quoted, with its quotes doubled.

Each option is given at most once.

Exit status: 0 done, 2 a bad, missing or repeated argument (named on standard
error).
)";

// A bad or missing argument; its text names the argument.
struct UsageError
{
    // Without a final full stop, since " (see --help)" is appended when it is printed.
    QString text;
};

// The checked arguments. For a table, girdi.saat is not set from them; printTable sets it for each
// row.
struct Request
{
    gunesgirdisi girdi;
    QLocale locale = QLocale::c();
    bool csv = false;
    // Table bounds in minutes since midnight, both 0 to 1439; used only when csv is set.
    int fromMinute = 0;
    int toMinute = 0;
    int stepMinutes = 0;
};

// The split command line. Once constructed, it holds only known options, each at most once, and no
// stray words; whether a needed option is there is checked later, by required().
class Arguments
{
public:
    explicit Arguments(const QStringList& args)
    {
        for (const char* name :
             {"date", "time", "zone", "dst", "lat", "lon", "locale", "from", "to", "step"})
            parser_.addOption(
                QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
        parser_.addOption(QCommandLineOption(QStringLiteral("csv")));
        parser_.addOption(
            QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
        // parse() expects the program's name first, and args comes without it. Unlike process(),
        // it returns on an error instead of ending the program, so the caller chooses the stream
        // and status.
        if (!parser_.parse(QStringList{QStringLiteral("zenitra-gunes")} + args)) {
            QString text = parser_.errorText(); // "Unknown option 'foo'."
            if (text.endsWith(u'.'))
                text.chop(1);
            throw UsageError{text};
        }
        // The parser keeps the last of a repeated option's values, which would
        // silently drop the others.
        QStringList seen;
        // optionNames() lists an option once for each time it was given, so a second --csv is
        // refused as well.
        for (const QString& name : parser_.optionNames()) {
            if (seen.contains(name))
                throw UsageError{QStringLiteral("--%1 given twice").arg(name)};
            seen.append(name);
        }
        if (!parser_.positionalArguments().isEmpty())
            throw UsageError{
                QStringLiteral("unexpected argument '%1'").arg(parser_.positionalArguments()[0])};
    }

    bool isSet(const char* name) const { return parser_.isSet(QString::fromLatin1(name)); }

    QString required(const char* name) const
    {
        if (!isSet(name))
            throw UsageError{QStringLiteral("--%1 is missing").arg(QLatin1String(name))};
        return parser_.value(QString::fromLatin1(name));
    }

    // Refuses an option that belongs to the other mode instead of ignoring it. `why` completes the
    // sentence, as in "--step is not used without --csv".
    void forbid(const char* name, const char* why) const
    {
        if (isSet(name))
            throw UsageError{
                QStringLiteral("--%1 is not used %2").arg(QLatin1String(name), QLatin1String(why))};
    }

private:
    QCommandLineParser parser_;
};

// Never returns, so callers may use the value they have just checked without another branch.
// `expected` completes the message: "--date: '2023-02-30' is not a date YYYY-MM-DD".
[[noreturn]] void badValue(const char* name, const QString& value, const char* expected)
{
    throw UsageError{QStringLiteral("--%1: '%2' is not %3")
                         .arg(QLatin1String(name), value, QLatin1String(expected))};
}

QDate dateArgument(const Arguments& arguments)
{
    const QString text = arguments.required("date");
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    // A text of the wrong shape gives a null date and a day such as 2023-02-30 an invalid one, so
    // the single check below catches both.
    const QDate date =
        match.hasMatch()
            ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
            : QDate();
    if (!date.isValid())
        badValue("date", text, "a date YYYY-MM-DD");
    return date;
}

// Seconds since midnight of HH:MM, or of HH:MM:SS where seconds are allowed.
int clockArgument(const Arguments& arguments, const char* name, bool withSeconds)
{
    const QString text = arguments.required(name);
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const char* expected = withSeconds ? "a time HH:MM[:SS]" : "a time HH:MM";
    // The pattern accepts seconds for both uses; a table bound such as 08:00:00 is turned down
    // here.
    if (!match.hasMatch() || (!withSeconds && match.hasCaptured(3)))
        badValue(name, text, expected);
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    // Two digits can still be out of range: 24:00 and 12:60 match the pattern and are refused
    // here.
    if (hour > 23 || minute > 59 || second > 59)
        badValue(name, text, expected);
    return (hour * 60 + minute) * 60 + second;
}

// Reads a whole number from lowest to highest, both included. A text that does not convert and a
// number out of range end in the same message, so `expected` has to state the range.
int wholeArgument(const Arguments& arguments, const char* name, int lowest, int highest,
                  const char* expected)
{
    const QString text = arguments.required(name);
    std::optional<int> value;
    try {
        value = zenitra::textToInt(text);
    } catch (const zenitra::ConversionError&) {
    }
    if (!value || *value < lowest || *value > highest)
        badValue(name, text, expected);
    return *value;
}

// A place's value, checked as the program's own command line checks it.
template <typename Value>
Value placeArgument(const char* name, const PlaceArgument<Value>& argument)
{
    // Without a value the argument carries its own error text, which only needs the option's name
    // in front.
    if (!argument.value)
        throw UsageError{QStringLiteral("--%1: %2").arg(QLatin1String(name), argument.error)};
    return *argument.value;
}

QLocale localeArgument(const Arguments& arguments)
{
    // The C locale writes a point, whatever the system's own locale is.
    if (!arguments.isSet("locale"))
        return QLocale::c();
    const QString name = arguments.required("locale");
    const QLocale locale(name);
    // QLocale falls back to C for a name it does not know.
    if (locale.language() == QLocale::C && name != QLatin1String("C") &&
        name != QLatin1String("POSIX"))
        badValue("locale", name, "a known locale");
    return locale;
}

// Builds the request or throws at the first bad argument, so the order of the calls decides which
// one is reported when several are wrong.
Request requestOf(const QStringList& args)
{
    const Arguments arguments(args);
    Request request;
    // Read first because the latitude and longitude below are converted with this locale's decimal
    // separator.
    request.locale = localeArgument(arguments);
    request.csv = arguments.isSet("csv");
    gunesgirdisi& girdi = request.girdi;
    girdi.tarih = dateArgument(arguments);
    if (request.csv) {
        arguments.forbid("time", "with --csv (use --from, --to and --step)");
        // Seconds are refused for the bounds, so the division is exact: 06:30 is 23400 seconds,
        // then 390 minutes.
        request.fromMinute = clockArgument(arguments, "from", false) / 60;
        request.toMinute = clockArgument(arguments, "to", false) / 60;
        request.stepMinutes = wholeArgument(arguments, "step", 1, 24 * 60,
                                            "a whole number of minutes from 1 to 1440");
        // Equal bounds are allowed and give a table of one row.
        if (request.toMinute < request.fromMinute)
            badValue("to", arguments.required("to"), "at or after --from");
    } else {
        for (const char* name : {"from", "to", "step"})
            arguments.forbid(name, "without --csv");
        // The long double divisor keeps the fraction: 12:30 is 45000 seconds, which gives 12.5
        // hours.
        girdi.saat = clockArgument(arguments, "time", true) / 3600.0L;
    }
    girdi.saatdilimi =
        hoursOfMinutes(placeArgument("zone", zoneArgument(arguments.required("zone"))));
    girdi.gunisigi = placeArgument("dst", daylightSavingArgument(arguments.required("dst")));
    girdi.enlem = placeArgument("lat", latitudeArgument(arguments.required("lat"), request.locale));
    girdi.boylam =
        placeArgument("lon", longitudeArgument(arguments.required("lon"), request.locale));
    return request;
}

// Quotes a field only where it would otherwise break the row: with a semicolon as separator 39,9
// stays bare, while a;b becomes "a;b".
QString csvField(const QString& text, QChar separator)
{
    if (!text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void printTable(const Request& request, QTextStream& out)
{
    // A decimal comma would collide with a comma between columns, so such locales get a semicolon.
    const QChar separator = request.locale.decimalPoint() == QLatin1String(",") ? u';' : u',';
    QStringList header{QStringLiteral("saat")};
    // An empty result serves only to obtain the names; its texts are not printed.
    for (const NamedText& field : namedResultTexts(gunessonucu(), request.locale))
        header << QString::fromLatin1(field.name);
    out << header.join(separator) << '\n';

    gunesgirdisi girdi = request.girdi;
    // The last row falls on the end time only when the steps reach it: 08:00 to 09:00 by 25 gives
    // 08:00, 08:25 and 08:50. The step is at least 1, so the loop ends.
    for (int minute = request.fromMinute; minute <= request.toMinute;
         minute += request.stepMinutes) {
        girdi.saat = minute / 60.0L;
        // Both parts are padded to two digits: minute 485 becomes 08:05.
        QStringList row{QStringLiteral("%1:%2")
                            .arg(minute / 60, 2, 10, QLatin1Char('0'))
                            .arg(minute % 60, 2, 10, QLatin1Char('0'))};
        for (const NamedText& field : namedResultTexts(guneskonumu(girdi), request.locale))
            row << csvField(field.text, separator);
        out << row.join(separator) << '\n';
    }
}

} // namespace

// Returns the exit status. Results go to `out` and argument errors to `err`; nothing is written to
// `out` until the whole request has been accepted.
int runGunesCli(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Looked for before parsing, so help is shown even when other arguments are missing or wrong.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << kHelp;
        out.flush();
        return 0;
    }
    Request request;
    try {
        request = requestOf(args);
    } catch (const UsageError& error) {
        err << "zenitra-gunes: " << error.text << " (see --help)\n";
        err.flush();
        return 2;
    }
    if (request.csv) {
        printTable(request, out);
    } else {
        for (const NamedText& field : namedResultTexts(guneskonumu(request.girdi), request.locale))
            out << field.name << ' ' << field.text << '\n';
    }
    out.flush();
    return 0;
}
