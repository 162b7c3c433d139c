/*
 * Turns option names and their texts into one ProgramOptions, and writes the help from the same
 * table that the checks use. parseCommandLine() splits the arguments and hands each known option
 * to an OptionReader, whose ValueReader checks and stores that single value. Rules that involve
 * several options wait for finish(), which has to run after the last value is read and before the
 * options are used. The reader keeps the names given, the GPIO lines collected so far and the
 * typed start angle for that last step. Errors travel back as texts, an empty one meaning that all
 * is well.
 */
#include "app/commandline.h"

#include "solar/placearguments.h"
#include "toolkit/zoneoffset.h"
#include "web/netaddress.h"
#include "web/weboptions.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

// Ties a row of kOptions to its case in ValueReader::read(). The order here has no effect, since
// rows are found by name. A new enumerator needs both a row and a case: without the case, read()
// reports success and the value is dropped.
enum class Option
{
    Port,
    GpioLines,
    SimSpeed,
    SimForwardLimit,
    SimStartAngle,
    SimLog,
    SimClock,
    SimClockRate,
    SimFault,
    SimWatchdog,
    MotorWatch,
    DriveGuard,
    Heartbeat,
    Unattended,
    Automatic,
    Place,
    Latitude,
    Longitude,
    Zone,
    DaylightSaving,
    Journal,
    NoJournal,
    JournalDays,
    Web,
    WebAllow,
    WebName,
    WebControl,
    WebTls,
    ShowKey,
    NewKey,
};

// The range a number option's value must keep: above `above`, at most `atMost`.
struct NumberRange
{
    double above;
    double atMost;
    const char* aboveWhat = nullptr; // what the lower bound is, when it is more than a number
};

// A row with a number pointer also needs a range, and its case in ValueReader::read() has to call
// number(), which writes through the pointer without testing it. A row without one gets its bounds
// from its own case, and the help text has to spell them out by hand, as --lat does.
struct OptionSpec
{
    Option option;
    const char* name;
    const char* valueName;                    // nullptr: a switch, which takes no value
    const char* help;                         // what it does, for --help
    // A pointer to member rather than to a variable, so that this constant table can serve the
    // options being read and, in the help, a default-constructed set of options.
    double ProgramOptions::*number = nullptr; // where a number option's value goes
    NumberRange range{0.0, 0.0};              // a number option's bounds, checked and told
    // Used where the stored default would mislead as a number: for --motor-watch the help says
    // "off", because runOptionsOf() sets no watch unless the value is above 0.
    const char* defaultText = nullptr;        // the help's default, where it is no number
};

// Every option, in the order of the help. The checks and the help both read
// the bounds from here.
constexpr std::array kOptions{
    OptionSpec{Option::Port, "--port", "DEVICE",
               "drive the real tracker on this ppdev parallel port, e.g. /dev/parport0 (the "
               "user must be in group lp), or with gpio:CHIP on a board's own GPIO chip, e.g. "
               "gpio:gpiochip0 (a name, a path, a label or a number; needs --gpio-lines)"},
    OptionSpec{Option::GpioLines, "--gpio-lines", "MAP",
               "the chip's line offset for each tracker line, all five needed, e.g. "
               "d0=17,d1=27,s3=22,s4=23,s5=24; after an offset :low makes the line active low, "
               "and on the inputs s3, s4, s5 :up or :down asks for the chip's pull-up or "
               "pull-down (without either the bias is left as it is); with --heartbeat dN "
               "also dN=OFFSET, its output"},
    OptionSpec{Option::SimSpeed, "--sim-speed", "DEG_PER_S",
               "degrees per second the simulated motor turns the panel", &ProgramOptions::simSpeed,
               NumberRange{0.0, kSimSpeedMax}},
    OptionSpec{Option::SimForwardLimit, "--sim-forward-limit", "DEG",
               "angle at which the simulated forward end switch closes",
               &ProgramOptions::simForwardLimit,
               NumberRange{kSimForwardLimitAbove, kSimForwardLimitMax, "the home angle"}},
    OptionSpec{Option::SimStartAngle, "--sim-start-angle", "DEG",
               "where the simulated panel stands at start, from the home angle 24 to the forward "
               "limit (default: at home), e.g. where an earlier run left it"},
    OptionSpec{Option::SimLog, "--sim-log", "FILE",
               "write the simulated tracker's state to FILE, line by line; FILE must be a "
               "regular file (no pipe, no device such as /dev/stdout)"},
    OptionSpec{Option::SimClock, "--sim-clock", "YYYY-MM-DDTHH:MM:SS",
               "start the program's clock at this local time (default: the system clock's "
               "time)"},
    OptionSpec{Option::SimClockRate, "--sim-clock-rate", "N",
               "run the program's date, time and sun N times faster (the panel always moves "
               "in real time)",
               &ProgramOptions::simClockRate, NumberRange{0.0, kSimClockRateMax}},
    OptionSpec{Option::SimFault, "--sim-fault", "NAME",
               "give the simulated tracker a fault (see below); may be repeated"},
    OptionSpec{Option::SimWatchdog, "--sim-watchdog", "SECONDS",
               "cut the simulated motor's power while the heartbeat has not changed for this "
               "long, as a retriggerable monostable would (needs --heartbeat)",
               &ProgramOptions::simWatchdog, NumberRange{kSimWatchdogAbove, kSimWatchdogMax},
               "off"},
    OptionSpec{Option::MotorWatch, "--motor-watch", "SECONDS",
               "stop every run when a drive line has been on this long without a level change "
               "of the reed line",
               &ProgramOptions::motorWatch, NumberRange{kMotorWatchAbove, kMotorWatchMax}, "off"},
    OptionSpec{Option::DriveGuard, "--drive-guard", "SECONDS",
               "switch both drive lines off and stop every run when the program has not "
               "answered for this long while a drive line is on",
               &ProgramOptions::driveGuard, NumberRange{kDriveGuardAbove, kDriveGuardMax}},
    OptionSpec{Option::Heartbeat, "--heartbeat", "LINE",
               "toggle data line LINE (d2 to d6) on every monitor tick while the program runs "
               "normally, for a hardware stop that keeps the motor driver powered only while "
               "the line changes; every way out and the drive guard hold it at 0 (on a GPIO chip "
               "--gpio-lines names its line too, e.g. d2=4)"},
    OptionSpec{Option::Unattended, "--unattended", nullptr,
               "keep automatic run waiting through the night instead of halting it, and open no "
               "box from a timer"},
    OptionSpec{Option::Automatic, "--automatic", nullptr,
               "once the windows are up, drive the panel home (its angle is not known at start) "
               "and then start automatic run, with the place the windows name or the one given "
               "by the options below; refused at start when no place is known. A refusal later "
               "shows in the status bar and on stderr, never in a box"},
    OptionSpec{Option::Place, "--place", "NAME",
               "take this place of the places list, as the main window's place list writes it "
               "(upper case); refused at start when the list has no such place"},
    OptionSpec{Option::Latitude, "--lat", "DEGREES",
               "take this latitude instead of a listed place's, north positive, -90 to 90 (with "
               "--lon)"},
    OptionSpec{Option::Longitude, "--lon", "DEGREES",
               "take this longitude, east positive, -180 to 180 (with --lat)"},
    OptionSpec{Option::Zone, "--zone", "Z",
               "take this time zone, east of universal time, -12:00 to +14:00, in whole hours "
               "(+2, -8) or with minutes (+05:30, -03:30); or a zone's name (Europe/Berlin), in "
               "which the program's clock then runs, its zone list set to \"Sistem\""},
    OptionSpec{Option::DaylightSaving, "--dst", "D",
               "take this daylight saving: hours the clock runs ahead, 0, 1 or 2, or auto (with "
               "a zone's name: its own summer time). The place options are used for this run "
               "only, never kept"},
    OptionSpec{Option::Journal, "--journal", "DIR",
               "keep the operator's journal in DIR, one CSV file a day of the program's clock "
               "(DIR/YYYY-MM-DD.csv); the folder is made when missing"},
    OptionSpec{Option::NoJournal, "--no-journal", nullptr,
               "keep no journal (the default; the installed launcher adds a --journal unless "
               "given this)"},
    OptionSpec{Option::JournalDays, "--journal-days", "N",
               "remove journal files whose day is more than N days before the system clock's "
               "date, at start and at each new day, a whole number from 1 to 36500 (default 400; "
               "nothing is removed with --sim-clock)"},
    OptionSpec{Option::Web, "--web", "ADDRESS:PORT",
               "serve the web interface (JSON) at ADDRESS:PORT; 127.0.0.1 keeps it to this "
               "machine"},
    OptionSpec{Option::WebAllow, "--web-allow", "NETWORK[,NETWORK...]",
               "networks plain HTTP is taken from besides this machine (a VPN's)"},
    OptionSpec{Option::WebName, "--web-name", "NAME[,NAME...]",
               "host names the server is reached by besides its address and localhost"},
    OptionSpec{Option::WebControl, "--web-control", nullptr,
               "let the web start automatic run and reset (stops are always allowed)"},
    OptionSpec{Option::WebTls, "--web-tls", nullptr,
               "serve HTTPS with a self-signed certificate made in the state folder"},
    OptionSpec{Option::ShowKey, "--show-key", nullptr,
               "print the web key (and the certificate's fingerprint) and end"},
    OptionSpec{Option::NewKey, "--new-key", nullptr, "make a new web key, print it and end"},
};

