#pragma once
// Temporary stand-in until the result texts land.
#include "solar/guneskonumu.h"

#include <QLocale>
#include <QString>

struct ResultTexts
{
    QString azimuthaciedit, Altitudeaciedit, deklinasyonaciedit, dogusedit, batisedit, eqoftimeedit,
        dogusazimuthedit, batisazimuthedit, gunortasiedit, saataciedit;
};

ResultTexts resultTexts(const gunessonucu& sonuc, const QLocale& locale = QLocale());
int zoneOfItem(const QString& item);
