#include "solar/averagetilt.h"

#include <charconv>
#include <cmath>

namespace {

constexpr int kSignificantDigits = 15;

// The value rounded to kSignificantDigits digits: the digits without trailing
// zeros, and the place of the decimal separator counted from the first digit
// (value = 0.d1d2d3... * 10^exponent).
struct Decimal
{
    QString digits;
    int exponent = 0;
};

Decimal decimalOf(long double magnitude)
{
    // to_chars rounds the long double itself to nearest, "d.dddddddddddddde±x",
    // with a point whatever the C library's locale (which Qt sets from the
    // environment); printf would write a comma there under a comma locale.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                       std::chars_format::scientific, kSignificantDigits - 1);
    const QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    Decimal decimal;
    decimal.digits = text.left(e).remove(QLatin1Char('.'));
    decimal.exponent = text.mid(e + 1).toInt() + 1;
    while (decimal.digits.size() > 1 && decimal.digits.endsWith(QLatin1Char('0')))
        decimal.digits.chop(1);
    return decimal;
}

} // namespace

QString generalFloatText(long double value, const QLocale& locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    const QString separator = locale.decimalPoint();
    const Decimal d = decimalOf(std::fabs(value));
    QString text = value < 0 ? QStringLiteral("-") : QString();
    // 0.00001 has exponent -4 and stays fixed; 0.0000015 has -5 and becomes "1.5E-6".
    if (d.exponent > kSignificantDigits || d.exponent < -4) {
        text += d.digits.left(1);
        if (d.digits.size() > 1)
            text += separator + d.digits.mid(1);
        text += QStringLiteral("E") + QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        text += QStringLiteral("0") + separator + QString(-d.exponent, QLatin1Char('0')) + d.digits;
    } else if (d.digits.size() <= d.exponent) {
        // The trailing zeros cut off in decimalOf come back here: 1200 is digits "12" with
        // exponent 4.
        text += d.digits + QString(d.exponent - d.digits.size(), QLatin1Char('0'));
    } else {
        text += d.digits.left(d.exponent) + separator + d.digits.mid(d.exponent);
    }
    return text;
}

QString tiltCaption(long double tilt, const QLocale& locale)
{
    constexpr qsizetype kShown = 5;
    // Sign and separator count towards the five, so -12.345 shows as "-12.3".
    return generalFloatText(tilt, locale).left(kShown);
}
