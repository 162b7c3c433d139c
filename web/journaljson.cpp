/*
 * Turns one day of the journal into the compact JSON text the web interface sends.
 * readJournalDay() does the reading; its rows, up to the limit, pass one by one through rowJson(),
 * which leans on small helpers for the values that may be missing. The counts and the error go
 * beside them in the same object.
 */
#include "web/journaljson.h"

#include "journal/journalreader.h"
#include "journal/journalrow.h"
#include "web/statusjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

QJsonValue degreesOrNull(const std::optional<double>& degrees)
{
    // The key stays in the row with a null, so a reader can tell a missing number from 0.
    return degrees ? degreesJson(*degrees) : QJsonValue(QJsonValue::Null);
}

// "10000": d0 d1 s3 s4 s5, as the journal writes them.
QJsonValue linesOf(const QString& lines)
{
    // The five positions are read without further checks below, so any other length, the empty
    // text included, becomes null here.
    if (lines.size() != 5)
        return QJsonValue::Null;
    const auto at = [&lines](int i) { return char(lines.at(i).toLatin1()); };
    return linesJson(at(0), at(1), at(2), at(3), at(4));
}

QJsonObject rowJson(const JournalRow& row)
{
    return QJsonObject{
        {QStringLiteral("realTime"), row.realTime.toString(Qt::ISODateWithMs)},
        {QStringLiteral("programClock"), row.programClock.toString(Qt::ISODateWithMs)},
        {QStringLiteral("event"), QString::fromLatin1(journalEventName(row.event))},
        {QStringLiteral("motorAngleDeg"), degreesOrNull(row.motorAngle)},
        {QStringLiteral("targetAngleDeg"), degreesOrNull(row.targetAngle)},
        {QStringLiteral("lines"), linesOf(row.lines)},
        {QStringLiteral("text"), row.text},
        {QStringLiteral("sunAltitudeDeg"), degreesOrNull(row.sunAltitude)},
        {QStringLiteral("sunAzimuthDeg"), degreesOrNull(row.sunAzimuth)},
    };
}

} // namespace

QByteArray journalDayJson(const QString& path, qsizetype limit)
{
    const JournalDay day = readJournalDay(path);
    // A negative limit gives no rows and one past the end gives them all. With 25000 rows and a
    // limit of 20000, 20000 are given, count still says 25000 and truncated is true.
    const qsizetype given = std::clamp<qsizetype>(limit, 0, day.rows.size());
    QJsonArray rows;
    for (qsizetype i = 0; i < given; ++i)
        rows.append(rowJson(day.rows.at(i)));
    const QJsonObject answer{
        {QStringLiteral("found"), day.found},
        {QStringLiteral("error"), day.error.isEmpty() ? QJsonValue::Null : QJsonValue(day.error)},
        {QStringLiteral("count"), qint64(day.rows.size())},
        {QStringLiteral("skipped"), qint64(day.skipped)},
        {QStringLiteral("truncated"), given < day.rows.size()},
        {QStringLiteral("rows"), rows},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}
