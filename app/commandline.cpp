#include "app/commandline.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

enum class Option
{
    Port,
    SimSpeed,
    SimForwardLimit,
    SimLog,
    SimClock,
    SimClockRate,
    SimFault
};

struct OptionSpec
{
    Option option;
    const char* name;
    const char* valueName;
};

constexpr std::array kOptions{
    OptionSpec{Option::Port, "--port", "DEVICE"},
    OptionSpec{Option::SimSpeed, "--sim-speed", "DEG_PER_S"},
    OptionSpec{Option::SimForwardLimit, "--sim-forward-limit", "DEG"},
    OptionSpec{Option::SimLog, "--sim-log", "FILE"},
    OptionSpec{Option::SimClock, "--sim-clock", "YYYY-MM-DDTHH:MM:SS"},
    OptionSpec{Option::SimClockRate, "--sim-clock-rate", "N"},
    OptionSpec{Option::SimFault, "--sim-fault", "NAME"},
};

const OptionSpec* findOption(const QString& name)
{
    for (const OptionSpec& spec : kOptions) {
        if (name == QLatin1String(spec.name))
            return &spec;
    }
    return nullptr;
}

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// A plain decimal with a point: no exponent, no separators, no spaces, no
// words such as "inf", so that what the installer typed is what runs.
bool looksLikeNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    return number.match(text).hasMatch();
}

// "--sim-log -x" more likely forgot the file than names one called "-x";
// "--sim-speed -1" is a (bad) speed and gets the range error.
bool looksLikeOption(const QString& argument)
{
    return argument.startsWith(u'-') && argument.size() > 1 && !looksLikeNumber(argument);
}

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
    auto switchOf = [](const QString& name) {
        return name.contains(QLatin1String("-stuck-")) ? name.section(u'-', 0, 0) : name;
    };
    return fault != other && switchOf(fault) == switchOf(other);
}

// Reads one option's value into the options; returns the error text, empty when it fits.
class ValueReader
{
public:
    ValueReader(const OptionSpec& spec, const QString& value, ProgramOptions& options)
        : option_(spec.option), name_(QLatin1String(spec.name)), value_(value), options_(options)
    {
    }

    QString read()
    {
        switch (option_) {
        case Option::Port:
            options_.portDevice = value_;
            return {};
        case Option::SimSpeed:
            return number(options_.simSpeed, 0.0, std::nullopt);
        case Option::SimForwardLimit:
            return number(options_.simForwardLimit, kSimForwardLimitAbove, kSimForwardLimitMax);
        case Option::SimLog:
            options_.simLog = value_;
            return {};
        case Option::SimClock:
            return dateTime();
        case Option::SimClockRate:
            return number(options_.simClockRate, 0.0, kSimClockRateMax);
        case Option::SimFault:
            return fault();
        }
        return {};
    }

private:
    QString number(double& target, double above, std::optional<double> atMost)
    {
        if (!looksLikeNumber(value_))
            return QStringLiteral("%1: '%2' is not a number (write it with a point, e.g. 2.5)")
                .arg(name_, value_);
        bool ok = false;
        const double parsed = QLocale::c().toDouble(value_, &ok);
        const bool inRange =
            ok && std::isfinite(parsed) && parsed > above && (!atMost || parsed <= *atMost);
        if (!inRange) {
            const QString bound = above == 0.0 ? QStringLiteral("greater than 0")
                                               : QStringLiteral("above %1").arg(above);
            const QString limit =
                atMost ? QStringLiteral(" and at most %1").arg(*atMost, 0, 'f', 0) : QString();
            return QStringLiteral("%1: '%2' must be %3%4").arg(name_, value_, bound, limit);
        }
        target = parsed;
        return {};
    }

    QString dateTime()
    {
        static const QRegularExpression form(
            QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$)"));
        const QRegularExpressionMatch match = form.match(value_);
        auto field = [&match](int n) { return match.captured(n).toInt(); };
        const QDate date = match.hasMatch() ? QDate(field(1), field(2), field(3)) : QDate();
        const QTime time = match.hasMatch() ? QTime(field(4), field(5), field(6)) : QTime();
        if (!date.isValid() || !time.isValid())
            return QStringLiteral("%1: '%2' is not a date and time of the form YYYY-MM-DDTHH:MM:SS")
                .arg(name_, value_);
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

    QString fault()
    {
        if (!simFaultNames().contains(value_))
            return QStringLiteral("%1: unknown fault '%2' (one of %3)")
                .arg(name_, value_, simFaultNames().join(QStringLiteral(", ")));
        if (options_.simFaults.contains(value_))
            return QStringLiteral("%1 %2 given twice").arg(name_, value_);
        for (const QString& other : std::as_const(options_.simFaults)) {
            if (contradicts(value_, other))
                return QStringLiteral("%1 %2 cannot be used with %1 %3").arg(name_, value_, other);
        }
        options_.simFaults.append(value_);
        return {};
    }

    Option option_;
    QString name_;
    const QString& value_;
    ProgramOptions& options_;
};

} // namespace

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

