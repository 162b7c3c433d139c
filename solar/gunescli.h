#pragma once

#include <QStringList>
#include <QTextStream>

// The calculator tool zenitra-gunes: the sun calculation for one clock time,
// or for a table of clock times as CSV, printed as the main window shows it.
// `args` are the arguments after the program's name. Returns the exit status:
// 0 when done (also for --help), 2 for a bad, missing or repeated argument,
// which is named in one line on `err`.
int runGunesCli(const QStringList& args, QTextStream& out, QTextStream& err);
