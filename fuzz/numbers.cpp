// The number and clock-time texts under a fuzzer, in the C, Turkish, German
// and US English locales as the program's default: whatever the text,
// textToFloat, textToInt and textToClockTime give a value or throw the
// program's conversion error with its message, and nothing else. A number
// read is spelled the way the fields are read, and withLocaleSeparator changes
// only the other decimal separator of a number; what formatFixed3 writes
// reads back within half a thousandth and formats the same again; a clock
// time written reads back to the minute. The input is taken as UTF-8 text,
// and its first bytes also as a long double to format and to show as a clock
// time.

#include "toolkit/numbers.h"
#include "toolkit/errors.h"

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

namespace {

const QByteArray* currentInput = nullptr;
const char* currentLocale = "";

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    const QByteArray input = currentInput != nullptr ? *currentInput : QByteArray();
    std::fprintf(stderr, "fuzz_numbers: %s (locale %s) %s; input (%lld bytes) begins %s\n", what,
                 currentLocale, qPrintable(detail), static_cast<long long>(input.size()),
                 input.left(64).toHex(' ').constData());
    std::abort();
}

// A conversion's outcome: its value, or the text of the conversion error it threw.
template <typename Value> struct Outcome
{
    std::optional<Value> value;
    QString error;
};

// Runs a conversion; any exception but the program's conversion error fails
// the input, and so does an error whose text is not `expected`.
template <typename Convert>
auto converted(Convert convert, const zenitra::ConversionError& expected)
    -> Outcome<decltype(convert())>
{
    try {
        return {convert(), {}};
    } catch (const zenitra::ConversionError& error) {
        if (error.text() != expected.text())
            fail("a conversion error with another text", error.text());
        return {std::nullopt, error.text()};
    } catch (const std::exception& error) {
        fail("a conversion threw something else than its error", QString::fromUtf8(error.what()));
    } catch (...) {
        fail("a conversion threw something that is no exception");
    }
}

Outcome<long double> floatOf(const QString& text)
{
    return converted([&text] { return zenitra::textToFloat(text); }, zenitra::invalidFloat(text));
}

QString separatorPattern()
{
    return QRegularExpression::escape(QLocale().decimalPoint());
}

// Each pattern compiled once: the checks run thousands of times a second.
bool matches(const QString& pattern, const QString& text)
{
    static QHash<QString, QRegularExpression> compiled;
    auto found = compiled.find(pattern);
    if (found == compiled.end())
        found = compiled.insert(pattern, QRegularExpression(pattern));
    return found->match(text).hasMatch();
}

// The only spelling the fields take: an optional sign, ASCII digits with the
// locale's separator somewhere among or after them, an optional exponent.
bool isFloatSpelling(const QString& trimmed)
{
    return matches(QStringLiteral("^[+-]?([0-9]+(%1[0-9]*)?|%1[0-9]+)([eE][+-]?[0-9]+)?$")
                       .arg(separatorPattern()),
                   trimmed);
}

// A spelling whose value lies well inside the long double range (between
// 1e-4040 and 1e4040, or zero), which must therefore be read: few digits and
// a small exponent.
bool isModestFloatSpelling(const QString& trimmed)
{
    if (!isFloatSpelling(trimmed) || trimmed.size() > 40)
        return false;
    const qsizetype e = trimmed.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e < 0)
        return true;
    bool ok = false;
    const long long exponent = trimmed.mid(e + 1).toLongLong(&ok);
    return ok && exponent >= -4000 && exponent <= 4000;
}

long double ulpOf(long double value)
{
    return std::nextafter(std::fabs(value), std::numeric_limits<long double>::infinity()) -
           std::fabs(value);
}

// The thousandths of a value that is a whole number of 1024ths below 2^40,
// where a thousand times it is exact: rounded to the nearest, a tie (a
// sixteenth such as 0.0625) away from zero, as the classic formatter does.
std::optional<QString> exactlyRounded(long double value)
{
    if (!(std::fabs(value) < 0x1p40L) || value * 1024 != std::trunc(value * 1024))
        return std::nullopt;
    const long long thousandths = std::llround(value * 1000);
    const long long size = thousandths < 0 ? -thousandths : thousandths;
    return QStringLiteral("%1%2%3%4")
        .arg(thousandths < 0 ? QStringLiteral("-") : QString())
        .arg(size / 1000)
        .arg(QLocale().decimalPoint())
        .arg(size % 1000, 3, 10, QLatin1Char('0'));
}

