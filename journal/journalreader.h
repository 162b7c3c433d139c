#pragma once

#include "journal/journalrow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Reading one day file of the journal back, for the day chart: whatever the
// file holds, the rows that read, a count of the lines that did not, and never
// a wait or a crash.

// One day file as read.
struct JournalDay
{
    QList<JournalRow> rows; // in the file's order
    // Lines that are no row of ours: damaged (cut by a kill, edited), foreign,
    // binary. Empty lines and the header (again) are no damage.
    qsizetype skipped = 0;
    bool found = false; // the file is there; a missing file is an empty day
    QString error;      // in Turkish, when it is there but could not be read
};

// The rows of a day file's bytes. Lines end at '\n' (a '\r' before it is
// dropped); a last line without its line break is tried too, and a UTF-8 byte
// order mark before the header (a spreadsheet's save) is passed over.
JournalDay journalDayOf(QByteArrayView bytes);

// A day file's bytes, as it lies: none when it is not there, the reason
// (in the journal's words) when it is there and does not read. The same
// refusals as readJournalDay()'s.
struct JournalDayBytes
{
    bool found = false;
    QString error;
    QByteArray bytes;
};
JournalDayBytes readJournalDayBytes(const QString& path);

// Reads the day file at `path`. Anything but a regular file (a FIFO, a device,
// a folder) is refused before it is opened, so the windows' thread never waits
// on it; so is a file too large to be a day of ours.
JournalDay readJournalDay(const QString& path);

// The largest day file read: a day of a row every second is about 12 MB.
inline constexpr qsizetype kJournalDayMostBytes = 64 * 1024 * 1024;

// What a chart of the day draws, gathered from its rows in one pass. Rows of
// another date than the day's (a clock set back, a file renamed) are left out.
struct JournalDayChart
{
    struct PlaceFrom
    {
        QDateTime from; // the program clock of its place row
        JournalPlace place;
    };
    struct Angle
    {
        QDateTime at;
        double degrees = 0.0;
    };
    // What a mark on the time axis stands for.
    enum class MarkKind
    {
        NightReturn,
        Fault,   // both lines on, the motor watch, the drive guard, a port failure, ...
        Stopped, // a run stopped, halted, or the program ended
    };
    struct Mark
    {
        QDateTime at;
        MarkKind kind = MarkKind::Fault;
        JournalEvent event = JournalEvent::Report;
        QString text;
    };

    QList<PlaceFrom> places; // the place rows that read, in order
    QList<Angle> motor;      // every row with a motor angle, in order
    QList<Mark> marks;
    std::optional<double> forwardEnd; // the motor angle of the last forward-end-switch row
    qsizetype samples = 0;
};

// The mark an event makes on the chart, if any.
std::optional<JournalDayChart::MarkKind> markKindOf(JournalEvent event);

JournalDayChart journalDayChart(const QList<JournalRow>& rows, QDate day);
