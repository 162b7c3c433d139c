/*
 * Turns the configured place into the values the sun is followed by, or into one line of refusal.
 * A named place takes its coordinates from its line in the places file; otherwise the
 * configuration's own latitude and longitude are used. Both ways end in the same sunPlaceOfFields
 * call, with the zone and daylight saving passed as item texts. A HandlerError on the way becomes
 * the refusal, with the key in front.
 */
#include "service/serviceplace.h"

#include "service/serviceconfig.h"
#include "settings/placeline.h"
#include "settings/placesfile.h"
#include "solar/calculationinput.h"
#include "toolkit/errors.h"
#include "toolkit/zoneoffset.h"

namespace {

// The places file's line of that name, as the main window's list finds it:
// upper case by Turkish rules, so that "izmir" finds "İZMİR".
std::optional<QString> placeLineNamed(const QStringList& lines, const QString& name)
{
    const QLocale names = placeNameLocale();
    const QString wanted = names.toUpper(trimPlaceText(name));
    for (const QString& line : lines) {
        // The first match wins if a name stands twice, and the line is returned as written, not in
        // upper case.
        if (names.toUpper(placeCity(line)) == wanted)
            return line;
    }
    return std::nullopt;
}

QString zoneItemOf(const ProgramOptions& options)
{
    // Tests presence, not value: an offset of 0 minutes still counts as a given zone.
    if (options.zoneMinutes)
        return offsetText(*options.zoneMinutes);
    return kSystemZoneItem.toString();
}

QString daylightSavingItemOf(const ProgramOptions& options)
{
    if (options.daylightSaving)
        return QString::number(*options.daylightSaving);
    // An offset of 180 minutes with neither daylight saving option set falls through to "0"; with
    // no offset the item is the automatic one.
    if (options.automaticDaylightSaving || !options.zoneMinutes)
        return kAutomaticDaylightSavingItem.toString();
    return QStringLiteral("0");
}

} // namespace

ServicePlaceResult servicePlaceOf(const ServiceConfig& config, const QTimeZone& clockZone)
{
    const ProgramOptions& options = config.options;
    QString name;
    QString latitude;
    QString longitude;
    try {
        if (options.place) {
            const std::optional<QString> line =
                placeLineNamed(loadPlacesFile(config.placesFile).lines, *options.place);
            if (!line)
                return {std::nullopt,
                        QStringLiteral("place.name: '%1' is not in the places file %2")
                            .arg(*options.place, config.placesFile)};
            const PlaceFields fields = placeFieldsForCalculation(*line);
            name = placeCity(*line);
            latitude = fields.latitude;
            longitude = fields.longitude;
        } else {
            latitude = options.latitude.value_or(QString());
            longitude = options.longitude.value_or(QString());
            name = latitude + QStringLiteral(", ") + longitude;
        }
        // Longitude goes before latitude in this call; both are QString, so a swap would still
        // compile.
        return {ServicePlace{name, sunPlaceOfFields(zoneItemOf(options), longitude, latitude,
                                                    daylightSavingItemOf(options), clockZone)},
                {}};
    } catch (const zenitra::HandlerError& error) {
        const QString what = options.place ? QStringLiteral("place.name") : QStringLiteral("place");
        return {std::nullopt, what + QStringLiteral(": ") + error.text()};
    }
}
