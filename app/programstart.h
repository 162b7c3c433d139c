#pragma once

#include <QString>

#include <functional>
#include <memory>

class Clock;
class JournalWriter;
struct JournalRow;
struct ProgramOptions;

// What both programs, the desktop one and the service, make from their
// options before anything runs.

// The journal's folder, made and checked, and the writer's thread that keeps
// its files; none without a journal folder. Throws zenitra::HandlerError
// when the folder cannot be made or is no folder. `echo` hears of each row
// on the writer's thread (see JournalWriter::Echo).
std::unique_ptr<JournalWriter> openJournal(const ProgramOptions& options,
                                           std::function<void(const JournalRow&)> echo = {});

// The program's clock: in the zone the options name, or the system's. A
// simulated clock's start is that zone's clock time, the hour skipped in
// spring read with the offsets before the change and the one shown twice in
// autumn with summer's, as a typed time is.
std::unique_ptr<Clock> programClockOf(const ProgramOptions& options);

// The port as the start row names it: the device, "gpio:CHIP" or "benzetim".
QString portText(const ProgramOptions& options);
