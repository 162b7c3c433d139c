/*
 * Formats the numbers of a calculation as the texts the window and the calculator tool show. The
 * named list is built from the window's texts, so the two cannot drift apart.
 */
#include "solar/resulttexts.h"

#include "toolkit/errors.h"
#include "toolkit/numbers.h"

namespace {

// The azimuth lies in [0, 360); one a hair below 360 rounds to "360.000",
// which is due north and shows as "0.000".
QString azimuthText(long double azimuth, const QLocale& locale)
{
    const QString text = zenitra::formatFixed3(azimuth, locale);
    // Comparing texts applies the formatter's own rounding and decimal separator: 359.9996 gives
    // "360.000" and becomes "0.000", while 359.9994 stays "359.999".
    return text == zenitra::formatFixed3(360, locale) ? zenitra::formatFixed3(0, locale) : text;
}

} // namespace

ResultTexts resultTexts(const gunessonucu& sonuc, const QLocale& locale)
{
    using zenitra::formatClockTime;
    using zenitra::formatFixed3;
    ResultTexts texts;
    texts.azimuthaciedit = azimuthText(sonuc.azimuth, locale);
    texts.Altitudeaciedit = formatFixed3(sonuc.yukseklik, locale);
    texts.deklinasyonaciedit = formatFixed3(sonuc.deklinasyon, locale);
    // SunFeed reads this text, batisedit and saataciedit back into numbers, so a change of format
    // here also changes its sunrise, sunset and target.
    texts.dogusedit = formatClockTime(sonuc.dogus);
    texts.batisedit = formatClockTime(sonuc.batis);
    texts.eqoftimeedit = formatFixed3(sonuc.eqoftime, locale);
    texts.dogusazimuthedit = formatFixed3(sonuc.dogusazimuth, locale);
    // Not folded like the azimuth: a sunrise azimuth of 0 makes this 360, which shows as
    // "360.000".
    texts.batisazimuthedit = formatFixed3(sonuc.batisazimuth, locale);
    texts.gunortasiedit = formatClockTime(sonuc.gunortasi);
    texts.saataciedit = formatFixed3(sonuc.hedefaci, locale);
    return texts;
}

QList<NamedText> namedResultTexts(const gunessonucu& sonuc, const QLocale& locale)
{
    const ResultTexts t = resultTexts(sonuc, locale);
    // The order here is the order of the tool's output. The noon altitude has no field in
    // ResultTexts, so it is formatted here.
    return {{"durum", QString::fromLatin1(durumName(sonuc.durum))},
            {"azimuthaciedit", t.azimuthaciedit},
            {"Altitudeaciedit", t.Altitudeaciedit},
            {"deklinasyonaciedit", t.deklinasyonaciedit},
            {"dogusedit", t.dogusedit},
            {"batisedit", t.batisedit},
            {"eqoftimeedit", t.eqoftimeedit},
            {"dogusazimuthedit", t.dogusazimuthedit},
            {"batisazimuthedit", t.batisazimuthedit},
            {"gunortasiedit", t.gunortasiedit},
            {"saataciedit", t.saataciedit},
            {"ogleyuksekligi", zenitra::formatFixed3(sonuc.ogleyuksekligi, locale)}};
}
