#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What GET /api/journal/YYYY-MM-DD answers: the day file at `path` (the
// caller has checked the date and made the path) as one compact JSON object:
//
//   found (false: no file, an empty day), error (null, or why it could not be
//   read, in Turkish), count (the rows that read), skipped (lines that are no
//   row of ours), truncated (more rows than `limit`: the first `limit` are
//   given), rows [{realTime (with its offset), programClock (local time, as
//   the journal keeps it), event ("manual-start", ...), motorAngleDeg,
//   targetAngleDeg, lines (null where not read) {d0, d1, s3Reed, s4HomeEnd,
//   s5ForwardEnd}, text, sunAltitudeDeg, sunAzimuthDeg}]; a number the row
//   does not hold is null.
//
// The file is read as the day chart reads it: never a wait on anything but
// a regular file, never more than the largest day.
QByteArray journalDayJson(const QString& path, qsizetype limit);

// The rows a day's answer holds at most, by default: a day of a row a
// second is 86 400.
inline constexpr qsizetype kJournalDayRowLimit = 20000;
