#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QTimeZone>

#include <optional>

// Offsets of a clock from universal time, in whole minutes east of it: +330
// for India's +05:30, -210 for Newfoundland's -03:30. Minutes, not hours, so
// that every offset in use is held exactly and compares equal.

// The zones in use lie from -12:00 to +14:00, in whole, half and three-quarter
// hours (+05:45 in Nepal, +08:45 in Western Australia's Eucla).
inline constexpr int kZoneMinutesLowest = -12 * 60;
inline constexpr int kZoneMinutesHighest = 14 * 60;
bool zoneOffsetInUse(int minutes);
// Daylight saving runs the clock at most two hours ahead.
inline constexpr int kDaylightSavingMinutesHighest = 2 * 60;

// The time zone of an item of the zone list: an optional "+" or "-", the
// hours' digits and, where a ':' follows them, two digits of minutes;
// whatever follows ("  (PST)") is ignored. "-08  (PST)" gives -480, "00"
// gives 0, "+02" gives 120, "+05:30" gives 330, "-03:30" gives -210. Throws
// invalidInteger(item) when no hours' digits stand there or the minutes are
// not two digits below 60.
int zoneMinutesOfItem(const QString& item);

// An offset as a whole text, for the command line: "+05:30", "-03:30",
// "5:30", "+2", "-12", "0". Nothing for any other text (a trailing word, a
// blank, minutes that are not two digits below 60). The range is not checked.
std::optional<int> zoneMinutesOfText(QStringView text);

// "+05:30", "-03:30", "+02:00", "+00:00": the form the journal writes.
QString offsetText(int minutes);

// Hours for the calculation: 330 gives 5.5 (exact in binary, as every
// quarter hour is).
inline long double hoursOfMinutes(int minutes)
{
    return minutes / 60.0L;
}

// What a named zone's clock runs ahead of universal time at some instant: its
// standard offset, and its daylight saving on top.
struct ZoneOffsets
{
    int zoneMinutes = 0;
    int daylightSavingMinutes = 0;
    int clockMinutes() const { return zoneMinutes + daylightSavingMinutes; }
    bool operator==(const ZoneOffsets&) const = default;
};

// The zone's offsets at an instant.
ZoneOffsets zoneOffsetsAt(const QTimeZone& zone, const QDateTime& instant);

// The instant a date and time of the zone's clock stand for, and the offsets
// then. The changes to and from summer time make two kinds of local times
// odd: those the clock skips in spring (02:30 on the last Sunday of March in
// Berlin) take the offsets before the change, as a clock not yet put forward
// reads them; those it shows twice in autumn take the summer offsets, the
// first time the clock shows them.
struct LocalInstant
{
    QDateTime instant; // in universal time
    ZoneOffsets offsets;
};
LocalInstant zoneLocalInstant(const QTimeZone& zone, QDate date, QTime time);
