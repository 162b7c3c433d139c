#include <QFile>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 littleEndian(const QByteArray& bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

// Pixels of a picture that are not its background (its bottom-left colour).
QList<QPoint> figurePixels(const QImage& image)
{
    const QRgb background = image.pixel(0, image.height() - 1);
    QList<QPoint> figure;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                figure << QPoint(x, y);
        }
    }
    return figure;
}

} // namespace

class TestAssets : public QObject
{
    Q_OBJECT

private slots:
    void bitmaps_data();
    void bitmaps();
    void turnedFiguresKeepClearOfTheTransparentCorner_data();
    void turnedFiguresKeepClearOfTheTransparentCorner();
    void icons_data();
    void icons();
    void photographIsAJpeg();
};

void TestAssets::bitmaps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("background");

    const QColor white(0xff, 0xff, 0xff);
    const QColor olive(0x80, 0x80, 0x00);
    QTest::newRow("motorresim") << "pictures/motorresim.bmp" << QSize(56, 53) << white;
    QTest::newRow("motordurumresim") << "pictures/motordurumresim.bmp" << QSize(57, 45) << white;
    QTest::newRow("gunesresim") << "pictures/gunesresim.bmp" << QSize(800, 156) << white;
    QTest::newRow("panelresim") << "pictures/panelresim.bmp" << QSize(15, 151) << white;
    QTest::newRow("gunes") << "pictures/gunes.bmp" << QSize(323, 56) << white;
    QTest::newRow("panel") << "pictures/panel.bmp" << QSize(15, 76) << white;
    for (const char* glyph : {"formulbul", "hakkinda", "cikis"}) {
        for (const char* state : {"", "-disabled"}) {
            const QString path = QStringLiteral("glyphs/%1%2.bmp").arg(glyph, state);
            QTest::newRow(qPrintable(path)) << path << QSize(16, 16) << olive;
        }
    }
}

void TestAssets::bitmaps()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QColor, background);

    const QByteArray bytes = resourceBytes(QStringLiteral(":/") + path);
    QVERIFY2(bytes.size() > 54, "missing or short resource");
    // The header as the classic toolkit reads it: 24 bits a pixel, no
    // compression, rows bottom-up (positive height), padded to 4 bytes.
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(littleEndian(bytes, 18, 4), quint32(size.width()));
    QCOMPARE(littleEndian(bytes, 22, 4), quint32(size.height()));
    QCOMPARE(littleEndian(bytes, 28, 2), 24u);
    QCOMPARE(littleEndian(bytes, 30, 4), 0u);
    const quint32 rowBytes = (quint32(size.width()) * 3 + 3) / 4 * 4;
    QCOMPARE(quint32(bytes.size()), littleEndian(bytes, 10, 4) + rowBytes * size.height());

    const QImage image = QImage::fromData(bytes);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.pixelColor(0, image.height() - 1), background);
    // There is a figure, and it is more than a few stray pixels.
    QVERIFY(figurePixels(image).size() >= image.width() * image.height() / 20);
}

void TestAssets::turnedFiguresKeepClearOfTheTransparentCorner_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QPoint>("axis");
    QTest::newRow("motorresim") << "pictures/motorresim.bmp" << QSize(65, 97) << QPoint(32, 48);
    QTest::newRow("motordurumresim")
        << "pictures/motordurumresim.bmp" << QSize(65, 41) << QPoint(32, 20);
    QTest::newRow("gunesresim") << "pictures/gunesresim.bmp" << QSize(800, 785) << QPoint(400, 392);
    QTest::newRow("panelresim") << "pictures/panelresim.bmp" << QSize(353, 295) << QPoint(176, 147);
    QTest::newRow("gunes") << "pictures/gunes.bmp" << QSize(368, 284) << QPoint(184, 142);
    QTest::newRow("panel") << "pictures/panel.bmp" << QSize(76, 76) << QPoint(38, 38);
}

void TestAssets::turnedFiguresKeepClearOfTheTransparentCorner()
{
    QFETCH(QString, path);
    QFETCH(QSize, control);
    QFETCH(QPoint, axis);

    // The colour of the turned result's bottom-left pixel is the transparent
    // one. Should the figure reach that pixel at some angle, the figure would
    // vanish and the back colour cover the window, so the whole figure must
    // keep nearer the axis than that corner at every angle. Unturned, it must
    // lie wholly within its control, which cuts a larger picture.
    const QImage picture(QStringLiteral(":/") + path);
    QVERIFY(!picture.isNull());
    const QPoint offset((control.width() - picture.width()) / 2,
                        (control.height() - picture.height()) / 2);
    const QRect canvas(QPoint(0, 0), control);
    double farthest = 0;
    for (const QPoint& p : figurePixels(picture)) {
        const QPoint at = p + offset;
        QVERIFY2(canvas.contains(at),
                 qPrintable(QStringLiteral("figure cut at %1, %2").arg(p.x()).arg(p.y())));
        farthest = std::max(farthest, std::hypot(at.x() - axis.x(), at.y() - axis.y()));
    }
    const double corner = std::hypot(axis.x(), control.height() - 1 - axis.y());
    QVERIFY2(farthest + 1.5 < corner,
             qPrintable(QStringLiteral("figure reaches %1 of %2").arg(farthest).arg(corner)));
}

void TestAssets::icons_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 256})
        QTest::addRow("%d", size) << size;
}

void TestAssets::icons()
{
    QFETCH(int, size);
    const QImage icon(QStringLiteral(":/icons/zenitra-%1.png").arg(size));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0); // rounded corners
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void TestAssets::photographIsAJpeg()
{
    const QByteArray bytes = resourceBytes(QStringLiteral(":/pictures/Image1.jpg"));
    QVERIFY(bytes.size() > 1000);
    QCOMPARE(bytes.left(2), QByteArray("\xff\xd8"));
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
