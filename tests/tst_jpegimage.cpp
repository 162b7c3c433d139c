/*
 * Compares decodeJpeg() with Qt's own JPEG reader on a photograph from the resources, then feeds
 * it damaged copies of the same bytes and some that are no JPEG. A result must hold either a
 * picture or an error text, not both and not neither. After each such input the whole photograph
 * is decoded again, which shows that the decoder still works.
 */
#include "views/jpegimage.h"

#include <QFile>
#include <QTest>

namespace {

// A file that cannot be opened gives empty bytes, so decodesThePhotograph() checks for that before
// it compares pictures.
QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray photograph()
{
    return resourceBytes(QStringLiteral(":/pictures/Image1.jpg"));
}

} // namespace

class TestJpegImage : public QObject
{
    Q_OBJECT

private slots:
    void decodesThePhotograph();
    void damagedBytesGiveAMessage_data();
    void damagedBytesGiveAMessage();
};

void TestJpegImage::decodesThePhotograph()
{
    const QByteArray bytes = photograph();
    QVERIFY(!bytes.isEmpty());
    const JpegResult result = decodeJpeg(bytes);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // The same picture as Qt's own reader makes of it, pixel for pixel within
    // the decoders' rounding.
    const QImage reference = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(result.image.size(), reference.size());
    QCOMPARE(result.image.format(), QImage::Format_RGB32);
    int worst = 0;
    // A step of 7 both ways looks at one pixel in 49, and worst keeps the largest difference of a
    // single colour channel.
    for (int y = 0; y < reference.height(); y += 7) {
        for (int x = 0; x < reference.width(); x += 7) {
            const QRgb a = result.image.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
}

void TestJpegImage::damagedBytesGiveAMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes"); // a damaged but readable stream still gives a picture

    const QByteArray jpeg = photograph();
    QByteArray noStart = jpeg;
    // A JPEG starts with FF D8. Writing through operator[] detaches the copy, so jpeg itself stays
    // whole for the rows below.
    noStart[1] = 'X';
    QByteArray badHeader = jpeg;
    // Starts at 4, so the start marker and the two bytes after it survive and the damage falls on
    // the header.
    for (int i = 4; i < 40 && i < badHeader.size(); ++i)
        badHeader[i] = '\xFF';

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("not a jpeg at all") << QByteArray("yerler.dat is no picture") << false;
    QTest::newRow("start marker broken") << noStart << false;
    QTest::newRow("header overwritten") << badHeader << false;
    QTest::newRow("start marker only") << jpeg.left(2) << false;
    QTest::newRow("cut in the header") << jpeg.left(100) << false;
    // Only the later part of the data is missing, so what could be read counts as a success with
    // no error text.
    QTest::newRow("cut in the picture") << jpeg.left(jpeg.size() / 2) << true;
    QTest::newRow("a png") << resourceBytes(QStringLiteral(":/icons/zenitra-16.png")) << false;
}

void TestJpegImage::damagedBytesGiveAMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    const JpegResult result = decodeJpeg(bytes);
    QCOMPARE(!result.image.isNull(), decodes);
    QCOMPARE(result.error.isEmpty(), decodes);
    // And the program is still here to say so.
    QVERIFY(decodeJpeg(photograph()).error.isEmpty());
}

QTEST_GUILESS_MAIN(TestJpegImage)
#include "tst_jpegimage.moc"
