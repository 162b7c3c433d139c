#pragma once

#include "port/gpioport.h"
#include "port/mechanics.h"
#include "port/services.h"
#include "web/weboptions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the executable was asked to run on: the real port, or the simulated
// tracker with its settings. The windows themselves take no arguments.
struct ProgramOptions
{
    std::optional<QString> portDevice;    // --port: a ppdev device; none = the simulated tracker
    std::optional<QString> gpioChip;      // --port gpio:CHIP: a GPIO chip as libgpiod looks it up
    std::optional<GpioLineMap> gpioLines; // --gpio-lines: the chip's line for each tracker line
    double simSpeed = 3.0;               // --sim-speed: degrees per second while a drive line is on
    double simForwardLimit = 156.0;      // --sim-forward-limit: where the forward end switch closes
    std::optional<double> simStartAngle; // --sim-start-angle: where the simulated panel stands
    std::optional<QString> simLog;       // --sim-log: the simulated tracker's state log
    std::optional<QDateTime> simClock; // --sim-clock: the program's clock starts here (local time)
    double simClockRate = 1.0;         // --sim-clock-rate: how much faster the program's clock runs
    QStringList simFaults;             // --sim-fault: names from simFaultNames(), as given
    double motorWatch = 0.0;           // --motor-watch: seconds without a reed change; 0 = off
    double driveGuard = 0.5;           // --drive-guard: seconds the tracker's thread may be silent
    bool unattended = false;           // --unattended: automatic run waits through the night
    bool automatic = false;            // --automatic: automatic run from home at start
    // The place for this run, put into the main window's fields at start and
    // never kept: a name of the places list, or a latitude and a longitude
    // (checked, as given, with a point); the zone in minutes east of
    // universal time, the daylight saving in hours.
    std::optional<QString> place;         // --place
    std::optional<QString> latitude;      // --lat
    std::optional<QString> longitude;     // --lon
    std::optional<int> zoneMinutes;       // --zone
    std::optional<QString> zoneName;      // --zone NAME: the program's clock runs in it ("Sistem")
    std::optional<int> daylightSaving;    // --dst
    bool automaticDaylightSaving = false; // --dst auto: the named zone's summer time
    std::optional<int> heartbeat;         // --heartbeat dN: the data line the monitor toggles
    double simWatchdog = 0.0;       // --sim-watchdog: seconds the heartbeat may stand; 0 = off
    std::optional<QString> journal; // --journal: the folder of the operator's journal
    bool noJournal = false;         // --no-journal: none (the default, for the launcher)
    int journalDays = 400;          // --journal-days: days of journal files kept
    WebOptions web;                 // --web and the options that go with it
    bool help = false;              // --help / -h: print commandLineHelp() and do nothing else
    // --show-key, --new-key: the web key shown or made anew, printed, and no run
    WebKeyAction keyAction = WebKeyAction::None;
};

// Either options or a one-line error naming the offending argument.
struct ParseResult
{
    std::optional<ProgramOptions> options;
    QString error;
};

// The bounds the simulation's numbers must keep; the speed and the clock rate
// must also be greater than 0. The help states them as the checks apply them.
inline constexpr double kSimSpeedMax = 360.0; // a turn a second: far past any tracker's motor
// The simulated tracker's home angle, which no option changes: the forward
// end lies past it.
inline constexpr double kSimForwardLimitAbove = mechanics::kHomeAngle;
inline constexpr double kSimForwardLimitMax = 180.0; // the panel never goes past lying flat
inline constexpr double kSimClockRateMax = 1e6;      // keeps the scaled clock far from overflow
inline constexpr double kMotorWatchAbove = 0.01;     // ten monitor ticks: a shorter watch trips
                                                     // before any motor has moved a half step
inline constexpr double kMotorWatchMax = 3600.0;     // an hour without a reed change is no watch
inline constexpr double kDriveGuardAbove = 0.05;     // fifty monitor ticks: shorter, a busy
                                                     // desktop would stop the motor for nothing
inline constexpr double kDriveGuardMax = 10.0;       // past this a motor could run far beyond
                                                     // its target before the guard acts
