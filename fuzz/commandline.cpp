// The program's command line under a fuzzer: the input is the arguments,
// split at NUL and newline bytes. Whatever they are, parseCommandLine gives
// options or a one-line error naming what it refused, never both; --help
// anywhere gives help; the options keep the bounds the help states, the
// faults given are known and agree, the simulation options never come with
// --port, and nothing depends on the locale. The help text fits the terminal.

#include "app/commandline.h"
#include "fuzz/arguments.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Points at the array local to the running LLVMFuzzerTestOneInput call, so that fail can print the
// input from any depth without it being passed down. It is null outside that span, as when
// checkHelp runs before the first input is set.
const QByteArray* currentInput = nullptr;

// Ends the process with std::abort, which libFuzzer records as a crash. Since it never returns, a
// check may rely on what the checks before it tested.
[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    // A failure in checkHelp comes before any input is set; it then reports 0 bytes instead of
    // reading through a null pointer.
    const QByteArray input = currentInput != nullptr ? *currentInput : QByteArray();
    std::fprintf(stderr, "fuzz_commandline: %s %s; input (%lld bytes) begins %s\n", what,
                 qPrintable(detail), static_cast<long long>(input.size()),
                 input.left(64).toHex(' ').constData());
    std::abort();
}

// The lower bound is excluded and the upper included: with above 0.0, a value of 0 fails and one
// equal to atMost passes. NaN and the infinities never pass.
bool inRange(double value, double above, double atMost)
{
    return std::isfinite(value) && value > above && value <= atMost;
}

// Only the exact words count, so "--help=1" is no request for help. Used as the predicate over all
// arguments, whatever stands before them.
bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// Some argument, the option before its '=' or the value after it, stands in the error.
bool namesAnArgument(const QString& error, const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // For "--sim-speed=fast" an error holding just "--sim-speed" or just "fast" is enough. The
        // split is at the first '=', so later ones stay in the value.
        const qsizetype equals = argument.indexOf(u'=');
        if (error.contains(argument) || (equals >= 0 && (error.contains(argument.left(equals)) ||
                                                         error.contains(argument.mid(equals + 1)))))
            return true;
    }
    // Also reached with no arguments at all, so an error for an empty command line counts as a
    // failure.
    return false;
}

// An option that differs from its default came from its own option.
bool givenAs(const QStringList& arguments, const char* name)
{
    const QString option = QLatin1String(name);
    for (const QString& argument : arguments) {
        // The '=' is part of the prefix so that "--sim-clock-rate=2" does not pass for
        // "--sim-clock".
        if (argument == option || argument.startsWith(option + u'='))
            return true;
    }
    return false;
}

void checkFaults(const QStringList& faults)
{
    for (qsizetype i = 0; i < faults.size(); ++i) {
        if (!simFaultNames().contains(faults.at(i)))
            fail("an unknown fault was taken", faults.at(i));
        // Searching from i + 1 keeps a fault from matching itself, and finds a pair when its first
        // member is reached.
        if (faults.indexOf(faults.at(i), i + 1) >= 0)
            fail("a fault was taken twice", faults.at(i));
    }
    // Either fault alone is fine, and so are different faults on the two parts, such as
    // home-stuck-open with forward-stuck-closed.
    for (const char* part : {"home", "forward"}) {
        const QString open = QStringLiteral("%1-stuck-open").arg(QLatin1String(part));
        const QString closed = QStringLiteral("%1-stuck-closed").arg(QLatin1String(part));
        if (faults.contains(open) && faults.contains(closed))
            fail("a switch was taken stuck open and closed", open);
    }
}

