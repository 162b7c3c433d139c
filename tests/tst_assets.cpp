#include "toolkit/rotatableimage.h"
#include "views/jpegimage.h"

#include <QFile>
#include <QImage>
#include <QLineF>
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

// The opaque pixels of a picture turned the way its control draws it.
struct Figure
{
    QImage turned;
    QPointF centroid;
    QRect box;

    bool covers(int x, int y) const { return qAlpha(turned.pixel(x, y)) >= 128; }
    // Figure pixels in the box's `lines` outermost columns (or rows) on the
    // side that `side` points to.
    int edgeCoverage(QPoint side, int lines) const
    {
        QRect strip = box;
        if (side.x() < 0)
            strip.setWidth(lines);
        else if (side.x() > 0)
            strip.setLeft(box.right() - lines + 1);
        else if (side.y() < 0)
            strip.setHeight(lines);
        else
            strip.setTop(box.bottom() - lines + 1);
        int count = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                count += covers(x, y) ? 1 : 0;
        return count;
    }
};

Figure turnedFigure(const QString& path, QSize control, QPoint axis, int angle)
{
    Figure figure;
    figure.turned = turnedCanvas(QImage(path), control, axis, Qt::white, angle);
    double sumX = 0;
    double sumY = 0;
    double count = 0;
    for (int y = 0; y < figure.turned.height(); ++y) {
        for (int x = 0; x < figure.turned.width(); ++x) {
            if (!figure.covers(x, y))
                continue;
            sumX += x;
            sumY += y;
            ++count;
            figure.box |= QRect(x, y, 1, 1);
        }
    }
    if (count > 0)
        figure.centroid = QPointF(sumX / count, sumY / count);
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
    void sunAndPanelFaceTheSameWay_data();
    void sunAndPanelFaceTheSameWay();
    void glyphColoursFitTheirKind_data();
    void glyphColoursFitTheirKind();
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
    for (const char* glyph : {"formulbul", "hakkinda", "cikis", "tamam", "iptal"}) {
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

void TestAssets::sunAndPanelFaceTheSameWay_data()
{
    QTest::addColumn<QString>("sun");
    QTest::addColumn<QSize>("sunControl");
    QTest::addColumn<QPoint>("sunAxis");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QSize>("panelControl");
    QTest::addColumn<QPoint>("panelAxis");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QPointF>("direction"); // on screen, y grows downward

    struct Window
    {
        const char* name;
        const char* sun;
        QSize sunControl;
        QPoint sunAxis;
        const char* panel;
        QSize panelControl;
        QPoint panelAxis;
    };
    const Window windows[] = {
        {"graph", "pictures/gunesresim.bmp", QSize(800, 785), QPoint(400, 392),
         "pictures/panelresim.bmp", QSize(353, 295), QPoint(176, 147)},
        {"about", "pictures/gunes.bmp", QSize(368, 284), QPoint(184, 142), "pictures/panel.bmp",
         QSize(76, 76), QPoint(38, 38)},
    };
    const struct
    {
        int angle;
        QPointF direction;
    } turns[] = {{0, QPointF(-1, 0)}, {90, QPointF(0, -1)}, {180, QPointF(1, 0)}};
    for (const Window& w : windows) {
        for (const auto& turn : turns) {
            QTest::addRow("%s at %d", w.name, turn.angle)
                << QStringLiteral(":/%1").arg(w.sun) << w.sunControl << w.sunAxis
                << QStringLiteral(":/%1").arg(w.panel) << w.panelControl << w.panelAxis
                << turn.angle << turn.direction;
        }
    }
}

void TestAssets::sunAndPanelFaceTheSameWay()
{
    QFETCH(QString, sun);
    QFETCH(QSize, sunControl);
    QFETCH(QPoint, sunAxis);
    QFETCH(QString, panel);
    QFETCH(QSize, panelControl);
    QFETCH(QPoint, panelAxis);
    QFETCH(int, angle);
    QFETCH(QPointF, direction);

    // The sun stands where the angle says from its axis: left at 0, above at
    // 90, right at 180.
    const Figure sunFigure = turnedFigure(sun, sunControl, sunAxis, angle);
    const QPointF fromAxis = sunFigure.centroid - QPointF(sunAxis);
    const double sunWay = (fromAxis.x() * direction.x() + fromAxis.y() * direction.y()) /
                          QLineF(QPointF(), fromAxis).length();
    QVERIFY2(sunWay > 0.99, qPrintable(QString::number(sunWay)));

    // The panel picture is the panel seen edge-on: turned by the same angle,
    // the bar stands across the way to the sun, upright while the sun is at
    // the left or the right, and turns about its own middle.
    const Figure panelFigure = turnedFigure(panel, panelControl, panelAxis, angle);
    const QRect box = panelFigure.box;
    const bool upright = box.height() > 4 * box.width();
    const bool flat = box.width() > 4 * box.height();
    QVERIFY2(direction.y() == 0 ? upright : flat,
             qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    const QPointF middle = QRectF(box).center();
    QVERIFY2(QLineF(middle, QPointF(panelAxis) + QPointF(0.5, 0.5)).length() < 3,
             qPrintable(QStringLiteral("%1, %2").arg(middle.x()).arg(middle.y())));
    // Its face, the side with the row of bumps, is ragged where the back is
    // a straight edge; it points at the sun.
    const QPoint towardsSun = direction.toPoint();
    const int face = panelFigure.edgeCoverage(towardsSun, 3);
    const int back = panelFigure.edgeCoverage(-towardsSun, 3);
    QVERIFY2(face < back * 3 / 4,
             qPrintable(QStringLiteral("face %1, back %2").arg(face).arg(back)));
}

void TestAssets::glyphColoursFitTheirKind_data()
{
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<bool>("green"); // the OK kind's check; the cancel kind's cross is red
    QTest::newRow("tamam") << "tamam" << true;
    QTest::newRow("iptal") << "iptal" << false;
    QTest::newRow("cikis") << "cikis" << false;
}

void TestAssets::glyphColoursFitTheirKind()
{
    QFETCH(QString, glyph);
    QFETCH(bool, green);

    const QImage image(QStringLiteral(":/glyphs/%1.bmp").arg(glyph));
    QVERIFY(!image.isNull());
    int red = 0;
    int greenish = 0;
    for (const QPoint& p : figurePixels(image)) {
        const QColor colour = image.pixelColor(p);
        if (colour.red() > colour.green() + 40)
            ++red;
        else if (colour.green() > colour.red() + 40)
            ++greenish;
    }
    if (green)
        QVERIFY2(greenish > 4 * red && greenish > 20, qPrintable(QString::number(greenish)));
    else
        QVERIFY2(red > 4 * greenish && red > 20, qPrintable(QString::number(red)));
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
    // The about window draws it unscaled and cuts it at its control's bottom.
    const JpegResult photo = decodeJpeg(bytes);
    QVERIFY2(photo.error.isEmpty(), qPrintable(photo.error));
    QCOMPARE(photo.image.size(), QSize(263, 250));
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
