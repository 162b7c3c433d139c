#include "settings/placeline.h"

namespace {

constexpr QChar kBlank = u' ';

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

// The text before the first blank, or the empty text when there is none.
QString beforeFirstBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(kBlank);
    return blank < 0 ? QString() : text.left(blank);
}

// The text after the first blank, or the whole text when there is none.
QString afterFirstBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(kBlank);
    return blank < 0 ? text : text.mid(blank + 1);
}

} // namespace

QString trimPlaceText(const QString& text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && isBlankOrControl(text.at(first)))
        ++first;
    while (end > first && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(first, end - first);
}

QString placeCity(const QString& line)
{
    return beforeFirstBlank(trimPlaceText(line));
}

PlaceFields placeFieldsShown(const QString& line)
{
    PlaceFields fields;
    QString rest = trimPlaceText(line);
    fields.city = beforeFirstBlank(rest);
    rest = trimPlaceText(afterFirstBlank(rest));
    fields.latitude = beforeFirstBlank(rest);
    fields.longitude = afterFirstBlank(rest);
    return fields;
}

PlaceFields placeFieldsForCalculation(const QString& line)
{
    PlaceFields fields = placeFieldsShown(line);
    fields.longitude = trimPlaceText(fields.longitude);
    return fields;
}

QString placeLine(const QString& city, const QString& latitude, const QString& longitude)
{
    return city + kBlank + latitude + kBlank + longitude;
}
