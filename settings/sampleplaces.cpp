/*
 * Builds the bytes of a starter places file from a fixed table, swapping the point in each
 * coordinate for the locale's separator and converting the finished text to Windows-1254 in one
 * go.
 */
#include "settings/sampleplaces.h"

#include "settings/codepage.h"

#include <QString>

QByteArray samplePlacesFile(const QLocale& locale)
{
    struct Place
    {
        const char* city;
        const char* latitude;
        const char* longitude;
    };
    static constexpr Place places[] = {
        {"ADANA", "37.00", "35.32"},      {"ANKARA", "39.93", "32.86"},
        {"ANTALYA", "36.89", "30.71"},    {"BURSA", "40.19", "29.06"},
        {"DİYARBAKIR", "37.91", "40.24"}, {"ERZURUM", "39.90", "41.27"},
        {"İSTANBUL", "41.01", "28.98"},   {"İZMİR", "38.42", "27.14"},
        {"MUĞLA", "37.22", "28.36"},      {"TRABZON", "41.00", "39.72"},
    };
    const QString separator = locale.decimalPoint();
    QString text;
    for (const Place& place : places) {
        // The city needs fromUtf8 because letters such as İ and Ğ take several bytes; with a comma
        // locale the second row reads "ANKARA 39,93 32,86".
        text += QString::fromUtf8(place.city) + QLatin1Char(' ') +
                QString::fromLatin1(place.latitude).replace(QLatin1Char('.'), separator) +
                QLatin1Char(' ') +
                QString::fromLatin1(place.longitude).replace(QLatin1Char('.'), separator) +
                QStringLiteral("\r\n");
    }
    return toWindows1254(text);
}