// A bound or a default as the help and the errors write it: 1000000, not 1e+06.
QString plainNumber(double value)
{
    // Fifteen significant digits are few enough to hide binary rounding, so 0.1 stays 0.1, and
    // enough to keep large bounds out of exponent form.
    return QString::number(value, 'g', 15);
}

// "greater than 0 and at most 360", "above the home angle 24 and at most 180".
QString rangeText(const NumberRange& range)
{
    QString lower;
    // A named bound is told by its name even when its value is 0, so this test has to come before
    // the one for 0.
    if (range.aboveWhat != nullptr)
        lower = QStringLiteral("above %1 %2")
                    .arg(QLatin1String(range.aboveWhat), plainNumber(range.above));
    else if (range.above == 0.0)
        lower = QStringLiteral("greater than 0");
    else
        lower = QStringLiteral("above %1").arg(plainNumber(range.above));
    return QStringLiteral("%1 and at most %2").arg(lower, plainNumber(range.atMost));
}

// The match is exact and case-sensitive, so a shortened name is not found. The pointer leads into
// the constant table and stays valid for the whole run; nullptr means there is no such option.
const OptionSpec* findOption(const QString& name)
{
    for (const OptionSpec& spec : kOptions) {
        if (name == QLatin1String(spec.name))
            return &spec;
    }
    return nullptr;
}

// Help has no row in kOptions, so findOption() does not know it and it is recognised here instead.
bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// A decimal with a point, a sign and an exponent as anyone writes them; no
// separators, no spaces, no hexadecimal, no words such as "inf" or "nan", and
// only the digits 0 to 9, so that what the installer typed is what runs.
bool looksLikeNumber(const QString& text)
{
    // The two alternatives take "5", "5." and ".5" but not a lone point, since each asks for at
    // least one digit. An exponent needs digits too, so "1e" is refused. The pattern is static so
    // that it is compiled only once.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    return number.match(text).hasMatch();
}

// The value of a text that looksLikeNumber(); nullopt when no double holds it
// (1e999), or it is too small to tell from 0 (1e-999).
std::optional<double> numberValue(const QString& text)
{
    // Nothing is lost in Latin-1, because callers let only texts that pass looksLikeNumber() come
    // this far. std::from_chars takes no notice of the locale, so "2.5" reads the same on a system
    // that writes a comma.
    QByteArray digits = text.toLatin1();
    if (digits.startsWith('+')) // from_chars takes a minus only
        digits.remove(0, 1);
    double value = 0.0;
    const char* end = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), end, value);
    // On a range error from_chars leaves the value untouched, here at 0, so the error code has to
    // be tested and not the number. Comparing the stop position makes sure the whole text was
    // used.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// "--sim-log -x" more likely forgot the file than names one called "-x";
// "--sim-speed -1" is a (bad) speed and gets the range error.
bool looksLikeOption(const QString& argument)
{
    // A lone "-" counts as a plain argument. In "--place -h" the "-h" looks like an option, so
    // --place is left without a value and the help request is still seen.
    return argument.startsWith(u'-') && argument.size() > 1 && !looksLikeNumber(argument);
}

// The next argument is the option's value unless it looks like an option;
// a zone west of universal time begins with a minus as an option does.
bool takesAsValue(const OptionSpec& spec, const QString& next)
{
    // "-8" passes the first test because it is a number. "-03:30" is not one and would count as an
    // option, so for --zone alone a text that reads as a zone is taken as well.
    return !looksLikeOption(next) || (spec.option == Option::Zone && zoneMinutesOfText(next));
}

// One fault that --sim-fault accepts. The check, its error text and the help all draw on kFaults,
// so a new row reaches the three together.
struct FaultSpec
{
    const char* name;
    const char* description; // for the help
};

