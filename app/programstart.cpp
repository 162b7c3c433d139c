/*
 * Turns the parsed options into the journal writer, the program's clock and the port's name for
 * the start row. The functions share no state, so the caller sets their order: runProgram opens
 * the journal first, and a folder that cannot be used ends the start before a port is chosen.
 */
#include "app/programstart.h"

#include "app/commandline.h"
#include "journal/journalfile.h"
#include "journal/journalwriter.h"
#include "toolkit/scaledclock.h"
#include "toolkit/zoneoffset.h"

#include <QTimeZone>

#include <optional>

std::unique_ptr<JournalWriter> openJournal(const ProgramOptions& options,
                                           std::function<void(const JournalRow&)> echo)
{
    if (!options.journal)
        return {};
    // On a simulated clock the days are no real days: nothing is removed.
    const std::optional<int> keepDays =
        options.simClock ? std::nullopt : std::optional(options.journalDays);
    // The date handed to the file is the computer's own, even when the program's clock is
    // simulated.
    return std::make_unique<JournalWriter>(
        std::make_unique<JournalFile>(
            *options.journal, [] { return QDate::currentDate(); }, keepDays),
        JournalWriter::Seams{}, std::move(echo));
}

std::unique_ptr<Clock> programClockOf(const ProgramOptions& options)
{
    const std::optional<QTimeZone> named =
        options.zoneName ? std::optional(QTimeZone(options.zoneName->toUtf8())) : std::nullopt;
    std::optional<QDateTime> start;
    if (options.simClock) {
        const QTimeZone zone = named.value_or(QTimeZone::systemTimeZone());
        start = zoneLocalInstant(zone, options.simClock->date(), options.simClock->time())
                    .instant.toTimeZone(zone);
        // The instant stays the same; without a named zone it is expressed as Qt's local time, not
        // in a zone object.
        if (!named)
            start = start->toLocalTime();
    }
    return makeProgramClock(start, options.simClockRate, named);
}

QString portText(const ProgramOptions& options)
{
    if (options.portDevice)
        return *options.portDevice;
    // Reached without a device, which wins when both are set; a chip "gpiochip0" gives
    // "gpio:gpiochip0".
    if (options.gpioChip)
        return QStringLiteral("gpio:") + *options.gpioChip;
    return QStringLiteral("benzetim");
}
