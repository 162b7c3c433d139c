#pragma once

#include <QString>
#include <QStringView>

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
