/*
 * Turns journal rows into CSV lines and lines back into rows, and does the same for the text of a
 * place row. Writing puts nine fields in a fixed order; reading undoes the quoting, holds each
 * field except the free text to a strict form, and gives a row only when all of them pass, so a
 * damaged line is refused whole and never half read. Both directions share one table of event
 * names and one header text, and the place text has its own writer and pattern that must agree.
 * Apart from constants and patterns built once, nothing is kept between calls.
 */
#include "journal/journalrow.h"

#include "toolkit/zoneoffset.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

struct EventName
{
    JournalEvent event;
    const char* name;
};

// Searched from both sides: by event when writing, by name when reading. An event without an entry
// would be written with an empty name, and its row would then be refused on reading.
constexpr std::array kEventNames{
    EventName{JournalEvent::ProgramStart, "program-start"},
    EventName{JournalEvent::Place, "place"},
    EventName{JournalEvent::ProgramEnd, "program-end"},
    EventName{JournalEvent::ManualStart, "manual-start"},
    EventName{JournalEvent::ManualEnd, "manual-end"},
    EventName{JournalEvent::ResetStart, "reset-start"},
    EventName{JournalEvent::NightReturn, "night-return"},
    EventName{JournalEvent::ResetEnd, "reset-end"},
    EventName{JournalEvent::AutomaticStart, "automatic-start"},
    EventName{JournalEvent::AutomaticStop, "automatic-stop"},
    EventName{JournalEvent::AutomaticHalted, "automatic-halted"},
    EventName{JournalEvent::WaitingForMorning, "waiting-for-morning"},
    EventName{JournalEvent::AutomaticResumed, "automatic-resumed"},
    EventName{JournalEvent::MoveStart, "move-start"},
    EventName{JournalEvent::MoveEnd, "move-end"},
    EventName{JournalEvent::JogStart, "jog-start"},
    EventName{JournalEvent::JogEnd, "jog-end"},
    EventName{JournalEvent::ForwardEndSwitch, "forward-end-switch"},
    EventName{JournalEvent::BothLinesOn, "both-lines-on"},
    EventName{JournalEvent::BothLinesOnEnd, "both-lines-on-end"},
    EventName{JournalEvent::MotorWatch, "motor-watch"},
    EventName{JournalEvent::DriveGuard, "drive-guard"},
    EventName{JournalEvent::PortFailure, "port-failure"},
    EventName{JournalEvent::PortRecovered, "port-recovered"},
    EventName{JournalEvent::SunMessage, "sun-message"},
    EventName{JournalEvent::SunMessageEnd, "sun-message-end"},
    EventName{JournalEvent::TimerError, "timer-error"},
    EventName{JournalEvent::TimerErrorEnd, "timer-error-end"},
    EventName{JournalEvent::Report, "report"},
    EventName{JournalEvent::ReportEnd, "report-end"},
    EventName{JournalEvent::Sample, "sample"},
};

// Must agree with the names in kHeader, the field list in formatJournalRow() and the indexes in
// parseJournalRow(); a new column changes all four.
constexpr int kColumns = 9;
constexpr const char* kHeader = "real_time,program_clock,event,motor_angle,target_angle,lines,"
                                "text,sun_altitude,sun_azimuth";

QByteArray numberField(const std::optional<double>& value)
{
    // NaN and infinities are written as an empty field, because numberOf() would refuse their text
    // and the whole row would be lost with it.
    if (!value || !std::isfinite(*value))
        return {};
    // 12.3456 is written as 12.346, so a number read back can differ from the original in the
    // fourth decimal.
    return QByteArray::number(*value, 'f', 3);
}

// Quoted where the field holds a comma or a quote; a line break never stays.
QByteArray textField(const QString& text)
{
    QByteArray field = text.toUtf8();
    // The reader cuts the file at '\n' before it looks at quotes, so even a quoted line break
    // would split the row in two.
    field.replace('\r', ' ').replace('\n', ' ');
    if (!field.contains(',') && !field.contains('"'))
        return field;
    // The text a "b", c becomes "a ""b"", c" in the file.
    field.replace("\"", "\"\"");
    return '"' + field + '"';
}