// What formatFixed3 writes is a plain fixed-point number with three
// decimals, reads back within half a thousandth (and the odd unit in the last
// place), and formats again to itself where a long double tells thousandths
// apart (below 2^54) or holds whole numbers only (from 2^63 on).
void checkFormatted(long double value)
{
    const QString shown = zenitra::formatFixed3(value);
    if (!std::isfinite(value))
        return;
    if (!matches(QStringLiteral("^-?[0-9]+%1[0-9]{3}$").arg(separatorPattern()), shown))
        fail("formatFixed3 wrote no fixed-point number", shown);
    if (shown.startsWith(u'-') && !matches(QStringLiteral("[1-9]"), shown))
        fail("formatFixed3 wrote a negative zero", shown);
    if (const std::optional<QString> rounded = exactlyRounded(value); rounded && shown != *rounded)
        fail("formatFixed3 rounded to another thousandth",
             shown + QStringLiteral(" for ") + *rounded);
    const Outcome<long double> back = floatOf(shown);
    if (!back.value)
        fail("what formatFixed3 wrote does not read back", shown);
    const long double off = std::fabs(*back.value - value);
    if (!(off <= 0.0005L + 2 * ulpOf(value)))
        fail("what formatFixed3 wrote reads back too far away", shown);
    const long double size = std::fabs(value);
    if ((size < 0x1p54L || size >= 0x1p63L) && zenitra::formatFixed3(*back.value) != shown)
        fail("a formatted number read back formats differently", shown);
}

void checkFloat(const QString& text)
{
    const Outcome<long double> read = floatOf(text);
    const QString trimmed = text.trimmed();
    if (read.value) {
        if (!std::isfinite(*read.value))
            fail("textToFloat gave a value that is not finite", text);
        if (!isFloatSpelling(trimmed))
            fail("textToFloat read a text that is not spelled as a number", text);
        checkFormatted(*read.value);
    } else if (isModestFloatSpelling(trimmed)) {
        fail("textToFloat refused a number", text);
    }

    // A comma locale reads the same number as the C locale does with a point.
    if (QLocale().decimalPoint() != QLatin1String(",") || text.contains(u'.'))
        return;
    QString pointed = text;
    pointed.replace(u',', u'.');
    const QLocale locale;
    QLocale::setDefault(QLocale::c());
    const Outcome<long double> withPoint = floatOf(pointed);
    QLocale::setDefault(locale);
    if (read.value != withPoint.value)
        fail("a comma locale reads another number than the C locale with a point", text);
}

// withLocaleSeparator leaves the text as it is, or puts the locale's
// separator in the place of the other one: then the text reads in the locale
// as it reads (or is refused, beyond the range) where the other one is the
// separator. A text the locale reads already stays as it is.
void checkLocaleSeparator(const QString& text)
{
    const QLocale locale;
    const QString spelled = zenitra::withLocaleSeparator(text);
    if (spelled == text)
        return;
    if (floatOf(text).value)
        fail("withLocaleSeparator changed a text the locale reads", spelled);
    const QString own = locale.decimalPoint();
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == spelled.at(at))
        ++at;
    const QString other = text.mid(at, 1);
    if (spelled.size() != text.size() || spelled.mid(at, 1) != own ||
        (other != u"." && other != u",") || other == own || spelled.mid(at + 1) != text.mid(at + 1))
        fail("withLocaleSeparator changed more than the separator", spelled);
    const Outcome<long double> read = floatOf(spelled);
    QLocale::setDefault(other == u"." ? QLocale::c() : QLocale(QLocale::Turkish, QLocale::Turkey));
    const Outcome<long double> there = floatOf(text);
    QLocale::setDefault(locale);
    if (read.value != there.value)
        fail("withLocaleSeparator spelled another number", spelled);
}

