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

SunPlace sunPlaceOfFields(const QString& zoneItem, const QString& longitude,
                          const QString& latitude, const QString& daylightSaving)
{
    // The date and time convert whatever they hold; the place's fields are
    // read in the command's order.
    const gunesgirdisi girdi = calculationInput(
        {QDate(2000, 1, 1), zoneItem, longitude, latitude, daylightSaving, QTime(0, 0)});
    return {.latitude = girdi.enlem,
            .longitude = girdi.boylam,
            .zoneMinutes = zoneMinutesOfItem(zoneItem),
            .daylightSavingMinutes = int(girdi.gunisigi) * 60};
}

SunFeed::SunFeed(const QLocale& locale) : locale_(locale)
{
}

void SunFeed::setPlace(const SunPlace& place)
{
    if (place_ == place)
        return;
    place_ = place;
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
    const QDate date = now.date();
    const QTime time(now.time().hour(), now.time().minute(), now.time().second());
    if (reading_ && reading_->date == date && reading_->time == time)
        return false;

    gunesgirdisi girdi;
    girdi.tarih = date;
    girdi.saat = zenitra::hoursOf(time);
    girdi.saatdilimi = hoursOfMinutes(place_->zoneMinutes);
    girdi.gunisigi = hoursOfMinutes(place_->daylightSavingMinutes);
    girdi.enlem = place_->latitude;
    girdi.boylam = place_->longitude;

    SunReading reading;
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
