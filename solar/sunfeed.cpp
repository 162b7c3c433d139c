#include "solar/sunfeed.h"

#include "solar/calculationinput.h"
#include "toolkit/clock.h"
#include "toolkit/numbers.h"
#include "toolkit/zoneoffset.h"

namespace {

// A clock time field's text as the daylight rule reads it, in hours.
long double clockFieldHours(const QString& text)
{
    return zenitra::hoursOf(zenitra::textToClockTime(text));
}

} // namespace

ZoneOffsets SunPlace::offsetsAt(const QDateTime& instant) const
{
    if (zoneId.isEmpty())
        return {zoneMinutes, daylightSavingMinutes};
    ZoneOffsets offsets = zoneOffsetsAt(QTimeZone(zoneId), instant);
    if (!automaticDaylightSaving)
        offsets.daylightSavingMinutes = daylightSavingMinutes;
    return offsets;
}

SunPlace sunPlaceOfFields(const QString& zoneItem, const QString& longitude,
                          const QString& latitude, const QString& daylightSaving,
                          const QTimeZone& systemZone)
{
    // The date and time convert whatever they hold; the place's fields are
    // read in the command's order.
    const gunesgirdisi girdi = calculationInput({QDate(2000, 1, 1), zoneItem, longitude, latitude,
                                                 daylightSaving, QTime(0, 0), systemZone});
    SunPlace place;
    place.latitude = girdi.enlem;
    place.longitude = girdi.boylam;
    if (zoneItem != kSystemZoneItem) {
        place.zoneMinutes = zoneMinutesOfItem(zoneItem);
        place.daylightSavingMinutes = int(girdi.gunisigi) * 60;
        return place;
    }
    place.zoneId = systemZone.id();
    place.automaticDaylightSaving = daylightSaving == kAutomaticDaylightSavingItem;
    if (!place.automaticDaylightSaving)
        place.daylightSavingMinutes = int(girdi.gunisigi) * 60;
    return place;
}

SunFeed::SunFeed(const QLocale& locale) : locale_(locale)
{
}

void SunFeed::setPlace(const SunPlace& place)
{
    if (place_ == place)
        return;
    place_ = place;
    zone_ = place.zoneId.isEmpty() ? QTimeZone() : QTimeZone(place.zoneId);
    reading_.reset();
}

bool SunFeed::update(const Clock& clock)
{
    return update(clock.now());
}

bool SunFeed::update(const QDateTime& now)
{
    if (!place_)
        return false;
    // A named zone's clock reads the instant in that zone.
    const QDateTime clock = zone_.isValid() ? now.toTimeZone(zone_) : now;
    const QDate date = clock.date();
    const QTime time(clock.time().hour(), clock.time().minute(), clock.time().second());
    if (reading_ && reading_->date == date && reading_->time == time)
        return false;

    SunReading reading;
    reading.offsets = zone_.isValid()
                          ? zoneOffsetsAt(zone_, now)
                          : ZoneOffsets{place_->zoneMinutes, place_->daylightSavingMinutes};
    if (!place_->automaticDaylightSaving)
        reading.offsets.daylightSavingMinutes = place_->daylightSavingMinutes;
    gunesgirdisi girdi;
    girdi.tarih = date;
    girdi.saat = zenitra::hoursOf(time);
    girdi.saatdilimi = hoursOfMinutes(reading.offsets.zoneMinutes);
    girdi.gunisigi = hoursOfMinutes(reading.offsets.daylightSavingMinutes);
    girdi.enlem = place_->latitude;
    girdi.boylam = place_->longitude;

    reading.date = date;
    reading.time = time;
    reading.results = guneskonumu(girdi);
    reading.texts = resultTexts(reading.results, locale_);
    // Read back from the texts, so that the daylight rule and the target see
    // exactly what they read from the fields: minutes cut, three decimals.
    reading.sunrise = clockFieldHours(reading.texts.dogusedit);
    reading.sunset = clockFieldHours(reading.texts.batisedit);
    reading.target = zenitra::textToFloat(reading.texts.saataciedit, locale_);
    reading_ = reading;
    return true;
}
