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

// Takes off the leading blanks and control characters only.
QString trimFront(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && isBlankOrControl(text.at(first)))
        ++first;
    return text.mid(first);
}

// A run of blanks: where it starts, and just past its last blank.
struct BlankRun
{
    qsizetype start = -1;
    qsizetype end = -1;
};

// The last run of blanks wholly before `end`; none (start -1) when there is
// no blank there.
BlankRun lastRunBefore(const QString& text, qsizetype end)
{
    // A negative place would have lastIndexOf count from the text's end.
    if (end <= 0)
        return {};
    const qsizetype last = text.lastIndexOf(kBlank, end - 1);
    if (last < 0)
        return {};
    qsizetype start = last;
    while (start > 0 && text.at(start - 1) == kBlank)
        --start;
    return {start, last + 1};
}

// The reading of a line with fewer than two runs of blanks: the city before
// the first blank, the latitude the next word, the longitude the rest.
PlaceFields readFromTheFront(const QString& trimmed)
{
    PlaceFields fields;
    fields.city = beforeFirstBlank(trimmed);
    const QString rest = trimPlaceText(afterFirstBlank(trimmed));
    fields.latitude = beforeFirstBlank(rest);
    fields.longitude = afterFirstBlank(rest);
    return fields;
}

} // namespace

QLocale placeNameLocale()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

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
    return placeFieldsShown(line).city;
}

PlaceFields placeFieldsShown(const QString& line)
{
    const QString trimmed = trimPlaceText(line);
    // The numbers never hold a blank, a city may: the line splits from its end.
    const BlankRun beforeLongitude = lastRunBefore(trimmed, trimmed.size());
    const BlankRun beforeLatitude = lastRunBefore(trimmed, beforeLongitude.start);
    if (beforeLatitude.start < 0)
        return readFromTheFront(trimmed);
    PlaceFields fields;
    fields.city = trimPlaceText(trimmed.left(beforeLatitude.start));
    fields.latitude =
        trimFront(trimmed.mid(beforeLatitude.end, beforeLongitude.start - beforeLatitude.end));
    fields.longitude = trimmed.mid(beforeLongitude.end);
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
