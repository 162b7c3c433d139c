#include "toolkit/numbers.h"

#include "toolkit/errors.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zenitra {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Moves `pos` past a run of ASCII digits and says how many there were.
qsizetype skipDigits(const QString& text, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && isAsciiDigit(text[pos]))
        ++pos;
    return pos - start;
}

void skipSign(const QString& text, qsizetype& pos)
{
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        ++pos;
}

// Checks the shape [sign] digits [separator digits] [e|E [sign] digits], with at
// least one mantissa digit, and gives the same number spelled with a point, the
// only spelling std::from_chars takes. Empty when the shape does not hold.
std::string plainSpelling(const QString& text, const QString& separator)
{
    qsizetype pos = 0;
    skipSign(text, pos);
    qsizetype mantissaDigits = skipDigits(text, pos);
    const qsizetype separatorAt = pos;
    const bool hasSeparator =
        !separator.isEmpty() && QStringView(text).sliced(pos).startsWith(separator);
    if (hasSeparator) {
        pos += separator.size();
        mantissaDigits += skipDigits(text, pos);
    }
    if (mantissaDigits == 0)
        return {};
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        skipSign(text, pos);
        if (skipDigits(text, pos) == 0)
            return {};
    }
    if (pos != text.size())
        return {};

    // Every character kept is ASCII now, so Latin-1 is the exact spelling.
    QString plain = text;
    if (hasSeparator)
        plain.replace(separatorAt, separator.size(), QStringLiteral("."));
    return plain.toStdString();
}

} // namespace

// The shape is checked here rather than left to QLocale::toDouble(), which
// would read through double (losing the extended digits) and accept group
// separators. A leading '+' is taken, as the classic conversion did; blanks
// around the number are trimmed. A number beyond the long double range (in
// either direction) is refused rather than turned into infinity or zero.
long double textToFloat(const QString& text, const QLocale& locale)
{
    const std::string plain = plainSpelling(text.trimmed(), locale.decimalPoint());
    if (plain.empty())
        throw invalidFloat(text);
    const char* first = plain.data();
    const char* last = first + plain.size();
    if (*first == '+') // from_chars takes a minus only
        ++first;
    long double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value))
        throw invalidFloat(text);
    return value;
}

QString withLocaleSeparator(const QString& text, const QLocale& locale)
{
    const QString own = locale.decimalPoint();
    const QString trimmed = text.trimmed();
    for (const QString& other : {QStringLiteral("."), QStringLiteral(",")}) {
        if (other == own || !trimmed.contains(other) || plainSpelling(trimmed, other).empty())
            continue;
        QString spelled = text;
        spelled.replace(spelled.indexOf(other), other.size(), own);
        return spelled;
    }
    return text;
}

int textToInt(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype pos = 0;
    skipSign(trimmed, pos);
    if (skipDigits(trimmed, pos) == 0 || pos != trimmed.size())
        throw invalidInteger(text);
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        throw invalidInteger(text);
    return value;
}

QString formatFixed3(long double value, const QLocale& locale)
{
    // printf rounds an exact tie (a multiple of 1/16 with an odd numerator,
    // such as 0.0625) to even; step one unit in the last place away from zero
    // so the tie goes the way the classic formatter takes it. No other value
    // lies that close to a rounding boundary, so nothing else changes.
    const long double sixteenths = value * 16;
    if (std::isfinite(sixteenths) && sixteenths == std::trunc(sixteenths) &&
        std::fmod(sixteenths, 2.0L) != 0)
        value = std::nextafter(value,
                               std::copysign(std::numeric_limits<long double>::infinity(), value));

    // to_chars, unlike printf, ignores the C library's locale (which Qt sets
    // from the environment), so the separator is only ever the QLocale's.
    // The largest long double has 4933 digits before the point.
    char printed[5000];
    const auto result =
        std::to_chars(printed, printed + sizeof printed, value, std::chars_format::fixed, 3);
    QString shown = QString::fromLatin1(printed, result.ptr - printed);
    if (shown == QLatin1String("-0.000"))
        shown.remove(0, 1);
    const qsizetype point = shown.indexOf(u'.');
    if (point >= 0)
        shown.replace(point, 1, locale.decimalPoint());
    return shown;
}

// A value below 0 hours wraps into the day before (-1 h shows 11:00 PM), the
// same way a value past 24 hours wraps into the next day. A value that is not
// finite cannot come from the calculation; it shows midnight rather than a
// garbled text.
QString formatClockTime(long double hours)
{
    constexpr long long msPerDay = 24LL * 60 * 60 * 1000;
    long double dayFraction = std::isfinite(hours) ? hours / 24 : 0;
    dayFraction -= std::floor(dayFraction);
    const long long ms = std::llround(dayFraction * msPerDay) % msPerDay;

    const int hour = static_cast<int>(ms / (60 * 60 * 1000));
    const int minute = static_cast<int>(ms / (60 * 1000) % 60);
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(clockHour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QTime textToClockTime(const QString& text)
{
    // Never destroyed: the tracker's thread reads the sunrise and sunset on
    // every tick, and may still be doing so while exit() destroys statics.
    static const QRegularExpression& form = *new QRegularExpression(
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp][Mm]))?\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        throw invalidTime(text);
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.capturedLength(3) > 0 ? match.captured(3).toInt() : 0;
    const QString half = match.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            throw invalidTime(text);
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        throw invalidTime(text);
    return time;
}

long double hoursOf(QTime time)
{
    return time.hour() + time.minute() / 60.0L + time.second() / 3600.0L;
}

} // namespace zenitra
