/*
 * Checks the conversions between text and numbers, clock times and zone offsets, in locales that
 * write decimals with a point and with a comma. Each test reads its rows from the table its _data
 * partner fills. Bad text is reported in two ways: the zenitra readers and zoneMinutesOfItem()
 * throw a ConversionError that quotes the text, while zoneMinutesOfText() returns an empty
 * optional. Clock times and zone offsets are also written out and read back, so a change to a
 * writer can fail the test of its reader.
 */
#include "solar/resulttexts.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/zoneoffset.h"

#include <QTest>

#include <cstdio>

// Lets the test tables carry long double, which they hold as QVariant. The macro has to stand at
// global scope, outside the unnamed namespace below, and before the first column of that type.
Q_DECLARE_METATYPE(long double)

namespace {

// The locales are built explicitly, so the results do not depend on the settings of the machine
// that runs the tests.
QLocale pointLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// The opposite of pointLocale(): the comma is the decimal separator and the point groups digits.
QLocale turkishLocale()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

// All 21 significant digits, so a value read through double shows up.
QByteArray spelled(long double value)
{
    // Room to spare: a sign, 21 digits, a point and an exponent such as e-4951 come to 29
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", value);
    return text;
}

} // namespace

class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void textToFloatReadsTheLocalesSpelling_data();
    void textToFloatReadsTheLocalesSpelling();
    void textToFloatRefusesOtherSpellings_data();
    void textToFloatRefusesOtherSpellings();
    void otherSeparatorTakesTheLocales_data();
    void otherSeparatorTakesTheLocales();
    void textToInt_data();
    void textToInt();
    void formatFixed3_data();
    void formatFixed3();
    void formatClockTime_data();
    void formatClockTime();
    void textToClockTime_data();
    void textToClockTime();
    void zoneOfItem_data();
    void zoneOfItem();
    void zoneOffsetTexts_data();
    void zoneOffsetTexts();
    void zoneOfItemWithoutDigits_data();
    void zoneOfItemWithoutDigits();
};

// Expected values carry the L suffix. Without it the literal would be rounded to double first, and
// 0.1 would no longer equal what the reader returns.
void TestNumbers::textToFloatReadsTheLocalesSpelling_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<long double>("expected");

    const QLocale point = pointLocale();
    const QLocale turkish = turkishLocale();
    QTest::newRow("point") << point << "39.9" << 39.9L;
    // 0.1 is not a double: reading through double would lose the extended digits.
    QTest::newRow("extended digits") << point << "0.1" << 0.1L;
    QTest::newRow("negative") << point << "-32.85" << -32.85L;
    QTest::newRow("plus sign") << point << "+2" << 2.0L;
    QTest::newRow("whole number") << point << "40" << 40.0L;
    QTest::newRow("leading separator") << point << ".5" << 0.5L;
    QTest::newRow("trailing separator") << point << "5." << 5.0L;
    QTest::newRow("exponent") << point << "1e3" << 1000.0L;
    QTest::newRow("signed exponent") << point << "-2.5E-2" << -0.025L;
    QTest::newRow("blanks trimmed") << point << "  40 " << 40.0L;
    // The largest double is about 1.8e308, so a reader that passed through double would give
    // infinity here.
    QTest::newRow("beyond double range") << point << "1e400" << 1e400L;
    QTest::newRow("turkish comma") << turkish << "39,9" << 39.9L;
    QTest::newRow("turkish negative") << turkish << "-0,5" << -0.5L;
    QTest::newRow("turkish exponent") << turkish << "1,5e2" << 150.0L;
}

void TestNumbers::textToFloatReadsTheLocalesSpelling()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(long double, expected);
    const long double actual = zenitra::textToFloat(text, locale);
    // The comparison is exact, with no tolerance, since a loss of only the last digits is what it
    // has to catch. On failure both values are printed in full.
    QVERIFY2(actual == expected, spelled(actual) + " != " + spelled(expected));
}