constexpr std::array kFaults{
    FaultSpec{"reed-stuck", "the reed line never changes"},
    FaultSpec{"home-stuck-open", "the home end switch never closes"},
    FaultSpec{"home-stuck-closed", "the home end switch is always closed"},
    FaultSpec{"forward-stuck-open", "the forward end switch never closes"},
    FaultSpec{"forward-stuck-closed", "the forward end switch is always closed"},
    FaultSpec{"second-writer", "another writer switches both drive lines on"},
};

// A switch cannot be stuck open and stuck closed at once.
bool contradicts(const QString& fault, const QString& other)
{
    // The part before the first dash names the switch: "home-stuck-open" and "home-stuck-closed"
    // both give "home" and contradict each other, while "forward-stuck-open" gives "forward" and
    // goes with either. "reed-stuck" has no dash after "stuck" and stands for itself. New fault
    // names have to keep this spelling to be compared rightly.
    auto switchOf = [](const QString& name) {
        return name.contains(QLatin1String("-stuck-")) ? name.section(u'-', 0, 0) : name;
    };
    return fault != other && switchOf(fault) == switchOf(other);
}

// The map's five tracker lines, in the order of the help; the heartbeat's
// line, d2 to d6, comes beside them.
constexpr std::array kGpioLineNames{"d0", "d1", "s3", "s4", "s5"};

// Returns a pointer into the caller's map, or nullptr for a name outside the five, which includes
// the heartbeat's d2 to d6.
GpioLine* namedGpioLine(GpioLineMap& map, const QString& lineName)
{
    // Paired with kGpioLineNames by index, so both lists have to keep the same order. A name added
    // there without a pointer at the same place here would shift the pairing or end in a null
    // pointer.
    const std::array<GpioLine*, kGpioLineNames.size()> lines{&map.d0, &map.d1, &map.s3, &map.s4,
                                                             &map.s5};
    for (std::size_t i = 0; i < kGpioLineNames.size(); ++i) {
        if (lineName == QLatin1String(kGpioLineNames[i]))
            return lines[i];
    }
    return nullptr;
}

// "17", "17:low", "22:up:low": the offset, then each flag once.
QString readGpioLineText(const QString& name, const QString& lineName, const QString& text,
                         GpioLine& line)
{
    // "22:up:low" splits into the offset 22 and the flags "up" and "low", which may come in either
    // order.
    const QStringList parts = text.split(u':');
    // At most nine digits keeps the offset at or below 999999999, which fits an unsigned int, so
    // the conversion after this check cannot overflow.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,9}$"));
    if (!decimal.match(parts.first()).hasMatch())
        return QStringLiteral("%1: %2: '%3' is not a decimal line offset (e.g. %2=17)")
            .arg(name, lineName, parts.first());
    // The line is filled in while the text is still being read, so after an error it can hold the
    // offset and some of the flags.
    line.offset = parts.first().toUInt();
    // The first letter tells the direction: the d lines, the heartbeat's included, are driven, and
    // the s lines are read. A pull-up or pull-down is accepted only on the latter.
    const bool output = lineName.startsWith(u'd');
    QStringList flags;
    for (const QString& flag : parts.mid(1)) {
        const bool bias = flag == QLatin1String("up") || flag == QLatin1String("down");
        // A trailing colon, as in "17:", yields an empty flag and is refused here as unknown.
        if (!bias && flag != QLatin1String("low"))
            return QStringLiteral("%1: %2: unknown flag ':%3' (:low; :up or :down on an input)")
                .arg(name, lineName, flag);
        if (bias && output)
            return QStringLiteral("%1: %2 is an output: :%3 applies only to the inputs s3, "
                                  "s4 and s5")
                .arg(name, lineName, flag);
        // Tested before the bias clash, so that ":up:up" is told as given twice and only
        // ":up:down" or ":down:up" gets the message about using both.
        if (flags.contains(flag))
            return QStringLiteral("%1: %2: :%3 given twice").arg(name, lineName, flag);
        if (bias && line.bias != GpioBias::AsIs)
            return QStringLiteral("%1: %2: :up cannot be used with :down").arg(name, lineName);
        flags.append(flag);
        if (flag == QLatin1String("low"))
            line.activeLow = true;
        else
            line.bias = flag == QLatin1String("up") ? GpioBias::PullUp : GpioBias::PullDown;
    }
    return {};
}

} // namespace

// Reads one entry of the map. The name decides which GpioLine is filled, and from there a tracker
// line and the heartbeat's line go through the same checks. The result is an error text, empty
// when the entry fits; only then does the name count as seen. It serves both the whole
// --gpio-lines value and lines that arrive one at a time through readGpioLine().
QString GpioMapReading::add(const QString& name, const QString& lineName, const QString& text)
{
    static const QRegularExpression heartbeatName(QStringLiteral("^d([2-6])$"));
    GpioLine* line = namedGpioLine(map, lineName);
    const QRegularExpressionMatch heartbeat = heartbeatName.match(lineName);
    // "d2" is none of the five tracker names, so it lands here with bit 2. "d7" matches neither
    // list and is refused as unknown further down.
    if (line == nullptr && heartbeat.hasMatch()) {
        const int bit = heartbeat.captured(1).toInt();
        // "d2=4,d3=5" is refused here because the bits differ. "d2=4,d2=5" gets past, since the
        // bit is the same, and is caught by the test for a repeated name.
        if (map.heartbeatBit && *map.heartbeatBit != bit)
            return QStringLiteral("%1: d%2 and %3: there is only one heartbeat line")
                .arg(name)
                .arg(*map.heartbeatBit)
                .arg(lineName);
        map.heartbeatBit = bit;
        // The map has one slot for the heartbeat whatever its data line; heartbeatBit remembers
        // which of d2 to d6 it stands for.
        line = &map.heartbeat;
    }
    if (line == nullptr)
        return QStringLiteral("%1: unknown line '%2' (one of d0, d1, s3, s4, s5, and "
                              "the heartbeat's line, d2 to d6)")
            .arg(name, lineName);
    // This has to come before the text is read, or a second entry would overwrite the offset of
    // the first before being refused.
    if (seen.contains(lineName))
        return QStringLiteral("%1: %2 given twice").arg(name, lineName);
    if (const QString error = readGpioLineText(name, lineName, text, *line); !error.isEmpty())
        return error;
    // Two tracker lines on one chip line: a drive would read as an end
    // switch, and the chip refuses the second request only once the port opens.
    for (const QString& other : std::as_const(seen)) {
        const GpioLine* otherLine = namedGpioLine(map, other);
        // seen holds only names that passed all the checks, so one that is not among the five can
        // only be the heartbeat's.
        if (otherLine == nullptr)
            otherLine = &map.heartbeat;
        if (otherLine->offset == line->offset)
            return QStringLiteral("%1: %2 and %3 are both on line %4: each tracker line needs a "
                                  "line of its own")
                .arg(name, other, lineName)
                .arg(line->offset);
    }
    // Recorded last, so that the loop above does not compare the line with itself and a refused
    // entry does not count as present in missing().
    seen.append(lineName);
    return {};
}