// The fields of one CSV line; nothing when a quote is left open or stray.
std::optional<QList<QByteArray>> splitFields(QByteArrayView line)
{
    QList<QByteArray> fields;
    QByteArray field;
    qsizetype i = 0;
    // Each turn reads one field and leaves i on the comma after it or at the end of the line. A
    // line that ends in a comma gets one more turn, which adds the empty last field.
    while (true) {
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (true) {
                if (i >= line.size())
                    return std::nullopt; // open quote
                if (line[i] == '"') {
                    // Two quotes in a row stand for one in the text; a single one closes the
                    // field.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',')
                return std::nullopt; // text after the closing quote
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"')
                    return std::nullopt;
                field += line[i++];
            }
        }
        fields.append(field);
        field.clear();
        if (i >= line.size())
            return fields;
        ++i; // the comma
        // Gives up on a foreign line full of commas without splitting the rest. A line of exactly
        // ten fields still gets through here and is refused by the caller's count.
        if (fields.size() > kColumns)
            return std::nullopt;
    }
}

// The outer optional says whether the field is well formed, the inner one whether it holds a
// number: an empty field gives a present outer value with nothing inside, "12.5" gives 12.5, and
// "abc" or "1e5" gives no outer value.
std::optional<std::optional<double>> numberOf(const QByteArray& field)
{
    if (field.isEmpty())
        return std::optional<double>();
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,400}(\\.[0-9]{1,9})?$"));
    const QString text = QString::fromLatin1(field);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double value = text.toDouble();
    if (!std::isfinite(value))
        return std::nullopt; // more digits than a double holds: no number the journal writes
    return std::optional<double>(value);
}

// The pattern comes first because Qt's ISO parsing also takes other forms; the validity check
// afterwards refuses what has the right shape but is no date, such as 30 February.
std::optional<QDateTime> timeOf(const QByteArray& field, bool withOffset)
{
    static const QRegularExpression realTime(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{3})?[+-][0-"
                       "9]{2}:[0-9]{2}$"));
    static const QRegularExpression programTime(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{3})?$"));
    const QString text = QString::fromLatin1(field);
    if (!(withOffset ? realTime : programTime).match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// "2026-06-21T13:00:01.250", and with the offset "+03:00" (never "Z", so
// that every real time reads alike).
QString lineText(const QDateTime& time, bool withOffset)
{
    const QString local = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!withOffset)
        return local;
    // The sign is taken from the whole offset, not from the hours: -1800 seconds gives 30 minutes
    // and "-00:30", where the hours alone are 0 and would lose the minus.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local + QStringLiteral("%1%2:%3")
                       .arg(QChar(offset < 0 ? u'-' : u'+'))
                       .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QByteArrayView journalEventName(JournalEvent event)
{
    for (const EventName& entry : kEventNames) {
        if (entry.event == event)
            return entry.name;
    }
    return {};
}

std::optional<JournalEvent> journalEventOf(QByteArrayView name)
{
    for (const EventName& entry : kEventNames) {
        if (name == QByteArrayView(entry.name))
            return entry.event;
    }
    return std::nullopt;
}

QByteArray journalHeader()
{
    return QByteArray(kHeader) + '\n';
}

QByteArray formatJournalRow(const JournalRow& row)
{
    const QList<QByteArray> fields{lineText(row.realTime, true).toLatin1(),
                                   lineText(row.programClock, false).toLatin1(),
                                   journalEventName(row.event).toByteArray(),
                                   numberField(row.motorAngle),
                                   numberField(row.targetAngle),
                                   textField(row.lines),
                                   textField(row.text),
                                   numberField(row.sunAltitude),
                                   numberField(row.sunAzimuth)};
    // Joining without further quoting works because only the fields made by textField() can hold a
    // comma, and those are already quoted.
    return fields.join(',') + '\n';
}

std::optional<JournalRow> parseJournalRow(QByteArrayView line)
{
    // A file saved with "\r\n" line ends leaves the '\r' on the last field, where it would fail
    // the number pattern.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || line == QByteArrayView(kHeader))
        return std::nullopt;
    const std::optional<QList<QByteArray>> fields = splitFields(line);
    if (!fields || fields->size() != kColumns)
        return std::nullopt;
    const QList<QByteArray>& f = *fields;
    JournalRow row;
    const auto realTime = timeOf(f[0], true);
    const auto programClock = timeOf(f[1], false);
    const auto event = journalEventOf(f[2]);
    const auto motor = numberOf(f[3]);
    const auto target = numberOf(f[4]);
    const auto altitude = numberOf(f[7]);
    const auto azimuth = numberOf(f[8]);
    // Either no reading at all or exactly five digits of 0 and 1.
    static const QRegularExpression lines(QStringLiteral("^([01]{5})?$"));
    const QString lineField = QString::fromLatin1(f[5]);
    // These test the outer optionals, so a row with an empty angle passes and only a malformed one
    // is refused.
    if (!realTime || !programClock || !event || !motor || !target || !altitude || !azimuth ||
        !lines.match(lineField).hasMatch())
        return std::nullopt;
    row.realTime = *realTime;
    row.programClock = *programClock;
    row.event = *event;
    row.motorAngle = *motor;
    row.targetAngle = *target;
    row.lines = lineField;
    // Only the text is decoded as UTF-8; the other fields were read as Latin-1, one character a
    // byte, so that stray bytes reach the patterns and fail them.
    row.text = QString::fromUtf8(f[6]);
    row.sunAltitude = *altitude;
    row.sunAzimuth = *azimuth;
    return row;
}

QString journalDayPath(const QString& folder, QDate day)
{
    // An invalid day formats as an empty text and would give the path folder/.csv.
    return QDir(folder).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(".csv"));
}

