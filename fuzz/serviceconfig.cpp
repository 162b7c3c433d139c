// The service's configuration file under a fuzzer: the input is the file's
// bytes. Whatever they are, the reader gives a configuration or one line
// beginning with the file's name, never both; a configuration runs
// unattended and automatic with a journal, a motor watch within its bounds,
// a tolerance from 0 to 10, a port or the simulation (never simulation
// options with a port), a GPIO map exactly with a chip, and a place; and a
// Turkish default locale reads the same bytes the same way.

#include "service/serviceconfig.h"
#include "tracker/trackerengine.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray* currentInput = nullptr;

const QString kName = QStringLiteral("/etc/zenitra/zenitra-service.toml");

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    const QByteArray input = currentInput != nullptr ? *currentInput : QByteArray();
    std::fprintf(stderr, "fuzz_serviceconfig: %s %s; input (%lld bytes) begins %s\n", what,
                 qPrintable(detail), static_cast<long long>(input.size()),
                 input.left(64).toHex(' ').constData());
    std::abort();
}

bool inRange(double value, double above, double atMost)
{
    return std::isfinite(value) && value > above && value <= atMost;
}

void checkConfig(const ServiceConfig& config)
{
    const ProgramOptions& options = config.options;
    const ProgramOptions defaults;
    if (!options.unattended || !options.automatic || options.help)
        fail("the service was not set to run unattended and automatic");
    if (!options.journal || options.journal->isEmpty() || options.noJournal)
        fail("the service runs without a journal");
    if (!inRange(options.motorWatch, kMotorWatchAbove, kMotorWatchMax))
        fail("the motor watch is off or past its bounds", QString::number(options.motorWatch));
    if (!inRange(options.driveGuard, kDriveGuardAbove, kDriveGuardMax))
        fail("the drive guard left its bounds", QString::number(options.driveGuard));
    if (config.tolerance < kToleranceMinimum || config.tolerance > kToleranceMaximum)
        fail("the tolerance left its bounds", QString::number(config.tolerance));
    if (config.placesFile.isEmpty())
        fail("no places file");
    if (options.gpioChip.has_value() != options.gpioLines.has_value())
        fail("a GPIO chip without its map, or a map without a chip");
    if (options.portDevice && options.gpioChip)
        fail("both a ppdev port and a GPIO chip");
    if ((options.portDevice || options.gpioChip) &&
        (options.simSpeed != defaults.simSpeed ||
         options.simForwardLimit != defaults.simForwardLimit || options.simStartAngle ||
         options.simLog || options.simClock || options.simClockRate != defaults.simClockRate ||
         !options.simFaults.isEmpty() || options.simWatchdog != defaults.simWatchdog))
        fail("simulation options were taken with a port");
    if (options.place.has_value() ==
        (options.latitude.has_value() || options.longitude.has_value()))
        fail("no place, or a name and a latitude together");
    if (options.latitude.has_value() != options.longitude.has_value())
        fail("a latitude without a longitude, or the other way round");
    if (options.automaticDaylightSaving && !options.zoneName)
        fail("daylight saving auto without a zone's name");
    if (options.zoneMinutes && options.zoneName)
        fail("an offset and a zone's name together");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        setenv("TZ", "Europe/Berlin", 1);
        setenv("STATE_DIRECTORY", "/var/lib/zenitra", 1);
        return true;
    }();
    (void)once;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    currentInput = &bytes;

    QLocale::setDefault(QLocale::c());
    const ServiceConfigResult result = readServiceConfigText(bytes, kName);
    if (result.config.has_value() == !result.error.isEmpty())
        fail("the reader gave a configuration and an error, or neither", result.error);
    if (result.error.contains(u'\n'))
        fail("the error is more than one line", result.error);
    if (!result.error.isEmpty() && !result.error.startsWith(kName + u':'))
        fail("the error does not begin with the file's name", result.error);
    if (result.config)
        checkConfig(*result.config);

    // Numbers are read as the file spells them, whatever the locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const ServiceConfigResult turkish = readServiceConfigText(bytes, kName);
    QLocale::setDefault(QLocale::c());
    if (turkish.error != result.error || turkish.config.has_value() != result.config.has_value() ||
        (turkish.config &&
         (turkish.config->options.latitude != result.config->options.latitude ||
          turkish.config->options.motorWatch != result.config->options.motorWatch)))
        fail("a Turkish locale reads the file otherwise", turkish.error);
    return 0;
}
