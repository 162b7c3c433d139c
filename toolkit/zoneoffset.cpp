#include "toolkit/zoneoffset.h"

#include "toolkit/errors.h"

#include <cstdlib>

namespace {

struct ParsedOffset
{
    int minutes = 0;
    qsizetype end = 0; // where the offset's text ends
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The offset that `text` begins with, as the zone items and the command line
// write it; nothing when no hours' digits stand at its start, or a ':' is not
// followed by two digits of minutes below 60.
std::optional<ParsedOffset> leadingOffset(QStringView text)
{
    qsizetype at = 0;
    const bool negative = at < text.size() && text[at] == u'-';
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    const qsizetype hoursFrom = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    if (at == hoursFrom)
        return std::nullopt;
    bool ok = false;
    const int hours = text.sliced(hoursFrom, at - hoursFrom).toInt(&ok, 10);
    if (!ok || hours > 99) // more digits than any offset has
        return std::nullopt;
    int minutes = 0;
    if (at < text.size() && text[at] == u':') {
        if (at + 3 > text.size() || !isDigit(text[at + 1]) || !isDigit(text[at + 2]))
            return std::nullopt;
        minutes = text.sliced(at + 1, 2).toInt();
        if (minutes >= 60)
            return std::nullopt;
        at += 3;
    }
    const int total = hours * 60 + minutes;
    return ParsedOffset{negative ? -total : total, at};
}

} // namespace

bool zoneOffsetInUse(int minutes)
{
    const int part = std::abs(minutes) % 60;
    return minutes >= kZoneMinutesLowest && minutes <= kZoneMinutesHighest &&
           (part == 0 || part == 30 || part == 45);
}

int zoneMinutesOfItem(const QString& item)
{
    const std::optional<ParsedOffset> offset = leadingOffset(item);
    if (!offset)
        throw zenitra::invalidInteger(item);
    return offset->minutes;
}

std::optional<int> zoneMinutesOfText(QStringView text)
{
    const std::optional<ParsedOffset> offset = leadingOffset(text);
    if (!offset || offset->end != text.size())
        return std::nullopt;
    return offset->minutes;
}

QString offsetText(int minutes)
{
    const int size = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(QLatin1Char(minutes < 0 ? '-' : '+'))
        .arg(size / 60, 2, 10, QLatin1Char('0'))
        .arg(size % 60, 2, 10, QLatin1Char('0'));
}

ZoneOffsets zoneOffsetsAt(const QTimeZone& zone, const QDateTime& instant)
{
    // Whole minutes: no zone in use has seconds in its offset since 1972.
    return {zone.standardTimeOffset(instant) / 60, zone.daylightTimeOffset(instant) / 60};
}

LocalInstant zoneLocalInstant(const QTimeZone& zone, QDate date, QTime time)
{
    // The local time read as if it were universal time; the instant lies
    // within a day of it. A day before and a day after it, the zone has the
    // offsets on either side of any change near it (no zone changes twice in
    // two days).
    const qint64 local = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    constexpr qint64 kDay = 24 * 3600;
    const auto offsetAt = [&zone](qint64 secs) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
    };
    const int before = offsetAt(local - kDay);
    const int after = offsetAt(local + kDay);
    const auto instantWith = [local](int offset) {
        return QDateTime::fromSecsSinceEpoch(local - offset, Qt::UTC);
    };
    // A candidate holds where the zone has that offset at the instant it gives.
    const bool beforeHolds = offsetAt(local - before) == before;
    const bool afterHolds = offsetAt(local - after) == after;
    QDateTime instant;
    if (beforeHolds && afterHolds && before != after) {
        // Shown twice: the summer reading, the one with more daylight saving.
        const QDateTime first = instantWith(before);
        const QDateTime second = instantWith(after);
        instant = zone.daylightTimeOffset(second) > zone.daylightTimeOffset(first) ? second : first;
    } else if (beforeHolds) {
        instant = instantWith(before);
    } else if (afterHolds) {
        instant = instantWith(after);
    } else {
        // Skipped: the clock reads on in the offsets before the change; the
        // instant is past the change, the offsets are those of a day before.
        return {instantWith(before),
                zoneOffsetsAt(zone, QDateTime::fromSecsSinceEpoch(local - kDay, Qt::UTC))};
    }
    return {instant, zoneOffsetsAt(zone, instant)};
}