// Reports the first absent line in the order of kGpioLineNames: after "d0=17,s3=22" that is d1.
// The heartbeat's line is not asked for here, because whether it is needed depends on --heartbeat,
// which heartbeatRefusal() looks at.
QString GpioMapReading::missing(const QString& name) const
{
    for (const char* known : kGpioLineNames) {
        if (!seen.contains(QLatin1String(known)))
            return QStringLiteral("%1: %2 is missing (d0, d1, s3, s4 and s5 are all needed)")
                .arg(name, QLatin1String(known));
    }
    return {};
}

namespace {

// Reads one option's value into the options; returns the error text, empty when it fits.
class ValueReader
{
public:
    ValueReader(const OptionSpec& spec, const QString& name, const QString& value,
                ProgramOptions& options)
        : spec_(spec), name_(name), value_(value), options_(options)
    {
    }

    // Dispatches on the option. Switches set their flag and do not look at the value; the others
    // check it first and store it only when it fits, so a refused value leaves the options as they
    // were. Rules that involve a second option are left to OptionReader::finish().
    QString read()
    {
        switch (spec_.option) {
        case Option::Port:
            return port();
        case Option::GpioLines:
            return gpioLines();
        case Option::SimSpeed:
        case Option::SimForwardLimit:
        case Option::SimClockRate:
            return number();
        case Option::SimLog:
            options_.simLog = value_;
            return {};
        case Option::SimClock:
            return dateTime();
        case Option::SimFault:
            return fault();
        case Option::MotorWatch:
        case Option::DriveGuard:
        case Option::SimWatchdog:
            return number();
        case Option::Heartbeat:
            return heartbeat();
        case Option::Unattended:
            options_.unattended = true;
            return {};
        case Option::Automatic:
            options_.automatic = true;
            return {};
        case Option::Place:
            options_.place = value_;
            return {};
        case Option::Latitude:
            // The C locale has the point as its decimal sign whatever the user's own locale is, in
            // line with the help's promise about numbers.
            return placeValue(latitudeArgument(value_, QLocale::c()), options_.latitude);
        case Option::Longitude:
            return placeValue(longitudeArgument(value_, QLocale::c()), options_.longitude);
        case Option::Zone:
            return zone();
        case Option::DaylightSaving:
            // "auto" is no number of hours, so it is kept as a flag of its own. placeRefusal()
            // later asks for a named zone to go with it.
            if (value_ == QLatin1String("auto")) {
                options_.automaticDaylightSaving = true;
                return {};
            }
            return placeValue(daylightSavingArgument(value_), options_.daylightSaving);
        case Option::SimStartAngle:
            return startAngle();
        case Option::Journal:
            options_.journal = value_;
            return {};
        case Option::NoJournal:
            options_.noJournal = true;
            return {};
        case Option::JournalDays:
            return journalDays();
        case Option::Web:
            return web();
        case Option::WebAllow:
            return webAllow();
        case Option::WebName:
            return webNames();
        case Option::WebControl:
            options_.web.control = true;
            return {};
        case Option::WebTls:
            options_.web.tls = true;
            return {};
        case Option::ShowKey:
            options_.keyAction = WebKeyAction::Show;
            return {};
        case Option::NewKey:
            options_.keyAction = WebKeyAction::Renew;
            return {};
        }
        return {};
    }

private:
    // Sets either portDevice or gpioChip, and finish() tells the two kinds of real port apart by
    // which one is filled. For "gpio:gpiochip0" the chip kept is "gpiochip0"; a text without the
    // prefix is taken whole as the device.
    QString port()
    {
        static const QLatin1String gpio("gpio:");
        if (!value_.startsWith(gpio)) {
            options_.portDevice = value_;
            return {};
        }
        const QString chip = value_.mid(gpio.size());
        if (chip.isEmpty())
            return QStringLiteral("%1 gpio: needs a chip after 'gpio:' (e.g. gpio:gpiochip0)")
                .arg(name_);
        options_.gpioChip = chip;
        return {};
    }

    // A whole number of days, written in digits alone.
    QString journalDays()
    {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
        // toInt() gives 0 for a text it cannot read, which the lower bound refuses. The pattern is
        // still needed because toInt() would accept a sign, as in "+5"; its limit of nine digits
        // stays well inside an int.
        const int days = value_.toInt();
        if (!digits.match(value_).hasMatch() || days < 1 || days > kJournalDaysMax)
            return QStringLiteral("%1: '%2' must be a whole number from 1 to %3")
                .arg(name_, value_)
                .arg(kJournalDaysMax);
        options_.journalDays = days;
        return {};
    }

    // The checks of the calculator tool's command line; a latitude and a
    // longitude are kept as given, for the fields to read as they read a
    // place's.
    template <typename Value, typename Kept>
    QString placeValue(const PlaceArgument<Value>& argument, std::optional<Kept>& kept)
    {
        // The caller has already parsed the text; an empty value means the argument's own error is
        // to be passed on with the option's name in front.
        if (!argument.value)
            return QStringLiteral("%1: %2").arg(name_, argument.error);
        // The type of the target decides what is kept: a text option such as latitude gets the
        // trimmed words as typed, a numeric one the parsed value. The choice is made at compile
        // time because a text cannot be assigned to the numeric targets.
        if constexpr (std::is_same_v<Kept, QString>)
            kept = value_.trimmed();
        else
            kept = *argument.value;
        return {};
    }

    // An offset from universal time, or a zone's name in the system's zone
    // database (its letters make it no offset).
    QString zone()
    {
        // The first character alone decides, so "+2x" goes to zoneArgument() and is never looked
        // up as a zone's name. The test for an empty text guards the access to that first
        // character.
        const bool offsetLike = !value_.isEmpty() && (value_[0] == u'+' || value_[0] == u'-' ||
                                                      (value_[0] >= u'0' && value_[0] <= u'9'));
        if (offsetLike)
            return placeValue(zoneArgument(value_), options_.zoneMinutes);
        // The answer depends on the zone database of the machine the program runs on, so a name
        // accepted on one system may be refused on another.
        if (!QTimeZone::isTimeZoneIdAvailable(value_.toUtf8()))
            return QStringLiteral("%1: '%2' is neither an offset from -12:00 to +14:00 nor a "
                                  "zone's name the system knows (Europe/Berlin)")
                .arg(name_, value_);
        options_.zoneName = value_;
        return {};
    }

