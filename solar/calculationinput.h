#pragma once

#include "solar/guneskonumu.h"

#include <QDate>
#include <QString>
#include <QTime>

// The calculation command's six inputs as the main window holds them.
struct CalculationInputTexts
{
    QDate date;
    QString zoneItem;  // the picked item of the zone list, "+02"
    QString longitude; // the longitude field's text
    QString latitude;  // the latitude field's text
    QString daylightSaving;
    QTime time;
};

// The calculation's input from those texts, read in this order: the date, the
// zone, the longitude, the latitude, the daylight saving, the time. The first
// that does not convert, or names no place on the globe ("Enlem -90 ile 90
// arasında olmalı: '95'"), throws a zenitra::HandlerError.
gunesgirdisi calculationInput(const CalculationInputTexts& texts);