// Runs only on a parse that gave options, those with help set included. The bounds come first, so
// the comparisons with the defaults further down see finite numbers.
void checkOptions(const ProgramOptions& options, const QStringList& arguments)
{
    const ProgramOptions defaults;
    if (!inRange(options.simSpeed, 0.0, kSimSpeedMax))
        fail("the speed left its bounds", QString::number(options.simSpeed));
    if (!inRange(options.simForwardLimit, kSimForwardLimitAbove, kSimForwardLimitMax))
        fail("the forward limit left its bounds", QString::number(options.simForwardLimit));
    if (!inRange(options.simClockRate, 0.0, kSimClockRateMax))
        fail("the clock rate left its bounds", QString::number(options.simClockRate));
    // 0.0 is accepted beside the range because it stands for no watch; the check of runOptionsOf
    // below relies on the same meaning.
    if (options.motorWatch != 0.0 && !inRange(options.motorWatch, kMotorWatchAbove, kMotorWatchMax))
        fail("the motor watch left its bounds", QString::number(options.motorWatch));
    if (!inRange(options.driveGuard, kDriveGuardAbove, kDriveGuardMax))
        fail("the drive guard left its bounds", QString::number(options.driveGuard));
    // An option not given is an empty optional. One that holds an empty string is the case refused
    // here.
    if ((options.portDevice && options.portDevice->isEmpty()) ||
        (options.simLog && options.simLog->isEmpty()))
        fail("an empty device or log name was taken");
    if (options.simClock && !options.simClock->isValid())
        fail("an invalid clock start was taken");
    checkFaults(options.simFaults);

    const struct
    {
        // Works in one direction only: an option given with its default value leaves this false
        // and passes. Exact comparison of doubles is right here, since an untouched field holds
        // the very value that defaults holds.
        bool changed;
        const char* option;
    } fromTheirOptions[] = {
        {options.portDevice.has_value(), "--port"},
        {options.simSpeed != defaults.simSpeed, "--sim-speed"},
        {options.simForwardLimit != defaults.simForwardLimit, "--sim-forward-limit"},
        {options.simLog.has_value(), "--sim-log"},
        {options.simClock.has_value(), "--sim-clock"},
        {options.simClockRate != defaults.simClockRate, "--sim-clock-rate"},
        {!options.simFaults.isEmpty(), "--sim-fault"},
        {options.motorWatch != defaults.motorWatch, "--motor-watch"},
        {options.driveGuard != defaults.driveGuard, "--drive-guard"},
        {options.unattended, "--unattended"},
    };
    for (const auto& field : fromTheirOptions) {
        if (field.changed && !givenAs(arguments, field.option))
            fail("an option was set without being given", QLatin1String(field.option));
    }

    // With help set the combination is let through. The motor watch, the drive guard and
    // --unattended are not simulation options and may stand beside --port. A simulation number
    // equal to its default cannot be noticed here.
    if (!options.help && options.portDevice &&
        (options.simSpeed != defaults.simSpeed ||
         options.simForwardLimit != defaults.simForwardLimit || options.simLog ||
         options.simClock || options.simClockRate != defaults.simClockRate ||
         !options.simFaults.isEmpty()))
        fail("simulation options were taken with --port");

    const RunOptions run = runOptionsOf(options);
    // A watch of 0.0 must give an empty optional and a watch above it a set one, so "off" never
    // reaches the run as a duration of zero.
    if (run.motorWatch.has_value() != (options.motorWatch > 0.0))
        fail("the motor watch was switched other than asked");
    // The bound is compared as a floating-point duration, so a fraction of a second in it is not
    // cut off. A count of exactly 0 passes.
    if (run.motorWatch && (run.motorWatch->count() < 0 ||
                           *run.motorWatch > std::chrono::duration<double>(kMotorWatchMax)))
        fail("the motor watch runs for longer than its bound or for less than nothing");
}

// Doubles are compared exactly because both sides come from the same arguments. A field added to
// ProgramOptions has to be added here too, or a difference in it between the locales goes
// unnoticed.
bool sameOptions(const ProgramOptions& a, const ProgramOptions& b)
{
    return a.portDevice == b.portDevice && a.simSpeed == b.simSpeed &&
           a.simForwardLimit == b.simForwardLimit && a.simLog == b.simLog &&
           a.simClock == b.simClock && a.simClockRate == b.simClockRate &&
           a.simFaults == b.simFaults && a.motorWatch == b.motorWatch &&
           a.driveGuard == b.driveGuard && a.unattended == b.unattended && a.help == b.help;
}

// Every line of the help at most 79 characters, the whole ending with a
// newline, and every fault named in it.
void checkHelp()
{
    const QString help = commandLineHelp();
    if (!help.endsWith(u'\n'))
        fail("the help does not end with a newline");
    for (const QString& line : help.split(u'\n')) {
        // The size counts UTF-16 units. The final newline makes split give an empty last entry,
        // which passes.
        if (line.size() > 79)
            fail("a help line is wider than the terminal", line);
    }
    for (const QString& fault : simFaultNames()) {
        if (!help.contains(fault))
            fail("the help does not name a fault", fault);
    }
}

} // namespace

// Called once for each input in the same process, so statics and the default locale carry over
// from call to call. A broken rule aborts, so returning at all means that the input passed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A zone with daylight saving, so that a start in the skipped hour of the
    // spring change can be given; set before anything asks for local time.
    static const bool once = [] {
        setenv("TZ", "Europe/Berlin", 1);
        // The help takes nothing from the input, so one check in the process is enough.
        checkHelp();
        return true;
    }();
    (void)once;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    currentInput = &bytes;
    const QStringList arguments = argumentsOf(bytes);

    QLocale::setDefault(QLocale::c());
    const ParseResult result = parseCommandLine(arguments);
    // The two sides are equal in just the two bad cases: options with an error (true and true),
    // and neither (false and false).
    if (result.options.has_value() == !result.error.isEmpty())
        fail("the parse gave options and an error, or neither", result.error);
    if (result.error.contains(u'\n'))
        fail("the error is more than one line", result.error);
    if (!result.error.isEmpty() && !namesAnArgument(result.error, arguments))
        fail("the error names no argument", result.error);
    const bool helpAsked = std::any_of(arguments.cbegin(), arguments.cend(), isHelp);
    // A refused line counts as no help, so "--help" next to a bad argument must still parse and
    // give help.
    if (helpAsked != (result.options && result.options->help))
        fail("--help was given and no help asked for, or the other way round");
    if (result.options)
        checkOptions(*result.options, arguments);

    // Numbers are written with a point whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Turkish writes one and a half as "1,5", so a parser that used the default locale would read
    // "1.5" differently here.
    const ParseResult turkish = parseCommandLine(arguments);
    // Put back before the comparison, so that the next call starts from the C locale.
    QLocale::setDefault(QLocale::c());
    // has_value is compared before sameOptions runs, so both optionals are set by the time they
    // are dereferenced.
    if (turkish.error != result.error ||
        turkish.options.has_value() != result.options.has_value() ||
        (result.options && !sameOptions(*turkish.options, *result.options)))
        fail("the line reads differently in a Turkish locale", turkish.error);

    // bytes ends with this call; the pointer must not outlive it.
    currentInput = nullptr;
    return 0;
}