QString placeText(const JournalPlace& place)
{
    QString name = place.name;
    // ';' separates the parts, and placeOf() ends the name at the first one: "A;B" is written as
    // "A B".
    name.replace(u';', u' ');
    // The labels, their order and the "; " between them must match the pattern in placeOf() to the
    // letter, or the rows written no longer read.
    QString text = QStringLiteral("yer=%1; enlem=%2; boylam=%3; saat dilimi=%4; yaz saati=%5")
                       .arg(name)
                       .arg(place.latitude, 0, 'f', 4)
                       .arg(place.longitude, 0, 'f', 4)
                       .arg(offsetText(place.zoneMinutes), offsetText(place.daylightSavingMinutes));
    // With no zone name the label is left out too, since the pattern wants at least one character
    // after it.
    if (!place.zoneName.isEmpty())
        text += QStringLiteral("; bölge=") + QString(place.zoneName).replace(u';', u' ');
    return text;
}

std::optional<JournalPlace> placeOf(QStringView text)
{
    // An offset is "+05:30" as written now, or a whole number of hours as
    // earlier versions wrote it.
    static const QRegularExpression form(
        QStringLiteral("^yer=([^;]*); enlem=(-?[0-9]{1,2}(?:\\.[0-9]{1,6})?); "
                       "boylam=(-?[0-9]{1,3}(?:\\.[0-9]{1,6})?); "
                       "saat dilimi=([+-]?[0-9]{1,2}(?::[0-9]{2})?); "
                       "yaz saati=([+-]?[0-9]{1,2}(?::[0-9]{2})?)(?:; bölge=([^;]+))?$"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    // A text that fits the pattern may still give no offset; the place is then refused rather than
    // drawn with a wrong clock.
    const std::optional<int> zone = zoneMinutesOfText(match.capturedView(4));
    const std::optional<int> daylightSaving = zoneMinutesOfText(match.capturedView(5));
    if (!zone || !daylightSaving)
        return std::nullopt;
    JournalPlace place;
    place.name = match.captured(1);
    place.latitude = match.captured(2).toDouble();
    place.longitude = match.captured(3).toDouble();
    place.zoneMinutes = *zone;
    place.daylightSavingMinutes = *daylightSaving;
    // Empty when the optional last part is absent, which is how zoneName marks offsets picked by
    // hand.
    place.zoneName = match.captured(6);
    // The pattern limits only the number of digits: a latitude of 95.0 or a longitude of 999 gets
    // this far and is refused here, while exactly 90 and 180 pass.
    if (std::abs(place.latitude) > 90.0 || std::abs(place.longitude) > 180.0 ||
        std::abs(place.zoneMinutes) > kZoneMinutesHighest ||
        std::abs(place.daylightSavingMinutes) > kDaylightSavingMinutesHighest)
        return std::nullopt;
    return place;
}