inline constexpr double kSimWatchdogAbove = 0.005;   // five monitor ticks: a shorter one would
                                                     // cut the power between two beats
inline constexpr double kSimWatchdogMax = 60.0;      // a minute without a beat is no watchdog
inline constexpr int kJournalDaysMax = 36500;        // a hundred years of days
// The simulated panel starts anywhere from its home end to its forward end.
inline constexpr double kSimStartAngleLowest = mechanics::kHomeAngle;

// The faults the simulated tracker can be told to have, in the order of the help.
const QStringList& simFaultNames();

// A GPIO map as it is read, line by line: "s3=22:up" is add("s3", "22:up").
// Each refusal begins with `name`, what the reader calls the map.
struct GpioMapReading
{
    GpioLineMap map;
    QStringList seen; // the lines added, in order

    // Reads one line; the refusal, or empty when it holds.
    QString add(const QString& name, const QString& lineName, const QString& text);
    // The first of the five tracker lines not added yet, refused; empty when all are.
    QString missing(const QString& name) const;
};

// A refusal of the options together, and the option it is about ("--lat").
struct OptionRefusal
{
    QString option;
    QString text; // empty: the options hold
};

// Reads options one at a time with the command line's checks and in its
// words, for parseCommandLine() and for readers of another form (the
// service's configuration file), whose refusals call each option by that
// reader's name for it: "place.latitude: '95' is not a latitude from -90 to 90".
class OptionReader
{
public:
    // `nameOf` gives the reader's name for an option ("--lat"); without it
    // the refusals name the option itself.
    explicit OptionReader(std::function<QString(const QString& option)> nameOf = {});

    // Reads one option's value ("--lat", "95"); a switch takes none. Returns
    // the refusal, empty when the value holds. Neither an option given twice
    // nor a missing value is this reader's to refuse.
    QString read(const QString& option, const QString& value = {});
    // Reads one line of the GPIO map, as --gpio-lines reads "s3=22:up", for a
    // reader that holds the lines apart; finish() wants all five.
    QString readGpioLine(const QString& line, const QString& text);
    // The checks across the options, once all are read: --gpio-lines with a
    // chip, the heartbeat's line, the place, the web's options with --web, the
    // simulation without --port, ...
    OptionRefusal finish();

    const ProgramOptions& options() const { return options_; }

private:
    QString nameOf(const QString& option) const;
    QString nameOf(const char* option) const;
    OptionRefusal placeRefusal() const;
    OptionRefusal heartbeatRefusal() const;
    OptionRefusal webRefusal() const;

    std::function<QString(const QString&)> nameOf_;
    ProgramOptions options_;
    QStringList given_;      // the options read, in order
    QString startAngleText_; // --sim-start-angle as given, for its range's refusal
    GpioMapReading gpioLines_;
};

// Reads the executable's arguments, without the program name: main() passes
// QCoreApplication::arguments().mid(1) after the application object has taken
// Qt's own options (-platform, -style, ...) out of the list.
//
// Every option but the switches (--unattended, --automatic, --no-journal,
// --web-control, --web-tls, --show-key, --new-key) takes its value as the next
// argument or after '='. A next argument that begins with '-' and is not a
// number (or, after --zone, an offset) is taken for an option, so
// "--sim-log --port x" reports the missing log name.
// Numbers are written with a point whatever the locale, with or without a
// sign and an exponent (2.5, +3, 1e1, 2.5E-1); words such as "inf" and "nan"
// are no numbers.
// --help anywhere wins over everything else on the line, errors included.
ParseResult parseCommandLine(const QStringList& arguments);

// A value that begins with a minus as Qt's own options do: a negative number
// ("--lat -33.9") or a zone west of universal time ("--zone -03:30").
bool isMinusValue(const QString& argument);

// The run options the windows take from the command line.
RunOptions runOptionsOf(const ProgramOptions& options);
// The drive guard's time.
std::chrono::nanoseconds driveGuardTimeOf(const ProgramOptions& options);

// The English usage text for the terminal, ending with a newline.
QString commandLineHelp();