    // Any number here; the forward limit, which may come later on the line,
    // bounds it once the whole line is read.
    QString startAngle()
    {
        // Only the form is judged here. A number that no double holds becomes infinity, which lies
        // above any forward limit, so finish() refuses it with the range message and the text as
        // typed.
        if (!looksLikeNumber(value_))
            return QStringLiteral("%1: '%2' is not a number (write it with a point, e.g. 2.5)")
                .arg(name_, value_);
        // 1e999 holds no double: out of every range.
        options_.simStartAngle =
            numberValue(value_).value_or(std::numeric_limits<double>::infinity());
        return {};
    }

    // "d2" to "d6": the data lines no tracker line uses.
    QString heartbeat()
    {
        static const QRegularExpression line(QStringLiteral("^d([2-6])$"));
        const QRegularExpressionMatch match = line.match(value_);
        if (!match.hasMatch())
            return QStringLiteral("%1: '%2' is not a data line from d2 to d6").arg(name_, value_);
        // Only the digit is kept: "d4" is stored as 4, the same form as heartbeatBit in the GPIO
        // map, so that the two can be compared later.
        options_.heartbeat = match.captured(1).toInt();
        return {};
    }

    QString gpioLines()
    {
        // The map is built apart and reaches the options only when every entry fits and none of
        // the five is missing, so an error cannot leave half a map behind.
        GpioMapReading reading;
        // Each entry is cut at its first '=': "d0=17:low" gives the name "d0" and the text
        // "17:low". "d0" alone gives an empty text, refused as no offset, and a trailing comma
        // gives an empty name, refused as an unknown line.
        for (const QString& entry : value_.split(u',')) {
            const QString error =
                reading.add(name_, entry.section(u'=', 0, 0), entry.section(u'=', 1));
            if (!error.isEmpty())
                return error;
        }
        if (const QString error = reading.missing(name_); !error.isEmpty())
            return error;
        options_.gpioLines = reading.map;
        return {};
    }

    // Serves every option whose row has a number pointer. The form is checked first, so that "abc"
    // is told as no number and "-1" for --sim-speed as out of range.
    QString number()
    {
        if (!looksLikeNumber(value_))
            return QStringLiteral("%1: '%2' is not a number (write it with a point, e.g. 2.5)")
                .arg(name_, value_);
        const NumberRange& range = spec_.range;
        const std::optional<double> parsed = numberValue(value_);
        // The lower bound is exclusive and the upper one inclusive: with a lower bound of 0, "0"
        // is refused, and a value equal to atMost passes. A text that fits no double, such as
        // "1e999", gets the same range message.
        if (!parsed || !std::isfinite(*parsed) || !(*parsed > range.above) ||
            !(*parsed <= range.atMost))
            return QStringLiteral("%1: '%2' must be %3").arg(name_, value_, rangeText(range));
        options_.*spec_.number = *parsed;
        return {};
    }

    QString dateTime()
    {
        static const QRegularExpression form(
            QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$)"));
        const QRegularExpressionMatch match = form.match(value_);
        auto field = [&match](int n) { return match.captured(n).toInt(); };
        // Without a match both date and time stay null and therefore invalid, so a wrong form and
        // an impossible date such as 2023-02-30 share one message.
        const QDate date = match.hasMatch() ? QDate(field(1), field(2), field(3)) : QDate();
        const QTime time = match.hasMatch() ? QTime(field(4), field(5), field(6)) : QTime();
        if (!date.isValid() || !time.isValid())
            return QStringLiteral("%1: '%2' is not a date and time of the form YYYY-MM-DDTHH:MM:SS")
                .arg(name_, value_);
        // Read in the system's local zone. For a skipped time Qt may give an invalid value or one
        // moved out of the gap, which is why validity, date and time are all compared below.
        const QDateTime local(date, time);
        // A time that the local clocks skip (the spring daylight-saving change) would
        // silently start somewhere else.
        if (!local.isValid() || local.date() != date || local.time() != time)
            return QStringLiteral("%1: '%2' does not exist in local time (a daylight-saving change "
                                  "skips it)")
                .arg(name_, value_);
        options_.simClock = local;
        return {};
    }

    // The web's own checks, which name the option as the command line spells
    // it ("--web: ..."); a reader of another form gets its own name there.
    QString renamed(const QString& error) const
    {
        // The name is replaced and the colon kept: for --web the prefix "--web:" has six
        // characters, so cutting at five leaves ": ..." to follow the new name. An error that does
        // not start this way passes unchanged.
        const QString option = QLatin1String(spec_.name) + u':';
        return error.startsWith(option) ? name_ + error.mid(option.size() - 1) : error;
    }

    QString web()
    {
        const ListenAddressResult parsed = parseListenAddress(value_);
        if (!parsed.address)
            return renamed(parsed.error);
        // A filled listen address is also the sign that the web was asked for; webRefusal() relies
        // on it.
        options_.web.listen = parsed.address;
        return {};
    }

    // Added to those read before: the service's file gives them one by one.
    QString webAllow()
    {
        const NetworksResult parsed = parseAllowedNetworks(value_);
        if (!parsed.networks)
            return renamed(parsed.error);
        // Appending matters to a source that reads the option several times. On the command line
        // parseCommandLine() refuses a second --web-allow before it gets here.
        options_.web.allowed += *parsed.networks;
        return {};
    }

    QString webNames()
    {
        const WebNamesResult parsed = parseWebNames(value_);
        if (!parsed.names)
            return renamed(parsed.error);
        for (const QString& name : std::as_const(*parsed.names)) {
            // Names add up like the networks do, but one already present is skipped, whether it
            // came from an earlier call or from the same list.
            if (!options_.web.names.contains(name))
                options_.web.names.append(name);
        }
        return {};
    }

    QString fault()
    {
        if (!simFaultNames().contains(value_))
            return QStringLiteral("%1: unknown fault '%2' (one of %3)")
                .arg(name_, value_, simFaultNames().join(QStringLiteral(", ")));
        // Has to come before the loop below, because contradicts() answers false for two equal
        // names and would let a repeated fault through.
        if (options_.simFaults.contains(value_))
            return QStringLiteral("%1 %2 given twice").arg(name_, value_);
        for (const QString& other : std::as_const(options_.simFaults)) {
            if (contradicts(value_, other))
                return QStringLiteral("%1 %2 cannot be used with %1 %3").arg(name_, value_, other);
        }
        options_.simFaults.append(value_);
        return {};
    }

