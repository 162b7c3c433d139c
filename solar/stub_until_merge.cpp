// Temporary stand-in until the calculation lands.
#include "app/errors.h"
#include "app/numbers.h"
#include "solar/resulttexts.h"
gunessonucu guneskonumu(const gunesgirdisi&)
{
    // The member defaults: state normal, every number 0.
    return {};
}
ResultTexts resultTexts(const gunessonucu&, const QLocale&)
{
    return {};
}
int zoneOfItem(const QString& item)
{
    // A sign and two digits fit in three characters; text that does not parse gives 0.
    return item.left(3).toInt();
}
namespace zenitra {
long double textToFloat(const QString& text, const QLocale& locale)
{
    bool ok;
    // Parsed as a double, so the wider return type adds no precision.
    double v = locale.toDouble(text, &ok);
    if (!ok)
        throw invalidFloat(text);
    return v;
}
int textToInt(const QString& text)
{
    bool ok;
    int v = text.toInt(&ok);
    if (!ok)
        throw invalidInteger(text);
    return v;
}
} // namespace zenitra
