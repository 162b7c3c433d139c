#include "settings/codepage.h"
#include "settings/sampleplaces.h"
#include "toolkit/numbers.h"

#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void turkishLettersRoundTrip();
    void unknownCharactersDoNotEndTheText();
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

void TestCodePage::unknownCharactersDoNotEndTheText()
{
    // Cyrillic and CJK have no place in the code page; 0x81 is undefined in it.
    QCOMPARE(toWindows1254(QStringLiteral("AЖB語C")), QByteArray("A?B?C"));
    QCOMPARE(fromWindows1254(QByteArray("A\x81"
                                        "B")),
             QStringLiteral("A\uFFFDB"));
    QCOMPARE(toWindows1254(QString()), QByteArray());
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
    QVERIFY(lines.size() >= 5);
    QVERIFY(text.contains(QStringLiteral("İSTANBUL")));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 3);
        const long double latitude = zenitra::textToFloat(fields[1], locale);
        const long double longitude = zenitra::textToFloat(fields[2], locale);
        QVERIFY(latitude > 35 && latitude < 43);
        QVERIFY(longitude > 25 && longitude < 45);
    }
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
