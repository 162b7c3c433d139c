// The journal's reader under a fuzzer: whatever the bytes of a day file, every
// line is a row or is counted as skipped (empty lines and headers aside), a
// row read writes back as a line that reads as the same row, the rows read
// write a file that reads back whole with nothing skipped, and what the day
// chart gathers from them stays within them. A place row's text that reads
// as a place writes back as that place.

#include "journal/journalreader.h"
#include "journal/journalrow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, QByteArrayView input)
{
    std::fprintf(
        stderr, "fuzz_journal: %s; input (%lld bytes) begins %s\n", what,
        static_cast<long long>(input.size()),
        input.first(std::min<qsizetype>(input.size(), 64)).toByteArray().toHex(' ').constData());
    std::abort();
}

// The lines as the reader is to split them, worked out on their own: at each
// '\n', a last line without one included, after a UTF-8 byte order mark.
QList<QByteArrayView> linesOf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            lines.append(bytes.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

bool headerOrEmpty(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    static const QByteArray header = journalHeader().chopped(1);
    return line.isEmpty() || line == QByteArrayView(header);
}

// Whether a number read back is the one written, to the half thousandth the
// file keeps and the hair by which a double misses a half (relative for
// numbers too large for a thousandth to count).
bool closeTo(const std::optional<double>& back, const std::optional<double>& written)
{
    // A number of more than 308 digits reads as an infinity, which the
    // writer leaves out.
    if (written && !std::isfinite(*written))
        return !back;
    if (back.has_value() != written.has_value())
        return false;
    if (!back)
        return true;
    return std::abs(*back - *written) <= std::max(0.0005 + 1e-9, std::abs(*written) * 1e-15);
}

void checkPlace(const JournalRow& row, QByteArrayView input)
{
    const std::optional<JournalPlace> place = placeOf(row.text);
    if (!place)
        return;
    const std::optional<JournalPlace> back = placeOf(placeText(*place));
    if (!back)
        fail("a place read does not write back as a place", input);
    // The text keeps four decimals of a degree, half a last one either way.
    if (back->name != place->name || back->zoneMinutes != place->zoneMinutes ||
        back->daylightSavingMinutes != place->daylightSavingMinutes ||
        back->zoneName != place->zoneName ||
        std::abs(back->latitude - place->latitude) > 0.0000501 ||
        std::abs(back->longitude - place->longitude) > 0.0000501)
        fail(qPrintable(QStringLiteral("a place read writes back as another place: ") + row.text +
                        QStringLiteral(" -> ") + placeText(*place)),
             input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JournalDay day = journalDayOf(input);
    if (!day.found || !day.error.isEmpty())
        fail("bytes read as no file or with an error", input);

    // Every line a row or skipped, in order.
    qsizetype rows = 0;
    qsizetype skipped = 0;
    for (const QByteArrayView line : linesOf(input)) {
        if (const std::optional<JournalRow> row = parseJournalRow(line)) {
            if (rows >= day.rows.size() || !(day.rows.at(rows) == *row))
                fail("a row of the file is not the row read in its place", input);
            ++rows;
        } else if (!headerOrEmpty(line)) {
            ++skipped;
        }
    }
    if (rows != day.rows.size())
        fail("more rows read than the file holds", input);
    if (skipped != day.skipped)
        fail("the skipped lines are miscounted", input);

    // Each row writes back as one line, which reads back as the row to the
    // three decimals the file keeps (a line break inside a text is written
    // as a blank); once written, a row reads back as itself.
    QByteArray written = journalHeader();
    QList<JournalRow> writtenRows;
    for (const JournalRow& row : day.rows) {
        checkPlace(row, input);
        const QByteArray line = formatJournalRow(row);
        if (!line.endsWith('\n') || line.count('\n') != 1)
            fail("a row writes as other than one line", input);
        const std::optional<JournalRow> back = parseJournalRow(QByteArrayView(line).chopped(1));
        if (!back)
            fail("a row read writes a line that does not read", input);
        // Numbers within the half thousandth the file rounds to; once
        // written, a row stays as it is (a tiny negative is written "-0.000",
        // which reads as 0).
        if (!closeTo(back->motorAngle, row.motorAngle) ||
            !closeTo(back->targetAngle, row.targetAngle) ||
            !closeTo(back->sunAltitude, row.sunAltitude) ||
            !closeTo(back->sunAzimuth, row.sunAzimuth))
            fail("a row written reads back with other numbers", input);
        const QByteArray again = formatJournalRow(*back);
        const std::optional<JournalRow> twice = parseJournalRow(QByteArrayView(again).chopped(1));
        if (!twice || !(*twice == *back))
            fail("a row written and read back reads back as another row", input);
        written += line;
        writtenRows.append(*back);
    }
    const JournalDay again = journalDayOf(written);
    if (again.skipped != 0 || again.rows != writtenRows)
        fail("the rows read do not read back from the file they write", input);

    // What the chart draws of the first row's day stays within the rows.
    if (!day.rows.isEmpty()) {
        const QDate shown = day.rows.first().programClock.date();
        const JournalDayChart chart = journalDayChart(day.rows, shown);
        if (chart.motor.size() > day.rows.size() || chart.marks.size() > day.rows.size() ||
            chart.places.size() > day.rows.size() || chart.samples > day.rows.size())
            fail("the chart gathers more than the rows hold", input);
        for (const JournalDayChart::Angle& angle : chart.motor) {
            if (angle.at.date() != shown || !std::isfinite(angle.degrees))
                fail("a motor angle of another day or no number", input);
        }
        for (const JournalDayChart::Mark& mark : chart.marks) {
            if (!markKindOf(mark.event) || *markKindOf(mark.event) != mark.kind)
                fail("a mark of the wrong kind", input);
        }
    }
    return 0;
}