    // The spec, the value and the options are held by reference, so a ValueReader must not outlive
    // the OptionReader::read() call that makes it.
    const OptionSpec& spec_;
    QString name_;
    const QString& value_;
    ProgramOptions& options_;
};

} // namespace

// The list is built from kFaults on the first call and kept, so the returned reference stays valid
// for later callers.
const QStringList& simFaultNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const FaultSpec& fault : kFaults)
            list.append(QLatin1String(fault.name));
        return list;
    }();
    return names;
}

// The function maps a command line name to the spelling of another source, so that errors speak
// the user's own form. It may be empty, and then the names appear as the command line writes them.
OptionReader::OptionReader(std::function<QString(const QString& option)> nameOf)
    : nameOf_(std::move(nameOf))
{
}

QString OptionReader::nameOf(const QString& option) const
{
    return nameOf_ ? nameOf_(option) : option;
}

QString OptionReader::nameOf(const char* option) const
{
    return nameOf(QLatin1String(option));
}

// The option is always looked up by its command line spelling; only the error texts use the other
// name. A missing value and a repeated option are not tested here, so that is the caller's part,
// as parseCommandLine() shows.
QString OptionReader::read(const QString& option, const QString& value)
{
    const OptionSpec* spec = findOption(option);
    if (spec == nullptr)
        return QStringLiteral("unknown option '%1'").arg(option);
    // finish() asks this list which options were given, because a stored value cannot tell a
    // default from the same number typed by the user. The name is recorded even when its value is
    // then refused.
    given_.append(option);
    // Kept for the message in finish(), which should show what was typed and not, for "1e999", an
    // infinity.
    if (spec->option == Option::SimStartAngle)
        startAngleText_ = value;
    return ValueReader(*spec, nameOf(option), value, options_).read();
}

// Takes the map one line at a time instead of as a single value. The lines gather in gpioLines_
// and become part of the options only in finish(), once the set can be judged complete. However
// many lines come, --gpio-lines is recorded once.
QString OptionReader::readGpioLine(const QString& line, const QString& text)
{
    const QLatin1String option("--gpio-lines");
    if (!given_.contains(option))
        given_.append(option);
    return gpioLines_.add(nameOf(option), line, text);
}

// A place is a name of the list or a latitude and a longitude, not both.
OptionRefusal OptionReader::placeRefusal() const
{
    // True when exactly one of the two is present. The refusal is filed under the one that was
    // given and asks for its partner: --lat alone is told that it needs --lon.
    if (options_.latitude.has_value() != options_.longitude.has_value()) {
        const char* given = options_.latitude ? "--lat" : "--lon";
        return {QLatin1String(given),
                QStringLiteral("%1 needs %2: give both, or %3")
                    .arg(nameOf(given), nameOf(options_.latitude ? "--lon" : "--lat"),
                         nameOf("--place"))};
    }
    // Testing the latitude is enough, since the check above has made sure that both coordinates
    // are present or neither is.
    if (options_.place && options_.latitude)
        return {QStringLiteral("--place"),
                QStringLiteral("%1 cannot be used with %2 and %3")
                    .arg(nameOf("--place"), nameOf("--lat"), nameOf("--lon"))};
    // zoneName is set only for a named zone, so this refuses "--dst auto" both with an offset such
    // as +2 and with no --zone at all.
    if (options_.automaticDaylightSaving && !options_.zoneName)
        return {QStringLiteral("--dst"),
                QStringLiteral("%1 auto needs %2 with a zone's name (Europe/Berlin): an "
                               "offset has no summer time of its own")
                    .arg(nameOf("--dst"), nameOf("--zone"))};
    // An empty text stands for no refusal; finish() and parseCommandLine() test the text and not
    // the option's name.
    return {};
}

// On GPIO lines the heartbeat needs a chip line, so --heartbeat and the map's
// heartbeat line come together or not at all, and name the same data line.
OptionRefusal OptionReader::heartbeatRefusal() const
{
    // Empty both when there is no map and when the map has no heartbeat entry. finish() has to
    // have stored a map collected line by line before this is asked.
    const std::optional<int> mapped =
        options_.gpioLines ? options_.gpioLines->heartbeatBit : std::nullopt;
    // The chip is part of the condition because on a parallel port the heartbeat's data line needs
    // no mapping.
    if (options_.heartbeat && options_.gpioChip && !mapped)
        return {QStringLiteral("--heartbeat"),
                QStringLiteral("%1 d%2 needs its line in %3 on a GPIO chip (e.g. d%2=4)")
                    .arg(nameOf("--heartbeat"))
                    .arg(*options_.heartbeat)
                    .arg(nameOf("--gpio-lines"))};
    if (mapped && !options_.heartbeat)
        return {QStringLiteral("--gpio-lines"),
                QStringLiteral("%1: d%2 is a heartbeat line, and needs %3 d%2")
                    .arg(nameOf("--gpio-lines"))
                    .arg(*mapped)
                    .arg(nameOf("--heartbeat"))};
    // With a mapped line the check above has already returned when --heartbeat is missing, so it
    // holds a value here. "--heartbeat d2" with "d3=4" in the map ends at this point.
    if (mapped && *mapped != *options_.heartbeat)
        return {QStringLiteral("--gpio-lines"), QStringLiteral("%1: d%2 is not the heartbeat "
                                                               "line (%3 d%4)")
                                                    .arg(nameOf("--gpio-lines"))
                                                    .arg(*mapped)
                                                    .arg(nameOf("--heartbeat"))
                                                    .arg(*options_.heartbeat)};
    return {};
}

// The web's options shape a server that only --web starts; the key is
// shown or made anew before any server, so it needs none.
OptionRefusal OptionReader::webRefusal() const
{
    // Both options write the same keyAction, where the later one would simply replace the earlier,
    // so the names given are asked instead.
    if (given_.contains(QLatin1String("--show-key")) && given_.contains(QLatin1String("--new-key")))
        return {
            QStringLiteral("--show-key"),
            QStringLiteral("%1 and %2: give one").arg(nameOf("--show-key"), nameOf("--new-key"))};
    if (options_.web.listen)
        return {};
    // The dash at the end of the prefix keeps "--web" itself out. The first matching option in the
    // order given is the one named in the refusal.
    for (const QString& name : std::as_const(given_)) {
        if (name.startsWith(QLatin1String("--web-")))
            return {name,
                    QStringLiteral("%1: needs %2 ADDRESS:PORT").arg(nameOf(name), nameOf("--web"))};
    }
    return {};
}

