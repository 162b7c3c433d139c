#pragma once

#include <QByteArray>
#include <QLocale>

// A places file for a first start: a handful of Turkish cities, one a line as
// "CITY LATITUDE LONGITUDE", in the places file's code page and with the
// locale's decimal separator, so that every place converts.
QByteArray samplePlacesFile(const QLocale& locale = QLocale());
