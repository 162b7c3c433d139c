#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The place's values on a command line, as the calculator tool and the
// program take them: each checked the same way in both, and refused in the
// same words, "--lat: '95' is not a latitude from -90 to 90".
template <typename Value> struct PlaceArgument
{
    std::optional<Value> value;
    QString error; // what follows "--NAME: " in the refusal; empty when the value holds
};

// A zone offset in use, "+2", "+05:30", "-03:30", from -12:00 to +14:00: in
// minutes east of universal time.
PlaceArgument<int> zoneArgument(const QString& text);
// Daylight saving: hours the clock runs ahead, 0, 1 or 2.
PlaceArgument<int> daylightSavingArgument(const QString& text);
// A latitude from -90 to 90 or a longitude from -180 to 180, in degrees,
// written with the locale's decimal separator.
PlaceArgument<long double> latitudeArgument(const QString& text, const QLocale& locale);
PlaceArgument<long double> longitudeArgument(const QString& text, const QLocale& locale);