void TestNumbers::textToFloatRefusesOtherSpellings_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    const QLocale point = pointLocale();
    const QLocale turkish = turkishLocale();
    // Refused whichever separator the locale uses. The last entry is well formed but far beyond
    // the range of long double, so overflow is an error and not infinity; inf and nan are refused
    // as words too.
    const char* const badEverywhere[] = {"",      " ",   "-",    "+",    "1.2.3", "abc",
                                         "1,2,3", "inf", "nan",  "-inf", "1e",    "1e+",
                                         "--1",   "1 2", "0x10", "e5",   "1e5.0", "1e99999"};
    for (const char* text : badEverywhere) {
        QTest::addRow("point '%s'", text) << point << text;
        QTest::addRow("turkish '%s'", text) << turkish << text;
    }
    QTest::newRow("comma in a point locale") << point << "39,9";
    // Group separators are refused even where the locale would place them, so 1,234.5 is not read
    // as 1234.5.
    QTest::newRow("group separator") << point << "1,234.5";
    QTest::newRow("point in a turkish locale") << turkish << "39.9";
    // Qt's own conversion would read this as 1234 in Turkish.
    QTest::newRow("turkish group separator") << turkish << "1.234";
    QTest::newRow("turkish grouped") << turkish << "1.234,5";
}

void TestNumbers::textToFloatRefusesOtherSpellings()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    try {
        zenitra::textToFloat(text, locale);
        // QFAIL leaves the function at once, so the catch block is reached only through a
        // ConversionError from the reader.
        QFAIL("no error");
    } catch (const zenitra::ConversionError& error) {
        // The message quotes the text as it was passed in, before any trimming: a single blank
        // must appear as ' '.
        QCOMPARE(error.text(),
                 QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

// A number with a single separator gets the locale's own one, and blanks, sign and exponent stay
// as they are. Text with two separators, or text that is not a number, must come back unchanged.
void TestNumbers::otherSeparatorTakesTheLocales_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spelled");

    // The text, then what it becomes where the point is the decimal separator
    // (and the comma groups digits), and where the comma is (and the point
    // groups digits).
    const struct
    {
        const char* text;
        const char* point;
        const char* comma;
    } rows[] = {
        {"37.00", "37.00", "37,00"},
        {"37,00", "37.00", "37,00"},
        {"-0.5", "-0.5", "-0,5"},
        {"+2,5e-1", "+2.5e-1", "+2,5e-1"},
        {".5", ".5", ",5"},
        {"5,", "5.", "5,"},
        {"35.3215", "35.3215", "35,3215"},
        {" 37,00 ", " 37.00 ", " 37,00 "},
        {"40", "40", "40"},
        {"1e5", "1e5", "1e5"},
        // Three decimals after the locale's group separator are decimals:
        // a place's latitude or longitude is never in the thousands.
        {"39.925", "39.925", "39,925"},
        {"39,925", "39.925", "39,925"},
        {"-1.234e2", "-1.234e2", "-1,234e2"},
        {"1.234,5", "1.234,5", "1.234,5"},
        {"1,234.5", "1,234.5", "1,234.5"},
        {"1.2.3", "1.2.3", "1.2.3"},
        {"1,2,3", "1,2,3", "1,2,3"},
        {"39.9a", "39.9a", "39.9a"},
        {".", ".", "."},
        {"inf", "inf", "inf"},
        {"ANKARA", "ANKARA", "ANKARA"},
        {"", "", ""},
    };
    // Two point locales and two comma locales. The name is kept beside each one for the row
    // titles.
    const QList<std::pair<const char*, QLocale>> locales{
        {"C", QLocale::c()},
        {"en_US", pointLocale()},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        {"tr_TR", turkishLocale()},
    };
    for (const auto& [name, locale] : locales) {
        // The locale's decimal separator picks the expected column: 37,00 must become 37.00 under
        // C and en_US, and stay 37,00 under de_DE and tr_TR.
        const bool point = locale.decimalPoint() == QLatin1String(".");
        for (const auto& row : rows)
            QTest::addRow("%s '%s'", name, row.text)
                << locale << row.text << QString::fromLatin1(point ? row.point : row.comma);
    }
}

void TestNumbers::otherSeparatorTakesTheLocales()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    // This local hides the helper function spelled() for the rest of the test.
    QFETCH(QString, spelled);
    QCOMPARE(zenitra::withLocaleSeparator(text, locale), spelled);
}