ParseResult parseCommandLine(const QStringList& arguments)
{
    ProgramOptions options;
    QString firstError;
    QStringList given; // option names in the order given, for the twice and --port checks
    auto fail = [&firstError](const QString& error) {
        if (firstError.isEmpty())
            firstError = error;
    };

    // The whole line is read even after an error, so that --help anywhere still wins.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (isHelp(argument)) {
            options.help = true;
            continue;
        }
        if (!looksLikeOption(argument)) {
            fail(QStringLiteral("unexpected argument '%1'").arg(argument));
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const OptionSpec* spec = findOption(name);
        if (spec == nullptr) {
            fail(isHelp(name) ? QStringLiteral("%1 takes no value").arg(name)
                              : QStringLiteral("unknown option '%1'").arg(name));
            continue;
        }
        QString value;
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size() && !looksLikeOption(arguments.at(i + 1)))
            value = arguments.at(++i);
        if (value.isEmpty()) {
            fail(QStringLiteral("%1 needs a value (%2)").arg(name, QLatin1String(spec->valueName)));
            continue;
        }
        if (spec->option != Option::SimFault && given.contains(name)) {
            fail(QStringLiteral("%1 given twice").arg(name));
            continue;
        }
        given.append(name);
        const QString error = ValueReader(*spec, value, options).read();
        if (!error.isEmpty())
            fail(error);
    }

    if (options.help)
        return {options, {}};
    if (!firstError.isEmpty())
        return {std::nullopt, firstError};
    if (options.portDevice) {
        for (const QString& name : std::as_const(given)) {
            if (name.startsWith(QLatin1String("--sim-")))
                return {std::nullopt,
                        QStringLiteral("%1 cannot be used with --port: the simulation options "
                                       "apply only to the simulated tracker")
                            .arg(name)};
        }
    }
    return {options, {}};
}

QString commandLineHelp()
{
    const ProgramOptions defaults;
    QString faults;
    for (const FaultSpec& fault : kFaults)
        faults += QStringLiteral("  %1  %2\n")
                      .arg(QLatin1String(fault.name), -20)
                      .arg(QLatin1String(fault.description));
    return QStringLiteral(
               "Usage: zenitra [--port DEVICE | simulation options]\n"
               "\n"
               "Zenitra computes the sun's position and drives a single-axis solar-panel\n"
               "tracker through the PC's parallel port. Without --port the program runs on\n"
               "the simulated tracker.\n"
               "\n"
               "Options:\n"
               "  --port DEVICE            drive the real tracker on this ppdev parallel port,\n"
               "                           e.g. /dev/parport0 (the user must be in group lp)\n"
               "  --sim-speed DEG_PER_S    degrees per second the simulated motor turns the\n"
               "                           panel, above 0 (default %1)\n"
               "  --sim-forward-limit DEG  angle at which the simulated forward end switch\n"
               "                           closes, above the home angle %2 and at most %3\n"
               "                           (default %4)\n"
               "  --sim-log FILE           write the simulated tracker's state to FILE, line\n"
               "                           by line\n"
               "  --sim-clock YYYY-MM-DDTHH:MM:SS\n"
               "                           start the program's clock at this local time\n"
               "                           (default: the system clock's time)\n"
               "  --sim-clock-rate N       run the program's date, time and sun N times faster,\n"
               "                           above 0 and at most %5 (default %6); the panel\n"
               "                           always moves in real time\n"
               "  --sim-fault NAME         give the simulated tracker a fault (see below); may\n"
               "                           be repeated\n"
               "  -h, --help               show this help and exit\n"
               "\n"
               "Faults of the simulated tracker:\n"
               "%7"
               "\n"
               "Options take their value as the next argument or after '=' (--sim-speed=2.5).\n"
               "Numbers are written with a point, whatever the locale. The --sim- options\n"
               "cannot be used with --port.\n")
        .arg(defaults.simSpeed)
        .arg(kSimForwardLimitAbove)
        .arg(kSimForwardLimitMax)
        .arg(defaults.simForwardLimit)
        .arg(kSimClockRateMax, 0, 'f', 0)
        .arg(defaults.simClockRate)
        .arg(faults);
}
