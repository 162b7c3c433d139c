#pragma once

#include "solar/guneskonumu.h"

#include <QList>
#include <QLocale>
#include <QString>

// The ten result fields of the main window, as texts, each under the name of
// the field it goes to: angles with "%3.3f" in the locale's decimal separator,
// clock times as "hh:nn AM/PM". The azimuth shows in [0.000, 360.000): one that
// rounds to 360.000 shows 0.000.
struct ResultTexts
{
    QString azimuthaciedit;
    QString Altitudeaciedit;
    QString deklinasyonaciedit;
    QString dogusedit;
    QString batisedit;
    QString eqoftimeedit;
    QString dogusazimuthedit;
    QString batisazimuthedit;
    QString gunortasiedit;
    QString saataciedit;
};

// Every field of a result, as the main window shows it. On days the sun never
// sets or never rises the sunrise fields hold the values guneskonumu gives
// then (daylight all day, or none), formatted the same way.
ResultTexts resultTexts(const gunessonucu& sonuc, const QLocale& locale = QLocale());

// One shown result under the name the calculator tool prints it with.
struct NamedText
{
    const char* name;
    QString text;
};

// Everything a calculation shows, in the tool's order: "durum" (normal,
// batmaz or dogmaz), the ten fields in the order the window writes them, and
// "ogleyuksekligi" with "%3.3f".
QList<NamedText> namedResultTexts(const gunessonucu& sonuc, const QLocale& locale = QLocale());