// Refused rows carry an expected value of 0 only to fill the column.
void TestNumbers::textToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("two") << "2" << true << 2;
    QTest::newRow("negative") << "-12" << true << -12;
    QTest::newRow("plus") << "+11" << true << 11;
    // Read as decimal: a leading zero must not switch to octal, where 8 is not a digit.
    QTest::newRow("leading zero") << "08" << true << 8;
    QTest::newRow("blanks") << " 7 " << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int.
    QTest::newRow("smallest") << "-2147483648" << true << -2147483647 - 1;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("lone minus") << "-" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    // Refused here, although zoneMinutesOfItem() accepts the same text and reads -480 minutes from
    // it.
    QTest::newRow("trailing text") << "-08  (PST)" << false << 0;
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("two numbers") << "1 2" << false << 0;
}

void TestNumbers::textToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);
    try {
        QCOMPARE(zenitra::textToInt(text), expected);
        // Catches refused text that is read as a number after all: if the reader returned 0 for
        // abc, the comparison above would pass and this line would fail.
        QVERIFY(valid);
    } catch (const zenitra::ConversionError& error) {
        QVERIFY(!valid);
        QCOMPARE(error.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// Rounding is to the nearest third decimal with ties away from zero, and digits are never grouped,
// although both locales have a group separator.
void TestNumbers::formatFixed3_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    const QLocale point = pointLocale();
    const QLocale turkish = turkishLocale();
    QTest::newRow("azimuth") << 235.05481L << point << "235.055";
    QTest::newRow("rounds down") << 65.06949L << point << "65.069";
    QTest::newRow("negative") << -0.02502L << point << "-0.025";
    QTest::newRow("whole") << 90.0L << point << "90.000";
    QTest::newRow("zero") << 0.0L << point << "0.000";
    QTest::newRow("negative zero") << -0.0L << point << "0.000";
    // Rounds to zero, and the sign must go with it. The next row rounds to -0.001 and keeps its
    // sign, so the sign depends on the rounded value and not on the one given.
    QTest::newRow("tiny negative") << -0.0004L << point << "0.000";
    QTest::newRow("just negative") << -0.0005001L << point << "-0.001";
    // 0.0625 is 1/16, exact in binary, so this is a true tie between 0.062 and 0.063. Rounding
    // half to even would give 0.062.
    QTest::newRow("exact tie up") << 0.0625L << point << "0.063";
    QTest::newRow("exact tie down") << -0.0625L << point << "-0.063";
    QTest::newRow("exact tie odd") << 2.1875L << point << "2.188";
    QTest::newRow("no grouping") << 1234567.5L << point << "1234567.500";
    // 1e20 does not fit a 64-bit integer, so the digits cannot be produced by going through one.
    QTest::newRow("large") << 1e20L << point << "100000000000000000000.000";
    QTest::newRow("turkish") << 65.06949L << turkish << "65,069";
    QTest::newRow("turkish negative") << -0.02502L << turkish << "-0,025";
    QTest::newRow("turkish no grouping") << 1234567.5L << turkish << "1234567,500";
}

void TestNumbers::formatFixed3()
{
    QFETCH(long double, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(zenitra::formatFixed3(value, locale), expected);
}

void TestNumbers::formatClockTime_data()
{
    QTest::addColumn<long double>("hours");
    QTest::addColumn<QString>("expected");

    // One second as a fraction of an hour, the unit of the values below.
    constexpr long double second = 1.0L / 3600;
    QTest::newRow("midnight") << 0.0L << "12:00 AM";
    QTest::newRow("noon") << 12.0L << "12:00 PM";
    // 0.517 of an hour is 31.02 minutes, and the part past the whole minute is dropped.
    QTest::newRow("sunrise") << 5.517L << "05:31 AM";
    QTest::newRow("solar noon") << 13.025L << "01:01 PM";
    // Seconds are dropped, not rounded into the minute.
    QTest::newRow("minutes cut down") << 20 + 31 / 60.0L + 59.25L * second << "08:31 PM";
    QTest::newRow("last minute of the morning") << 11 + 59 / 60.0L + 59.9L * second << "11:59 AM";
    // Rounding to the millisecond comes first.
    QTest::newRow("0.4 ms before noon") << 12 - 0.0004L * second << "12:00 PM";
    // 23:59:59.9996 rounds to 24:00:00.000, which must then wrap to midnight; wrapping before
    // rounding would leave hour 24 to be written.
    QTest::newRow("0.4 ms before midnight") << 24 - 0.0004L * second << "12:00 AM";
    QTest::newRow("a day later") << 25.5L << "01:30 AM";
    QTest::newRow("exactly 24") << 24.0L << "12:00 AM";
    QTest::newRow("two days later") << 48 + 13.5L << "01:30 PM";
    // Negative hours count back from midnight, so -1 is 23:00 of the day before.
    QTest::newRow("day before") << -1.0L << "11:00 PM";
    QTest::newRow("just before midnight") << -0.5L * second << "11:59 PM";
    // Rounding to the millisecond gives zero, so this stays at midnight, unlike the half second in
    // the row above, which falls into 11:59 PM.
    QTest::newRow("tiny negative") << -0.0004L * second << "12:00 AM";
    QTest::newRow("last second") << 24 - second << "11:59 PM";
}

void TestNumbers::formatClockTime()
{
    QFETCH(long double, hours);
    QFETCH(QString, expected);
    QCOMPARE(zenitra::formatClockTime(hours), expected);
}

void TestNumbers::zoneOfItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("minutes");

    // Items as the main window holds them, blanks and names included.
    QTest::newRow("-12") << "-12" << -720;
    // The sign covers the minutes too: -(9 * 60 + 30) is -570, not -540 + 30.
    QTest::newRow("-09:30") << "-09:30" << -570;
    // Reading stops after the offset, so blanks and a name behind it are ignored.
    QTest::newRow("PST") << "-08  (PST)" << -480;
    QTest::newRow("CST, blanks both sides") << "-06   (CST) " << -360;
    QTest::newRow("-04, trailing blanks") << "-04  " << -240;
    QTest::newRow("-03:30") << "-03:30" << -210;
    QTest::newRow("00") << "00" << 0;
    QTest::newRow("+02") << "+02" << 120;
    QTest::newRow("+05:30") << "+05:30" << 330;
    QTest::newRow("+05:45") << "+05:45" << 345;
    QTest::newRow("+12:45") << "+12:45" << 765;
    QTest::newRow("+14") << "+14" << 840;
    QTest::newRow("hours, then a word") << "+03 (TRT)" << 180;
}

void TestNumbers::zoneOfItem()
{
    QFETCH(QString, item);
    QFETCH(int, minutes);
    QCOMPARE(zoneMinutesOfItem(item), minutes);
}

// Despite the name, some of these rows do contain digits. An item must start with its sign or
// first digit, and any minutes need two digits below 60.
void TestNumbers::zoneOfItemWithoutDigits_data()
{
    QTest::addColumn<QString>("item");

    QTest::newRow("empty") << "";
    QTest::newRow("lone plus") << "+";
    QTest::newRow("lone minus") << "-";
    QTest::newRow("name only") << "(PST)";
    QTest::newRow("sign then blank") << "- 8";
    // Blanks are accepted after the offset but not before it.
    QTest::newRow("leading blank") << " 02";
    QTest::newRow("beyond int") << "+99999999999";
    QTest::newRow("one digit of minutes") << "+05:3";
    QTest::newRow("minutes of 60") << "+05:60";
}

void TestNumbers::zoneOfItemWithoutDigits()
{
    QFETCH(QString, item);
    try {
        zoneMinutesOfItem(item);
        QFAIL("no error");
    } catch (const zenitra::ConversionError& error) {
        // The whole item is quoted, in the same wording that textToInt() uses.
        QCOMPARE(error.text(), QStringLiteral("'%1' is not a valid integer value").arg(item));
    }
}

void TestNumbers::zoneOffsetTexts_data()
{
    QTest::addColumn<QString>("text");
    // -1000 can serve as the mark because no accepted row comes to that many minutes.
    QTest::addColumn<int>("minutes"); // -1000: refused
    QTest::addColumn<bool>("inUse");

    QTest::newRow("+05:30") << "+05:30" << 330 << true;
    QTest::newRow("-03:30") << "-03:30" << -210 << true;
    QTest::newRow("no sign, one digit") << "5:45" << 345 << true;
    QTest::newRow("whole hours") << "+2" << 120 << true;
    QTest::newRow("-12:00") << "-12:00" << -720 << true;
    QTest::newRow("+14:00") << "+14:00" << 840 << true;
    // Reading and being in use are separate questions: +14:30 reads as 870 minutes, yet lies past
    // the last offset in use.
    QTest::newRow("past +14") << "+14:30" << 870 << false;
    QTest::newRow("before -12") << "-12:30" << -750 << false;
    // Inside the range from -12:00 to +14:00 and still not in use, so a check of the two ends
    // alone is not enough.
    QTest::newRow("a quarter past") << "+05:15" << 315 << false;
    // zoneMinutesOfText() is stricter than zoneMinutesOfItem(): the whole text must be the offset,
    // so even a trailing blank is refused.
    QTest::newRow("a word after") << "-08 (PST)" << -1000 << false;
    QTest::newRow("blank after") << "+02 " << -1000 << false;
    QTest::newRow("colon alone") << "+02:" << -1000 << false;
    QTest::newRow("zone name") << "Europe/Berlin" << -1000 << false;
}

void TestNumbers::zoneOffsetTexts()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QFETCH(bool, inUse);
    const std::optional<int> read = zoneMinutesOfText(text);
    if (minutes == -1000) {
        QVERIFY(!read);
        return;
    }
    // Comparing optionals lets a refused text fail as a mismatch, with no empty optional
    // dereferenced.
    QCOMPARE(read, std::optional(minutes));
    QCOMPARE(zoneOffsetInUse(minutes), inUse);
    // What the journal writes reads back the same.
    QCOMPARE(zoneMinutesOfText(offsetText(minutes)), std::optional(minutes));
}

