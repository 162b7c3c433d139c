#pragma once

#include <QString>

// One line of the places list, "CITY LATITUDE LONGITUDE" as the record
// dialog writes it, split into its three fields. The fields are free text:
// nothing here checks or converts them. A blank is the character 32 only;
// trimming takes off every leading and trailing character from 0 to 32.
struct PlaceFields
{
    QString city;
    QString latitude;
    QString longitude;

    friend bool operator==(const PlaceFields&, const PlaceFields&) = default;
};

// Takes off the leading and trailing blanks and control characters (0 to 32).
QString trimPlaceText(const QString& text);

// The city as the place combo lists it: the trimmed line's text before its
// first blank, empty when it has none.
QString placeCity(const QString& line);

// The fields as the settings window shows them. The longitude is the rest of
// the line after the latitude's blank, as it stands: a second blank before
// it stays in front of it.
PlaceFields placeFieldsShown(const QString& line);

// The fields as the main window takes them for the calculation: the same,
// with the longitude trimmed. (Its city is not used there.)
PlaceFields placeFieldsForCalculation(const QString& line);

// The line the record dialog makes of its three fields: joined by one blank
// each, exactly as typed.
QString placeLine(const QString& city, const QString& latitude, const QString& longitude);
