/*
 * Converts the main window's texts into the numeric record the sun calculation takes, in hours and
 * degrees. A conversion that throws leaves no partly filled result, because the record is returned
 * only after the last field is read.
 */
#include "solar/calculationinput.h"

#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/zoneoffset.h"

#include <optional>

namespace {

// "Enlem -90 ile 90 arasında olmalı: '95'"
zenitra::HandlerError outOfRange(const char* field, int limit, const QString& text)
{
    // All three texts go through one arg() call, so a percent sign typed by the operator is not
    // taken for a placeholder.
    return zenitra::HandlerError(QStringLiteral("%1 -%2 ile %2 arasında olmalı: '%3'")
                                     .arg(QLatin1String(field), QString::number(limit), text));
}

} // namespace

gunesgirdisi calculationInput(const CalculationInputTexts& texts)
{
    gunesgirdisi girdi{};
    girdi.tarih = texts.date;
    // Kept from the zone step for the daylight saving below, so both offsets come from the same
    // instant.
    std::optional<ZoneOffsets> ofTheZone;
    if (texts.zoneItem == kSystemZoneItem) {
        ofTheZone = zoneLocalInstant(texts.systemZone, texts.date, texts.time).offsets;
        girdi.saatdilimi = hoursOfMinutes(ofTheZone->zoneMinutes);
    } else {
        girdi.saatdilimi = hoursOfMinutes(zoneMinutesOfItem(texts.zoneItem));
    }
    girdi.boylam = zenitra::textToFloat(texts.longitude);
    if (!longitudeOnTheGlobe(girdi.boylam))
        throw outOfRange("Boylam", kLongitudeLimit, texts.longitude);
    girdi.enlem = zenitra::textToFloat(texts.latitude);
    if (!latitudeOnTheGlobe(girdi.enlem))
        throw outOfRange("Enlem", kLatitudeLimit, texts.latitude);
    // With a fixed zone this stays empty, and the daylight saving text is read as a whole number.
    if (ofTheZone && texts.daylightSaving == kAutomaticDaylightSavingItem)
        girdi.gunisigi = hoursOfMinutes(ofTheZone->daylightSavingMinutes);
    else
        girdi.gunisigi = zenitra::textToInt(texts.daylightSaving);
    girdi.saat = zenitra::hoursOf(texts.time);
    return girdi;
}
