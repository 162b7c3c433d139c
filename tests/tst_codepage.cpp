/*
 * Checks how text turns into Windows-1254 bytes and back, and what happens to text the code page
 * can't hold. The first tests convert in both directions and compare with known bytes. The refusal
 * tests expect toWindows1254 to throw NotInCodePage with the index, the code point and a printable
 * name. The last test decodes the sample places with fromWindows1254 and parses their numbers in
 * the locale they were written for.
 */
#include "settings/codepage.h"
#include "settings/sampleplaces.h"
#include "toolkit/numbers.h"

#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void turkishLettersRoundTrip();
    void everyByteComesBack();
    void charactersOutsideTheCodePageAreRefused_data();
    void charactersOutsideTheCodePageAreRefused();
    void samplePlacesConvertInTheirLocale_data();
    void samplePlacesConvertInTheirLocale();
};

void TestCodePage::turkishLettersRoundTrip()
{
    const QString letters = QStringLiteral("ÇĞİÖŞÜçğıöşü");
    const QByteArray bytes("\xC7\xD0\xDD\xD6\xDE\xDC\xE7\xF0\xFD\xF6\xFE\xFC");
    QCOMPARE(toWindows1254(letters), bytes);
    QCOMPARE(fromWindows1254(bytes), letters);
    QCOMPARE(fromWindows1254(toWindows1254(QStringLiteral("İZMİR 38.42 27.14\r\n"))),
             QStringLiteral("İZMİR 38.42 27.14\r\n"));
}

void TestCodePage::everyByteComesBack()
{
    QByteArray bytes;
    // The counter is an int because an eight-bit one could never reach 256 and the loop would not
    // end. Byte 0 is included, so a conversion that stops at a terminator fails the size check.
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    const QString text = fromWindows1254(bytes);
    // One UTF-16 unit per byte: this lets the later checks use a byte's value as its index in the
    // text.
    QCOMPARE(text.size(), 256);
    QCOMPARE(toWindows1254(text), bytes);
    // The bytes the code page leaves undefined load as the control characters
    // of the same number; the rest as Windows-1254 has them.
    for (const int undefined : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})
        QCOMPARE(text.at(undefined), QChar(undefined));
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x9F), QChar(0x0178));
    QCOMPARE(text.at(0x00), QChar(0));
    QCOMPARE(fromWindows1254(QByteArray()), QString());
    QCOMPARE(toWindows1254(QString()), QByteArray());
}

void TestCodePage::charactersOutsideTheCodePageAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<uint>("character");
    QTest::addColumn<QString>("named");
    QTest::newRow("Polish l") << QStringLiteral("ŁÓDŹ") << qsizetype(0) << 0x0141u
                              << QStringLiteral("'Ł' (U+0141)");
    QTest::newRow("arrow") << QStringLiteral("A→B") << qsizetype(1) << 0x2192u
                           << QStringLiteral("'→' (U+2192)");
    // Six letters that do convert come first, so the reported index must be 6, not 0.
    QTest::newRow("Cyrillic after Turkish")
        << QStringLiteral("ĞÜŞİÖÇЖ") << qsizetype(6) << 0x0416u << QStringLiteral("'Ж' (U+0416)");
    // The emoji takes two UTF-16 units, at 1 and 2; the position is that of the first, while the
    // character is the whole code point.
    QTest::newRow("outside the basic plane")
        << QStringLiteral("A😀B") << qsizetype(1) << 0x1F600u << QStringLiteral("'😀' (U+1F600)");
    // iconv drops the tag characters without a word.
    QTest::newRow("tag character") << (QStringLiteral("AB") + QString::fromUcs4(U"\U000E0041"))
                                   << qsizetype(2) << 0xE0041u << QStringLiteral("U+E0041");
    QTest::newRow("lone surrogate") << (QStringLiteral("AB") + QChar(0xD800) + QStringLiteral("C"))
                                    << qsizetype(2) << 0xD800u << QStringLiteral("U+D800");
}

void TestCodePage::charactersOutsideTheCodePageAreRefused()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(uint, character);
    QFETCH(QString, named);
    try {
        const QByteArray bytes = toWindows1254(text);
        // Reached when nothing was thrown; the hex dump shows what the character was turned into.
        QFAIL(
            qPrintable(QStringLiteral("converted to %1").arg(QString::fromLatin1(bytes.toHex()))));
    } catch (const NotInCodePage& refused) {
        QCOMPARE(refused.position(), position);
        QCOMPARE(uint(refused.character()), character);
        QCOMPARE(characterName(refused.character()), named);
        QVERIFY2(refused.text().contains(named), qPrintable(refused.text()));
    }
}

void TestCodePage::samplePlacesConvertInTheirLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("comma") << QLocale(QLocale::Turkish, QLocale::Turkey);
}

void TestCodePage::samplePlacesConvertInTheirLocale()
{
    QFETCH(QLocale, locale);
    const QString text = fromWindows1254(samplePlacesFile(locale));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Without this an empty file would skip the loop and pass the field checks.
    QVERIFY(lines.size() >= 5);
    QVERIFY(text.contains(QStringLiteral("İSTANBUL")));
    for (const QString& line : lines) {
        // Empty fields are kept, so a doubled or trailing space gives a fourth field and fails.
        const QStringList fields = line.split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 3);
        const long double latitude = zenitra::textToFloat(fields[1], locale);
        const long double longitude = zenitra::textToFloat(fields[2], locale);
        // Swapped columns show up for a place such as 38.42 27.14: 27.14 is no latitude above 35.
        QVERIFY(latitude > 35 && latitude < 43);
        QVERIFY(longitude > 25 && longitude < 45);
    }
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