// The value of a whole number spelled [sign] ASCII digits, worked out digit
// by digit; nullopt for another spelling or a value beyond int.
std::optional<int> plainInteger(const QString& trimmed)
{
    qsizetype at = 0;
    const bool negative = trimmed.startsWith(u'-');
    if (negative || trimmed.startsWith(u'+'))
        ++at;
    if (at == trimmed.size())
        return std::nullopt;
    long long value = 0;
    for (; at < trimmed.size(); ++at) {
        const char16_t c = trimmed.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 1LL << 31)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

void checkInt(const QString& text)
{
    const Outcome<int> read =
        converted([&text] { return zenitra::textToInt(text); }, zenitra::invalidInteger(text));
    if (read.value != plainInteger(text.trimmed()))
        fail("textToInt read another whole number than the text spells", text);
}

void checkClockTimeWritten(long double hours)
{
    const QString shown = zenitra::formatClockTime(hours);
    if (!matches(QStringLiteral("^(0[1-9]|1[0-2]):[0-5][0-9] [AP]M$"), shown))
        fail("formatClockTime wrote no hh:nn AM/PM", shown);
    const Outcome<QTime> back = converted([&shown] { return zenitra::textToClockTime(shown); },
                                          zenitra::invalidTime(shown));
    if (!back.value)
        fail("what formatClockTime wrote does not read back", shown);
    if (!std::isfinite(hours) || std::fabs(hours) > 1e6L)
        return;
    // The time shown is the one given, taken round the day, minutes cut down;
    // the millisecond rounding may carry it to the next minute.
    long double behind = hours - zenitra::hoursOf(*back.value);
    behind -= 24 * std::floor(behind / 24);
    const long double halfMs = 0.5L / 3600000;
    if (!(behind < 1.0L / 60 + halfMs || behind > 24 - halfMs))
        fail("formatClockTime shows another time than it was given", shown);
}

void checkClockTime(const QString& text)
{
    const Outcome<QTime> read =
        converted([&text] { return zenitra::textToClockTime(text); }, zenitra::invalidTime(text));
    if (!read.value)
        return;
    const QTime time = *read.value;
    if (!time.isValid() || time.msec() != 0)
        fail("textToClockTime gave no whole-second time", text);
    const QString trimmed = text.trimmed().toUpper();
    if ((trimmed.endsWith(QLatin1String("AM")) && time.hour() >= 12) ||
        (trimmed.endsWith(QLatin1String("PM")) && time.hour() < 12))
        fail("textToClockTime took the wrong half of the day", text);
    if (text.section(u':', 1, 1).left(2).toInt() != time.minute())
        fail("textToClockTime read other minutes than the text holds", text);
    const long double hours = zenitra::hoursOf(time);
    if (!(hours >= 0 && hours < 24))
        fail("hoursOf gave a time outside the day", text);
    const Outcome<QTime> again =
        converted([&hours] { return zenitra::textToClockTime(zenitra::formatClockTime(hours)); },
                  zenitra::invalidTime(zenitra::formatClockTime(hours)));
    if (again.value != QTime(time.hour(), time.minute()))
        fail("a clock time read, written and read again is another", text);
}

// A long double from the input's first bytes: a 64-bit mantissa, a binary
// exponent and a sign. Mostly of the sizes angles and hours have, where the
// rounding to thousandths and milliseconds is at stake; one time in four
// anywhere in the range, the denormals and both infinities among them (their
// thousands of digits cost much more to write and read).
long double longDoubleOf(const QByteArray& bytes)
{
    std::array<unsigned char, 11> raw{};
    std::memcpy(raw.data(), bytes.constData(),
                std::min(raw.size(), static_cast<std::size_t>(bytes.size())));
    std::uint64_t mantissa = 0;
    std::memcpy(&mantissa, raw.data(), sizeof mantissa);
    const int bits = raw[8] | (raw[9] << 8);
    const int exponent = (raw[10] & 6) == 0 ? bits % 33000 - 16500 - 63 : bits % 160 - 80 - 63;
    const long double value = std::ldexp(static_cast<long double>(mantissa), exponent);
    return raw[10] & 1 ? -value : value;
}

struct NamedLocale
{
    const char* name;
    QLocale locale;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    currentInput = &bytes;
    const QString text = QString::fromUtf8(bytes);
    const long double value = longDoubleOf(bytes);

    static const std::array locales{
        NamedLocale{"C", QLocale::c()},
        NamedLocale{"tr_TR", QLocale(QLocale::Turkish, QLocale::Turkey)},
        NamedLocale{"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        NamedLocale{"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
    };
    for (const NamedLocale& named : locales) {
        currentLocale = named.name;
        QLocale::setDefault(named.locale);
        checkFloat(text);
        checkLocaleSeparator(text);
        checkInt(text);
        checkClockTime(text);
    }
    // The long double in one of the locales, as the input picks.
    const auto pick = static_cast<unsigned char>(bytes.size() > 10 ? bytes.at(10) : 0);
    const NamedLocale& named = locales[pick >> 3 & 3];
    currentLocale = named.name;
    QLocale::setDefault(named.locale);
    checkFormatted(value);
    checkClockTimeWritten(value);
    QLocale::setDefault(QLocale::c());
    currentInput = nullptr;
    return 0;
}