// Completes the options and applies the rules between them, returning the first refusal found. The
// GPIO map comes first because heartbeatRefusal() reads it from the options. This is more than a
// check: a map given line by line is stored here, so the options are not ready until this has
// returned without a refusal.
OptionRefusal OptionReader::finish()
{
    // Only lines from readGpioLine() are waiting here; a --gpio-lines value read whole has been
    // checked and stored by ValueReader.
    if (!gpioLines_.seen.isEmpty()) {
        if (const QString error = gpioLines_.missing(nameOf("--gpio-lines")); !error.isEmpty())
            return {QStringLiteral("--gpio-lines"), error};
        options_.gpioLines = gpioLines_.map;
    }
    // Together with the next test this makes the map and the chip come as a pair: a map without a
    // chip is filed under --gpio-lines, a chip without a map under --port.
    if (options_.gpioLines && !options_.gpioChip)
        return {
            QStringLiteral("--gpio-lines"),
            QStringLiteral("%1 needs %2 gpio:CHIP").arg(nameOf("--gpio-lines"), nameOf("--port"))};
    if (options_.gpioChip && !options_.gpioLines)
        return {QStringLiteral("--port"),
                QStringLiteral("%1 gpio:%2 needs %3 (e.g. d0=17,d1=27,s3=22,s4=23,s5=24)")
                    .arg(nameOf("--port"), *options_.gpioChip, nameOf("--gpio-lines"))};
    if (options_.simWatchdog > 0.0 && !options_.heartbeat)
        return {QStringLiteral("--sim-watchdog"),
                QStringLiteral("%1 needs %2: it watches that line")
                    .arg(nameOf("--sim-watchdog"), nameOf("--heartbeat"))};
    if (OptionRefusal refusal = heartbeatRefusal(); !refusal.text.isEmpty())
        return refusal;
    if (options_.journal && options_.noJournal)
        return {QStringLiteral("--journal"), QStringLiteral("%1 cannot be used with %2")
                                                 .arg(nameOf("--journal"), nameOf("--no-journal"))};
    if (given_.contains(QLatin1String("--journal-days")) && !options_.journal)
        return {QStringLiteral("--journal-days"),
                QStringLiteral("%1 needs %2").arg(nameOf("--journal-days"), nameOf("--journal"))};
    if (OptionRefusal refusal = placeRefusal(); !refusal.text.isEmpty())
        return refusal;
    if (OptionRefusal refusal = webRefusal(); !refusal.text.isEmpty())
        return refusal;
    // Both ends are allowed, and the upper one is the forward limit as given or its default: with
    // a limit of 90, a start at 90 passes and one at 90.5 does not.
    if (options_.simStartAngle && !(*options_.simStartAngle >= kSimStartAngleLowest &&
                                    *options_.simStartAngle <= options_.simForwardLimit))
        return {QStringLiteral("--sim-start-angle"),
                QStringLiteral("%1: '%2' must be from the home angle %3 to the forward limit %4")
                    .arg(nameOf("--sim-start-angle"), startAngleText_,
                         plainNumber(kSimStartAngleLowest), plainNumber(options_.simForwardLimit))};
    // Either kind of real port rules out the simulation. The names given are searched and not the
    // values, because options such as --sim-speed have a value even when nobody typed one.
    if (options_.portDevice || options_.gpioChip) {
        for (const QString& name : std::as_const(given_)) {
            if (name.startsWith(QLatin1String("--sim-")))
                return {name, QStringLiteral("%1 cannot be used with %2: the simulation options "
                                             "apply only to the simulated tracker")
                                  .arg(nameOf(name), nameOf("--port"))};
        }
    }
    return {};
}

// Gives either options or an error text, never both. The arguments have to come without the
// program's own name, which would be refused as an unexpected argument. A request for help returns
// options with help set and no error, whatever else is on the line.
ParseResult parseCommandLine(const QStringList& arguments)
{
    OptionReader reader;
    bool help = false;
    QString firstError;
    QStringList given; // option names in the order given, for the twice check
    // Keeps the first error only, since those that follow on the same line may be no more than its
    // consequences.
    auto fail = [&firstError](const QString& error) {
        if (firstError.isEmpty())
            firstError = error;
    };

    // The whole line is read even after an error, so that --help anywhere still wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (isHelp(argument)) {
            help = true;
            continue;
        }
        if (!looksLikeOption(argument)) {
            fail(QStringLiteral("unexpected argument '%1'").arg(argument));
            continue;
        }
        // Only the first '=' separates name and value, so "--gpio-lines=d0=17,d1=27" gives the
        // name "--gpio-lines" and the value "d0=17,d1=27".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const OptionSpec* spec = findOption(name);
        if (spec == nullptr) {
            // "--help=x" gets this far because isHelp() matches whole arguments only, and it
            // deserves a better message than an unknown option.
            fail(isHelp(name) ? QStringLiteral("%1 takes no value").arg(name)
                              : QStringLiteral("unknown option '%1'").arg(name));
            continue;
        }
        // A switch takes nothing from the next argument. The result of read() can be dropped,
        // because the case of each switch sets its flag and returns an empty text.
        if (spec->valueName == nullptr) {
            if (equals >= 0)
                fail(QStringLiteral("%1 takes no value").arg(name));
            else if (given.contains(name))
                fail(QStringLiteral("%1 given twice").arg(name));
            else
                reader.read(name);
            given.append(name);
            continue;
        }
        // After '=' the text is taken whatever it looks like, so "--sim-log=-x" does name a file
        // "-x". As a separate argument it has to pass takesAsValue(), and the index moves on only
        // when it is taken.
        QString value;
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size() && takesAsValue(*spec, arguments.at(i + 1)))
            value = arguments.at(++i);
        // Covers "--port=", "--port" at the end of the line and "--port --web" alike. In the last
        // case "--web" has not been consumed and is read as an option of its own in the next
        // round.
        if (value.isEmpty()) {
            fail(QStringLiteral("%1 needs a value (%2)").arg(name, QLatin1String(spec->valueName)));
            continue;
        }
        // Tested after the value has been consumed, so that the value of a repeated option is not
        // reported as a stray argument. --sim-fault may come again with another name; the same
        // fault twice is refused by its own check.
        if (spec->option != Option::SimFault && given.contains(name)) {
            fail(QStringLiteral("%1 given twice").arg(name));
            continue;
        }
        given.append(name);
        const QString error = reader.read(name, value);
        if (!error.isEmpty())
            fail(error);
    }

    // Help wins over any error and skips finish(), so an incomplete combination of options does
    // not stand in its way.
    if (help) {
        ProgramOptions options = reader.options();
        options.help = true;
        return {options, {}};
    }
    if (!firstError.isEmpty())
        return {std::nullopt, firstError};
    // The rules between options are applied only to a line without errors, because a value refused
    // earlier would look like an option that is missing.
    if (const OptionRefusal refusal = reader.finish(); !refusal.text.isEmpty())
        return {std::nullopt, refusal.text};
    return {reader.options(), {}};
}