void TestNumbers::textToClockTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time"); // invalid: the text is refused

    QTest::newRow("midnight") << QStringLiteral("12:00 AM") << QTime(0, 0);
    QTest::newRow("after midnight") << QStringLiteral("12:21 AM") << QTime(0, 21);
    QTest::newRow("morning") << QStringLiteral("02:17 AM") << QTime(2, 17);
    QTest::newRow("noon") << QStringLiteral("12:00 PM") << QTime(12, 0);
    QTest::newRow("evening") << QStringLiteral("08:31 PM") << QTime(20, 31);
    QTest::newRow("last minute") << QStringLiteral("11:59 PM") << QTime(23, 59);
    // Seconds are kept when reading, and neither a one-digit hour nor small letters matter.
    QTest::newRow("small letters, seconds") << QStringLiteral("7:45:30 pm") << QTime(19, 45, 30);
    QTest::newRow("24-hour clock") << QStringLiteral("19:45") << QTime(19, 45);
    QTest::newRow("blanks around") << QStringLiteral(" 06:12 AM ") << QTime(6, 12);
    QTest::newRow("empty") << QString() << QTime();
    // With AM or PM the hour must be from 1 to 12, so 13 PM and 00:30 AM are refused although
    // 13:00 and 00:30 name real times.
    QTest::newRow("13 PM") << QStringLiteral("13:00 PM") << QTime();
    QTest::newRow("0 AM") << QStringLiteral("00:30 AM") << QTime();
    QTest::newRow("minute 60") << QStringLiteral("10:60") << QTime();
    QTest::newRow("hour 24") << QStringLiteral("24:00") << QTime();
    QTest::newRow("no minutes") << QStringLiteral("10") << QTime();
    QTest::newRow("letters") << QStringLiteral("ab:cd") << QTime();
}

void TestNumbers::textToClockTime()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    // A default QTime is invalid and marks a refused row. Midnight is QTime(0, 0), which is valid,
    // so it is not mistaken for one.
    if (!time.isValid()) {
        try {
            zenitra::textToClockTime(text);
            QFAIL("no error");
        } catch (const zenitra::ConversionError& error) {
            QCOMPARE(error.text(), QStringLiteral("'%1' is not a valid time").arg(text));
        }
        return;
    }
    QCOMPARE(zenitra::textToClockTime(text), time);
    // What the fields show reads back as the time it was written from.
    const long double hours = zenitra::hoursOf(time);
    // formatClockTime() writes no seconds, so the expected time leaves them out: 19:45:30 is
    // written as 07:45 PM and reads back as 19:45.
    QCOMPARE(zenitra::textToClockTime(zenitra::formatClockTime(hours)),
             QTime(time.hour(), time.minute()));
}

QTEST_MAIN(TestNumbers)
#include "tst_numbers.moc"
