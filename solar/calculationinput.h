#pragma once

#include "solar/guneskonumu.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QTimeZone>

// The zone list's item for the zone of the program's clock, and the daylight
// saving's item offered with it: the offsets are then those the zone has at
// the calculation's instant.
inline constexpr QStringView kSystemZoneItem = u"Sistem";
inline constexpr QStringView kAutomaticDaylightSavingItem = u"Otomatik";

// The calculation command's six inputs as the main window holds them.
struct CalculationInputTexts
{
    QDate date;
    QString zoneItem;  // the picked item of the zone list, "+02"
    QString longitude; // the longitude field's text
    QString latitude;  // the latitude field's text
    QString daylightSaving;
    QTime time;
    QTimeZone systemZone = QTimeZone::systemTimeZone(); // the zone "Sistem" stands for
};

// The calculation's input from those texts, read in this order: the date, the
// zone, the longitude, the latitude, the daylight saving, the time. The first
// that does not convert, or names no place on the globe ("Enlem -90 ile 90
// arasında olmalı: '95'"), throws a zenitra::HandlerError. With "Sistem" the
// zone's offsets are those it has at the date and time as its clock reads
// them (zoneLocalInstant: in the spring gap the offsets before the change,
// in the repeated autumn hour the summer ones); the daylight saving is then
// "Otomatik" or a number picked by hand.
gunesgirdisi calculationInput(const CalculationInputTexts& texts);
