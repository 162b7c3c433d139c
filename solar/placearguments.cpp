/*
 * Turns the text of one place argument into a number, or into the words that refuse it. A failed
 * conversion or an out-of-range number comes back as an empty value with an error text, so callers
 * test the value instead of catching ConversionError.
 */
#include "solar/placearguments.h"

#include "solar/guneskonumu.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/zoneoffset.h"

namespace {

template <typename Value> PlaceArgument<Value> refused(const QString& text, const char* expected)
{
    // One arg call fills both places, so a "%2" inside the typed text stays as typed.
    return {std::nullopt, QStringLiteral("'%1' is not %2").arg(text, QLatin1String(expected))};
}

PlaceArgument<long double> degreesArgument(const QString& text, const QLocale& locale,
                                           bool (*onTheGlobe)(long double), const char* expected)
{
    long double degrees = 0;
    try {
        degrees = zenitra::textToFloat(text, locale);
    } catch (const zenitra::ConversionError& error) {
        // Text that is no number keeps the converter's own message; the wording in `expected` is
        // for numbers out of range.
        return {std::nullopt, error.text()};
    }
    if (!onTheGlobe(degrees))
        return refused<long double>(text, expected);
    return {degrees, {}};
}

} // namespace

PlaceArgument<int> zoneArgument(const QString& text)
{
    const std::optional<int> minutes = zoneMinutesOfText(text);
    // The empty case is tested first, because *minutes may only be read when a value is there.
    if (!minutes || !zoneOffsetInUse(*minutes))
        return refused<int>(
            text, "an offset from -12:00 to +14:00 in whole, half or three-quarter hours");
    return {minutes, {}};
}

PlaceArgument<int> daylightSavingArgument(const QString& text)
{
    std::optional<int> hours;
    try {
        // A failed conversion leaves hours empty, so "x" and "3" get the same refusal below.
        hours = zenitra::textToInt(text);
    } catch (const zenitra::ConversionError&) {
    }
    // Hours against the bound's hours: a big number in minutes would overflow.
    if (!hours || *hours < 0 || *hours > kDaylightSavingMinutesHighest / 60)
        return refused<int>(text, "0, 1 or 2");
    return {hours, {}};
}

PlaceArgument<long double> latitudeArgument(const QString& text, const QLocale& locale)
{
    return degreesArgument(text, locale, latitudeOnTheGlobe, "a latitude from -90 to 90");
}

PlaceArgument<long double> longitudeArgument(const QString& text, const QLocale& locale)
{
    return degreesArgument(text, locale, longitudeOnTheGlobe, "a longitude from -180 to 180");
}