// True for "-8" and "-03:30", false for "-x" and for "5". Unlike takesAsValue() it does not ask
// which option the text belongs to.
bool isMinusValue(const QString& argument)
{
    return argument.startsWith(u'-') && (looksLikeNumber(argument) || zoneMinutesOfText(argument));
}

RunOptions runOptionsOf(const ProgramOptions& options)
{
    RunOptions run;
    // Without a value above 0 the watch in RunOptions keeps its default. The seconds may have a
    // fraction: 2.5 becomes 2500000000 nanoseconds, and anything finer than a nanosecond is cut
    // off.
    if (options.motorWatch > 0.0)
        run.motorWatch = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(options.motorWatch));
    run.unattended = options.unattended;
    run.heartbeat = options.heartbeat;
    return run;
}

// Converts without a test for 0, unlike the motor watch, as this option's row offers no "off" and
// number() accepts only values above its lower bound.
std::chrono::nanoseconds driveGuardTimeOf(const ProgramOptions& options)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(options.driveGuard));
}

namespace {

// Together with the column below this leaves 79 - 27 = 52 characters for a line of description.
constexpr qsizetype kHelpWidth = 79;  // at most, like the rest of the text
constexpr qsizetype kHelpColumn = 27; // where the descriptions start

// One entry of the option list: the option at the left, its description
// wrapped in the column to the right, or below when the option is too wide.
QString helpEntry(const QString& option, const QString& description)
{
    const QString indent(kHelpColumn, u' ');
    QString entry = QStringLiteral("  ") + option;
    QString line;
    // At least two spaces have to remain between option and description, so up to 25 characters
    // fit beside it. "  --port DEVICE" has 15 and shares its line; "  --sim-clock
    // YYYY-MM-DDTHH:MM:SS" has 33 and gets one of its own.
    if (entry.size() + 2 > kHelpColumn) {
        line = indent;
        entry += u'\n';
    } else {
        line = entry.leftJustified(kHelpColumn);
        // The option's text now lives in the padded line, and emptying the entry keeps it from
        // appearing twice when the two are joined at the end.
        entry.clear();
    }
    bool first = true;
    for (const QString& word : description.split(u' ')) {
        // The 1 stands for the space before the word, and a line of exactly 79 characters still
        // fits. The first word of a line never wraps, so a word too long for the column is written
        // past the edge instead of leaving an empty line.
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            entry += line + u'\n';
            line = indent;
            first = true;
        }
        line += (first ? QString() : QStringLiteral(" ")) + word;
        first = false;
    }
    // The last line is still open when the words run out, so it is added here with its line break.
    return entry + line + u'\n';
}

} // namespace

// Builds the option and fault lists from the tables, so a new row appears there by itself. The
// usage lines and the closing notes are plain text and have to be kept in step by hand.
QString commandLineHelp()
{
    // The defaults are read from a fresh ProgramOptions, so the help shows the values that really
    // apply when an option is left out.
    const ProgramOptions defaults;
    QString options;
    for (const OptionSpec& spec : kOptions) {
        QString description = QLatin1String(spec.help);
        // Only rows with a number pointer get their bounds and default appended; the others carry
        // such facts in their own help text.
        if (spec.number)
            description +=
                QStringLiteral(", %1 (default %2)")
                    .arg(rangeText(spec.range), spec.defaultText != nullptr
                                                    ? QLatin1String(spec.defaultText)
                                                    : plainNumber(defaults.*spec.number));
        const QString option = spec.valueName == nullptr
                                   ? QLatin1String(spec.name)
                                   : QStringLiteral("%1 %2").arg(QLatin1String(spec.name),
                                                                 QLatin1String(spec.valueName));
        options += helpEntry(option, description);
    }
    options += helpEntry(QStringLiteral("-h, --help"), QStringLiteral("show this help and exit"));

    QString faults;
    // The names are padded on the right to 20 characters, the length of "forward-stuck-closed", so
    // the descriptions line up. A longer name would push its description out of the column.
    for (const FaultSpec& fault : kFaults)
        faults += QStringLiteral("  %1  %2\n")
                      .arg(QLatin1String(fault.name), -20)
                      .arg(QLatin1String(fault.description));
    // Both lists go in through a single arg() call, so a percent sign followed by a digit inside
    // one of them would not be taken for a place to fill. Each list already ends in a line break,
    // which is why none is added after it before the blank line.
    return QStringLiteral(
               "Usage: zenitra [--port DEVICE | --port gpio:CHIP --gpio-lines MAP |\n"
               "                simulation options] [--motor-watch SECONDS]\n"
               "               [--drive-guard SECONDS] [--heartbeat LINE] [--unattended]\n"
               "               [--automatic] [--place NAME | --lat DEGREES --lon DEGREES]\n"
               "               [--zone Z] [--dst D]\n"
               "               [--journal DIR [--journal-days N] | --no-journal]\n"
               "               [--web ADDRESS:PORT [--web-allow NETWORK[,NETWORK...]]\n"
               "                [--web-name NAME[,NAME...]] [--web-control] [--web-tls]]\n"
               "       zenitra --show-key | --new-key\n"
               "\n"
               "Zenitra computes the sun's position and drives a single-axis solar-panel\n"
               "tracker through the PC's parallel port or a Linux board's own GPIO lines.\n"
               "Without --port the program runs on the simulated tracker.\n"
               "\n"
               "Options:\n"
               "%1"
               "\n"
               "Faults of the simulated tracker:\n"
               "%2"
               "\n"
               "Options with a value (in capitals above) take it as the next argument or\n"
               "after '=' (--sim-speed=2.5).\n"
               "Numbers are written with a point, whatever the locale, and may have a sign\n"
               "and an exponent (1e3). The --sim- options cannot be used with --port.\n"
               "The --web- options need --web; --show-key and --new-key need no --web.\n")
        .arg(options, faults);
}
