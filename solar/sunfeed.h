#pragma once

#include "solar/guneskonumu.h"
#include "solar/resulttexts.h"
#include "toolkit/zoneoffset.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

class Clock;

// Where the sun is asked about: the place and its clock's offsets, as the
// main window's fields give them.
struct SunPlace
{
    long double latitude = 0;      // degrees, north positive
    long double longitude = 0;     // degrees, east positive
    int zoneMinutes = 0;           // minutes east of universal time (+330 for +05:30)
    int daylightSavingMinutes = 0; // minutes the clock runs ahead of zone time
    // A named zone ("Europe/Berlin"): where one is given, the clock is read
    // in it and its standard offset at each calculation's instant replaces
    // zoneMinutes; where automaticDaylightSaving, its daylight saving then
    // replaces daylightSavingMinutes too.
    QByteArray zoneId;
    bool automaticDaylightSaving = false;

    bool operator==(const SunPlace&) const = default;

    // The offsets the calculation takes at an instant.
    ZoneOffsets offsetsAt(const QDateTime& instant) const;
};

// A place whose offsets were picked by hand.
inline SunPlace sunPlaceAt(long double latitude, long double longitude, int zoneMinutes,
                           int daylightSavingMinutes)
{
    SunPlace place;
    place.latitude = latitude;
    place.longitude = longitude;
    place.zoneMinutes = zoneMinutes;
    place.daylightSavingMinutes = daylightSavingMinutes;
    return place;
}

// The place the main window's fields name, converted as "Hesapla" converts
// them (calculationInput): the zone item ("+02", or "Sistem" for
// `systemZone`), the longitude and latitude texts, the daylight saving item.
// The first that does not convert, or names no place on the globe, throws a
// zenitra::HandlerError, in the same order.
SunPlace sunPlaceOfFields(const QString& zoneItem, const QString& longitude,
                          const QString& latitude, const QString& daylightSaving,
                          const QTimeZone& systemZone = QTimeZone::systemTimeZone());

// One calculation for a place and a moment, as numbers and as the main window
// shows it.
struct SunReading
{
    QDate date;
    QTime time; // whole seconds: the time picker drops the rest
    gunessonucu results;
    ResultTexts texts; // the ten result fields' texts
    // The sunrise and sunset fields read back as the daylight rule reads them:
    // clock times with the minutes cut down, in hours of the day. A sunset
    // after midnight reads earlier than the sunrise.
    long double sunrise = 0;
    long double sunset = 0;
    // The target field's number, at the three decimals it shows.
    long double target = 0;
    // The offsets the calculation took: a named zone's at the instant.
    ZoneOffsets offsets;
};

// The sun for a place and a clock, without a window: each update with a
// moment recalculates only when the place, the date or the whole second
// changed since the last reading, the same answer the main window's
// calculation gives for the same fields. It owns no thread and no QObject;
// one thread at a time uses it.
class SunFeed
{
public:
    // The locale writes the texts and reads the target back, as the fields do.
    explicit SunFeed(const QLocale& locale = QLocale());

    // A new place is calculated on the next update.
    void setPlace(const SunPlace& place);
    const std::optional<SunPlace>& place() const { return place_; }

    // Whether the reading changed: false with no place yet, or with the same
    // place, date and whole second as the last reading.
    bool update(const QDateTime& now);
    bool update(const Clock& clock);

    // The latest reading; none before the first update with a place.
    const std::optional<SunReading>& reading() const { return reading_; }

private:
    QLocale locale_;
    std::optional<SunPlace> place_;
    QTimeZone zone_; // the place's named zone; none for offsets picked by hand
    std::optional<SunReading> reading_;
};
