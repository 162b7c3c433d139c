#pragma once

#include <QLocale>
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

// Place names are Turkish, in a Turkish code page, whatever the desktop's
// locale: they turn upper case and sort by Turkish rules ("izmir" is "İZMİR",
// ÇANKIRI comes between CEYHAN and DENİZLİ).
QLocale placeNameLocale();

// Takes off the leading and trailing blanks and control characters (0 to 32).
QString trimPlaceText(const QString& text);

// How a line splits. The numbers hold no blank but a city may ("AFYON
// KARAHİSAR"), so the trimmed line splits from its end: the longitude is the
// text after its last run of blanks, the latitude the text between that run
// and the run of blanks before it (less the blanks and control characters in
// front of it), the city all that comes before, trimmed. A line with fewer
// than two runs of blanks reads from the front: the city before its first
// blank (empty when it has none), the latitude the next word (empty when
// there is none), the longitude the rest.

// The city as the place combo lists it.
QString placeCity(const QString& line);

// The fields as the settings window shows them. The longitude stands as the
// line has it: a control character in front of it stays.
PlaceFields placeFieldsShown(const QString& line);

// The fields as the main window takes them for the calculation: the same,
// with the longitude trimmed. (Its city is not used there.)
PlaceFields placeFieldsForCalculation(const QString& line);

// The line the record dialog makes of its three fields: joined by one blank
// each, exactly as given.
QString placeLine(const QString& city, const QString& latitude, const QString& longitude);
