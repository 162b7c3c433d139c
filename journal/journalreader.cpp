#include "journal/journalreader.h"

#include "toolkit/regularfile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// The header line without its line break.
QByteArrayView headerLine()
{
    // Static because the view returned points into it; the byte cut off is the line break.
    static const QByteArray header = journalHeader().chopped(1);
    return header;
}

// Whether a line that gave no row is one that belongs there all the same.
bool harmless(QByteArrayView line)
{
    // parseJournalRow() shortened only its own copy of the view, so without this a header ending
    // in "\r\n" would count as damaged.
    if (line.endsWith('\r'))
        line.chop(1);
    return line.isEmpty() || line == headerLine();
}

// A day file that is there but does not read.
JournalDay unread(const QString& path, const QString& reason)
{
    JournalDay day;
    day.found = true;
    day.error =
        QStringLiteral("Günlük okunamadı: %1: %2.").arg(QDir::toNativeSeparators(path), reason);
    return day;
}

} // namespace

JournalDay journalDayOf(QByteArrayView bytes)
{
    static constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
    if (bytes.startsWith(kByteOrderMark))
        bytes = bytes.sliced(kByteOrderMark.size());
    JournalDay day;
    day.found = true;
    // About 130 bytes a sample row.
    day.rows.reserve(bytes.size() / 120 + 1);
    qsizetype start = 0;
    // With "a\nb" the first turn takes bytes 0 to 1 and the second 2 to 3; a break at the very end
    // leaves start at the size, so no empty line follows it.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (std::optional<JournalRow> row = parseJournalRow(line))
            day.rows.append(std::move(*row));
        else if (!harmless(line))
            ++day.skipped;
        start = end + 1;
    }
    return day;
}

JournalDayBytes readJournalDayBytes(const QString& path)
{
    const auto unreadBytes = [&path](const QString& reason) {
        const JournalDay day = unread(path, reason);
        return JournalDayBytes{true, day.error, {}};
    };
    // Not through QFile::open(path): it would wait in open() for a FIFO's
    // writer, and the windows with it.
    const OpenedFile opened = openRegularFile(path, O_RDONLY);
    if (!opened) {
        const FileRefusal& refusal = opened.refusal;
        // No file, or no folder yet: a day the program kept no journal.
        if (refusal.kind == FileKind::Missing && refusal.error == ENOENT)
            return {};
        return unreadBytes(refusal.reason());
    }
    struct stat info = {};
    if (::fstat(opened.fd.get(), &info) != 0)
        return unreadBytes(QString::fromLocal8Bit(std::strerror(errno)));
    if (info.st_size > kJournalDayMostBytes)
        return unreadBytes(QStringLiteral("%1 bayt, bir günün günlüğü için çok büyük")
                               .arg(qlonglong(info.st_size)));
    QFile file;
    if (!file.open(opened.fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return unreadBytes(file.errorString());
    // A file that grew past the bound since its size was read is cut there.
    QByteArray bytes = file.read(kJournalDayMostBytes);
    if (file.error() != QFileDevice::NoError)
        return unreadBytes(file.errorString());
    return {true, QString(), std::move(bytes)};
}

JournalDay readJournalDay(const QString& path)
{
    JournalDayBytes file = readJournalDayBytes(path);
    if (!file.found)
        return {};
    if (!file.error.isEmpty()) {
        JournalDay day;
        day.found = true;
        day.error = file.error;
        return day;
    }
    return journalDayOf(file.bytes);
}

std::optional<JournalDayChart::MarkKind> markKindOf(JournalEvent event)
{
    using Kind = JournalDayChart::MarkKind;
    // Rows that end a fault, such as PortRecovered or SunMessageEnd, fall to the default, so a
    // fault is marked only where it begins.
    switch (event) {
    case JournalEvent::NightReturn:
        return Kind::NightReturn;
    case JournalEvent::BothLinesOn:
    case JournalEvent::MotorWatch:
    case JournalEvent::DriveGuard:
    case JournalEvent::PortFailure:
    case JournalEvent::SunMessage:
    case JournalEvent::TimerError:
        return Kind::Fault;
    case JournalEvent::ManualEnd:
    case JournalEvent::AutomaticStop:
    case JournalEvent::AutomaticHalted:
    case JournalEvent::ProgramEnd:
        return Kind::Stopped;
    default:
        return std::nullopt;
    }
}

JournalDayChart journalDayChart(const QList<JournalRow>& rows, QDate day)
{
    JournalDayChart chart;
    chart.motor.reserve(rows.size());
    for (const JournalRow& row : rows) {
        if (row.programClock.date() != day)
            continue;
        // A number too long for a double reads as an infinity: no angle.
        const bool angle = row.motorAngle && std::isfinite(*row.motorAngle);
        if (angle)
            chart.motor.append({row.programClock, *row.motorAngle});
        // A later forward-end row overwrites an earlier one, but one without a usable angle leaves
        // the earlier value.
        if (row.event == JournalEvent::Sample)
            ++chart.samples;
        else if (row.event == JournalEvent::Place) {
            if (const std::optional<JournalPlace> place = placeOf(row.text))
                chart.places.append({row.programClock, *place});
        } else if (row.event == JournalEvent::ForwardEndSwitch && angle)
            chart.forwardEnd = *row.motorAngle;
        if (const std::optional<JournalDayChart::MarkKind> kind = markKindOf(row.event))
            chart.marks.append({row.programClock, *kind, row.event, row.text});
    }
    return chart;
}
