#include "toolkit/errors.h"
#include "toolkit/rotatableimage.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Fixtures are drawn as text, one letter a pixel; a turned result reads back
// the same way, with a blank for a transparent pixel and '?' for a partly
// covered or unknown one.
struct Ink
{
    char letter;
    // Fully opaque, alpha included, because artOf() compares whole pixel values: red at half
    // coverage is not 'R'.
    QRgb colour;
};
constexpr Ink kInks[] = {
    {'.', 0xffffffff}, {'R', 0xffff0000}, {'G', 0xff00ff00}, {'B', 0xff0000ff}, {'Y', 0xffffff00},
};

// The first row sets the width, so there must be at least one row and none shorter than the first.
// Use just the letters of kInks: another letter matches no ink and leaves its pixel unset, and a
// new QImage starts with undefined contents.
QImage art(const QStringList& rows)
{
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (const Ink& ink : kInks) {
                if (rows[y][x] == QLatin1Char(ink.letter))
                    image.setPixel(x, y, ink.colour);
            }
        }
    }
    return image;
}

// Reads with pixel(), which undoes premultiplication, so an opaque ink compares equal whatever
// format the turned image has.
QStringList artOf(const QImage& turned)
{
    QStringList rows;
    for (int y = 0; y < turned.height(); ++y) {
        QString row;
        for (int x = 0; x < turned.width(); ++x) {
            const QRgb pixel = turned.pixel(x, y);
            // Alpha 0 gives a blank whatever the colour bits hold. '?' stands until an ink matches
            // exactly, so a blended edge pixel makes the comparison fail visibly.
            char letter = qAlpha(pixel) == 0 ? ' ' : '?';
            for (const Ink& ink : kInks) {
                if (pixel == ink.colour)
                    letter = ink.letter;
            }
            row += QLatin1Char(letter);
        }
        rows << row;
    }
    return rows;
}

QColor inkColour(char letter)
{
    for (const Ink& ink : kInks) {
        if (ink.letter == letter)
            return QColor::fromRgb(ink.colour);
    }
    // An unknown letter gives an invalid QColor, so a mistyped letter in a test row is not
    // reported here.
    return QColor();
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    // Runs on from installation and is not reset, so the tests note the count first and compare
    // against it later.
    int paints = 0;

protected:
    // Ignores which object was watched, so install one counter on one widget. The event is counted
    // before the widget handles it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget; true would swallow the paint being counted.
        return false;
    }
};

// A plain green window behind a picture, where its figure leaves it bare.
void fillGreen(QWidget& window)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::green);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

} // namespace

class TestRotatableImage : public QObject
{
    Q_OBJECT

private slots:
    void quarterTurns_data();
    void quarterTurns();
    void transparentColour_data();
    void transparentColour();
    void centring_data();
    void centring();
    void anyAngleTurnsAboutTheAxis_data();
    void anyAngleTurnsAboutTheAxis();
    void sameAngleRequestsNoRepaint();
    void turnsAreKeptAndPaintsPaced();
    void turnedImageFollowsEverySetting();
    void designedCanvasIsDrawnStretched();
    void roundedAngle_data();
    void roundedAngle();
    void roundedAngleRejectsWhatIsNoWholeNumber();
    void angleFromWide_data();
    void angleFromWide();
};

void TestRotatableImage::quarterTurns_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QStringList>("expected");

    // A clockwise quarter turn about (2, 2) takes pixel (x, y) to (4 - y, x): the far G at (4, 2)
    // lands on (2, 4), below the axis, and Y at (2, 1) lands on (3, 2), to its right.
    const QStringList untouched{"     ", "  Y  ", "  RGG", "     ", "     "};
    const QStringList clockwise{"     ", "     ", "  RY ", "  G  ", "  G  "};
    const QStringList halfTurn{"     ", "     ", "GGR  ", "  Y  ", "     "};
    const QStringList counterClockwise{"  G  ", "  G  ", " YR  ", "     ", "     "};
    QTest::newRow("0") << 0 << untouched;
    QTest::newRow("+90 clockwise") << 90 << clockwise;
    QTest::newRow("-90 counter-clockwise") << -90 << counterClockwise;
    QTest::newRow("180") << 180 << halfTurn;
    QTest::newRow("-180") << -180 << halfTurn;
    QTest::newRow("270") << 270 << counterClockwise;
    QTest::newRow("450 = 90") << 450 << clockwise;
    QTest::newRow("-270 = 90") << -270 << clockwise;
    QTest::newRow("360") << 360 << untouched;
    QTest::newRow("-720") << -720 << untouched;
    // Many turns must reduce exactly: 3690 = 10 x 360 + 90.
    QTest::newRow("3690 = 90") << 3690 << clockwise;
    // Close to the low end of 16 bits: -32760 = -91 x 360, so nothing moves.
    QTest::newRow("-32760 = 0") << -32760 << untouched;
}

void TestRotatableImage::quarterTurns()
{
    QFETCH(int, angle);
    QFETCH(QStringList, expected);
    // An arm to the right of the axis with a mark above the axis.
    const QImage picture = art({".....", "..Y..", "..RGG", ".....", "....."});
    // Canvas and picture have the same size, so no centring shift mixes into the turn, and with
    // the axis on the middle pixel a quarter turn maps the canvas onto itself.
    const QImage turned = turnedCanvas(picture, {5, 5}, {2, 2}, inkColour('B'), angle);
    QCOMPARE(artOf(turned), expected);
}

void TestRotatableImage::transparentColour_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<char>("back");
    QTest::addColumn<QPoint>("axis");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QStringList>("expected");

    // The picture's background is its bottom-left colour, whatever it is,
    // also where it lies inside the figure.
    QTest::newRow("bottom-left colour is the background")
        << QStringList{"G...", "GRGR", "G.R.", "GGGG"} << 'B' << QPoint(1, 1) << 0
        << QStringList{" ...", " R R", " .R.", "    "};
    // Back colour shows through the gaps first, then is itself transparent.
    QTest::newRow("back colour between figure parts")
        << QStringList{".R.", "R.R", ".R."} << 'B' << QPoint(1, 1) << 90
        << QStringList{" R ", "R R", " R "};
    // R is both the figure's colour and the back colour, so it vanishes along with the white
    // background and just G stays.
    QTest::newRow("back colour equal to a figure colour hides that colour")
        << QStringList{"RG.", "...", "..."} << 'R' << QPoint(1, 1) << 0
        << QStringList{" G ", "   ", "   "};
    // Turned, a figure pixel can land on the bottom-left corner: then its
    // colour is the transparent one and the back colour covers the window,
    // also where it came from outside the canvas.
    QTest::newRow("figure at the turned bottom-left")
        << QStringList{"...R.", ".....", "....Y", ".....", "....."} << 'B' << QPoint(1, 1) << 90
        << QStringList{"BBBBB", "BBBBB", "BBBBB", "BBRBB", " BBBB"};
}

void TestRotatableImage::transparentColour()
{
    QFETCH(QStringList, picture);
    QFETCH(char, back);
    QFETCH(QPoint, axis);
    QFETCH(int, angle);
    QFETCH(QStringList, expected);
    const QImage image = art(picture);
    // The canvas takes the picture's own size. With axis (1, 1) and 90 degrees, pixel (x, y) lands
    // on (2 - y, x): in the last row Y at (4, 2) goes to (0, 4), the bottom-left corner, and R at
    // (3, 0) goes to (2, 3).
    const QImage turned = turnedCanvas(image, image.size(), axis, inkColour(back), angle);
    QCOMPARE(artOf(turned), expected);
}

void TestRotatableImage::centring_data()
{
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("expected");

    // The spare 3 pixels split into 1 on the left and top and 2 on the right and bottom, so an odd
    // margin rounds down on the near side.
    QTest::newRow("smaller, odd margins")
        << QStringList{"RG", ".."} << QSize(5, 5)
        << QStringList{"     ", " RG  ", "     ", "     ", "     "};
    // 5 to 3 cuts one pixel from each side, which leaves the middle of the picture.
    QTest::newRow("larger, cut evenly") << QStringList{".....", "..R..", ".GYG.", "..R..", "....."}
                                        << QSize(3, 3) << QStringList{" R ", "GYG", " R "};
    // Cut, the picture's figure can fill the canvas's bottom-left corner:
    // that colour is then the transparent one.
    QTest::newRow("figure at the canvas's bottom-left")
        << QStringList{"....", ".YR.", ".RY.", "...."} << QSize(2, 2) << QStringList{"Y ", " Y"};
}

void TestRotatableImage::centring()
{
    QFETCH(QStringList, picture);
    QFETCH(QSize, size);
    QFETCH(QStringList, expected);
    // At angle 0 the axis has no influence, so any axis would do and the result shows the placing
    // alone.
    QCOMPARE(artOf(turnedCanvas(art(picture), size, {0, 0}, inkColour('B'), 0)), expected);
}

void TestRotatableImage::anyAngleTurnsAboutTheAxis_data()
{
    QTest::addColumn<int>("angle");
    // Covers slanted turns, more than a whole turn (390 = 30) and both ends of 16 bits: 32767 = 91
    // x 360 + 7 and -32768 = -91 x 360 - 8.
    for (const int angle : {1, 30, 45, -60, 135, -150, 390, 32767, -32768})
        QTest::addRow("%d", angle) << angle;
}

void TestRotatableImage::anyAngleTurnsAboutTheAxis()
{
    QFETCH(int, angle);
    // A 3 x 3 red block whose centre lies 6 pixels right of the axis.
    QImage picture(21, 21, QImage::Format_RGB32);
    // White reaches the bottom-left corner, which makes it the transparent background. The block's
    // far corner is under 8 pixels from the axis, so no angle pushes it off the 21 x 21 canvas.
    picture.fill(Qt::white);
    for (int y = 9; y <= 11; ++y) {
        for (int x = 15; x <= 17; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    }
    const QImage turned = turnedCanvas(picture, {21, 21}, {10, 10}, Qt::blue, angle);

    // Adds up coverage and coverage-weighted positions, which give the block's area and its centre
    // after the turn.
    double mass = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < turned.height(); ++y) {
        for (int x = 0; x < turned.width(); ++x) {
            const QRgb p = turned.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            // Edges are smoothed by coverage only: a blend with the blue back
            // colour or the white background would show here.
            const QRgb premultiplied = reinterpret_cast<const QRgb*>(turned.constScanLine(y))[x];
            // These are the raw stored pixels, so the checks rely on a 32-bit premultiplied
            // format. Red at half coverage is stored with red equal to alpha and no green or blue.
            QCOMPARE(qBlue(premultiplied), 0);
            QCOMPARE(qGreen(premultiplied), 0);
            QCOMPARE(qRed(premultiplied), qAlpha(premultiplied));
            const double weight = qAlpha(p) / 255.0;
            mass += weight;
            // Half a pixel is added because a pixel's centre lies there: pixel 10 covers 10 to 11.
            sumX += weight * (x + 0.5);
            sumY += weight * (y + 0.5);
        }
    }
    // Screen y runs down: clockwise carries the block from the right towards
    // below the axis.
    const double radians = angle * std::numbers::pi / 180.0;
    // 10.5 is the centre of axis pixel 10. At 30 degrees the block's centre should be at about
    // 15.7, 13.5.
    const double expectedX = 10.5 + 6 * std::cos(radians);
    const double expectedY = 10.5 + 6 * std::sin(radians);
    // If nothing was painted, mass is 0 and the divisions give NaN, which fails both comparisons.
    QVERIFY2(std::abs(sumX / mass - expectedX) < 0.2 && std::abs(sumY / mass - expectedY) < 0.2,
             qPrintable(QStringLiteral("centre %1, %2; expected %3, %4")
                            .arg(sumX / mass)
                            .arg(sumY / mass)
                            .arg(expectedX)
                            .arg(expectedY)));
    // The 3 x 3 block covers 9 pixels and a turn must keep that area; smoothing only spreads it
    // over partly covered ones.
    QVERIFY(std::abs(mass - 9.0) < 0.5);
}

// Setting the angle the widget already has must neither ask for a paint nor draw the image again,
// while a different angle must do so.
void TestRotatableImage::sameAngleRequestsNoRepaint()
{
    RotatableImage image;
    image.resize(65, 97);
    image.setPicture(art({"...", ".RG", "..."}));
    image.setAxis({32, 48});
    PaintCounter counter;
    image.installEventFilter(&counter);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QTRY_VERIFY(counter.paints > 0);

    int before = counter.paints;
    image.setAngle(-10);
    QTRY_VERIFY(counter.paints > before);
    // Lets paints still on their way arrive before the count is taken; a late one would be blamed
    // on the repeated angle.
    QTest::qWait(20);
    before = counter.paints;
    const qint64 drawn = image.render().cacheKey();
    for (int tick = 0; tick < 20; ++tick) {
        image.setAngle(-10); // the monitor's every tick while the angle stands
        QTest::qWait(2);
    }
    // The waits in the loop ran the event loop, so a requested repaint had the chance to be
    // delivered and counted.
    QCOMPARE(counter.paints, before);
    QCOMPARE(image.render().cacheKey(), drawn);

    // Angles beyond one turn are reported as set, not reduced: angle() gives 400, though it looks
    // like 40. The second looks like -8, so both differ visibly from the picture before.
    for (const qint16 angle : {qint16(400), qint16(-32768)}) {
        before = counter.paints;
        image.setAngle(angle);
        QCOMPARE(image.angle(), angle);
        QTRY_VERIFY(counter.paints > before);
    }
}

// Changes one setting at a time and compares with a fresh turn, so an image kept from before a
// change shows up at the setter that failed to drop it.
void TestRotatableImage::turnedImageFollowsEverySetting()
{
    RotatableImage image;
    const QImage arrow = art({"....", ".RRG", "...."});
    image.resize(9, 7);
    image.setPicture(arrow);
    image.setAxis({4, 3});
    image.setBackColor(Qt::blue);
    image.setAngle(90);
    QCOMPARE(image.render(), turnedCanvas(arrow, {9, 7}, {4, 3}, Qt::blue, 90));
    // With nothing changed in between, two calls must hand out the same image, not two equal ones.
    QCOMPARE(image.render().cacheKey(), image.render().cacheKey());

    image.setAxis({2, 3});
    QCOMPARE(image.render(), turnedCanvas(arrow, {9, 7}, {2, 3}, Qt::blue, 90));
    image.setBackColor(Qt::green);
    QCOMPARE(image.render(), turnedCanvas(arrow, {9, 7}, {2, 3}, Qt::green, 90));
    // The widget is not shown here, and Qt holds back resize events for hidden widgets, so
    // render() cannot depend on having received one.
    image.resize(11, 7);
    QCOMPARE(image.render(), turnedCanvas(arrow, {11, 7}, {2, 3}, Qt::green, 90));
    const QImage other = art({"Y..", "..."});
    image.setPicture(other);
    QCOMPARE(image.render(), turnedCanvas(other, {11, 7}, {2, 3}, Qt::green, 90));
    image.setAngle(0);
    QCOMPARE(image.render(), turnedCanvas(other, {11, 7}, {2, 3}, Qt::green, 0));
}

// A half goes to the even neighbour, so 1.5 and 2.5 both give 2. The whole number then keeps its
// low 16 bits as a signed value.
void TestRotatableImage::roundedAngle_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("12.5") << 12.5 << 12;
    QTest::newRow("13.5") << 13.5 << 14;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("89.6") << 89.6 << 90;
    QTest::newRow("-89.6") << -89.6 << -90;
    QTest::newRow("0.4999999") << 0.4999999 << 0;
    QTest::newRow("32767.4") << 32767.4 << 32767;
    // The half goes to the even 32768, which is one past the 16-bit range and wraps to 32768 -
    // 65536 = -32768.
    QTest::newRow("32767.5 wraps") << 32767.5 << -32768;
    QTest::newRow("32768 wraps") << 32768.0 << -32768;
    QTest::newRow("65546") << 65546.0 << 10;
    QTest::newRow("-32769") << -32769.0 << 32767;
    // 10^18 is a multiple of 65536, so its low 16 bits are 0.
    QTest::newRow("1e18") << 1e18 << int(qint16(1000000000000000000LL & 0xffff));
}

void TestRotatableImage::roundedAngle()
{
    QFETCH(double, degrees);
    QFETCH(int, expected);
    QCOMPARE(RotatableImage::roundedAngle(degrees), qint16(expected));
}

void TestRotatableImage::roundedAngleRejectsWhatIsNoWholeNumber()
{
    using Limits = std::numeric_limits<long double>;
    // The last value is half below 2^63. Rounded to even it becomes 2^63, one more than the
    // largest signed 64-bit number, so it must be refused like the infinities.
    for (const long double degrees : {Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
                                      1e30L, 9223372036854775807.5L})
        QVERIFY_THROWS_EXCEPTION(zenitra::HandlerError, RotatableImage::roundedAngle(degrees));
    // -2^63 is the lowest signed 64-bit number, so it is accepted, and its low 16 bits are 0.
    QCOMPARE(RotatableImage::roundedAngle(-9223372036854775808.0L), qint16(0));
}

// Wrapping is by 65536, not by 360: 370 fits and stays 370, while 32777 becomes 32777 - 65536 =
// -32759.
void TestRotatableImage::angleFromWide_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("370") << 370LL << 370;
    QTest::newRow("32767 + 10") << 32777LL << -32759;
    QTest::newRow("32768") << 32768LL << -32768;
    QTest::newRow("65535") << 65535LL << -1;
    QTest::newRow("65536") << 65536LL << 0;
    QTest::newRow("-32768 - 10") << -32778LL << 32758;
}

void TestRotatableImage::angleFromWide()
{
    QFETCH(qlonglong, value);
    QFETCH(int, expected);
    QCOMPARE(RotatableImage::angleFromWide(value), qint16(expected));
}

void TestRotatableImage::turnsAreKeptAndPaintsPaced()
{
    RotatableImage image;
    image.setPicture(QImage(QStringLiteral(":/pictures/motorresim.bmp")));
    image.resize(65, 97);
    image.setAxis(QPoint(32, 48));
    // A whole turn later the same picture comes back, not a new turn of it.
    image.setAngle(10);
    // Holding this copy keeps its image data alive, so its cache key stays comparable through the
    // turns below.
    const QImage first = image.render();
    image.setAngle(20);
    QVERIFY(image.render().cacheKey() != first.cacheKey());
    // The turn by 20 came in between, so the widget has to keep more than its latest image to
    // pass. Both 370 and -350 are a whole turn away from 10.
    image.setAngle(370);
    QCOMPARE(image.render().cacheKey(), first.cacheKey());
    image.setAngle(-350);
    QCOMPARE(image.render().cacheKey(), first.cacheKey());

    // Turned every millisecond, as the monitor turns the motor picture, it is
    // painted no more often than a screen can show, and ends at the last angle.
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    PaintCounter counter;
    image.installEventFilter(&counter);
    QElapsedTimer elapsed;
    elapsed.start();
    qint16 angle = 0;
    for (int tick = 0; tick < 200; ++tick) {
        // The sum is an int and is cast back to 16 bits. It ends at 2000, well inside the range.
        angle = static_cast<qint16>(angle + 10);
        image.setAngle(angle);
        QTest::qWait(1);
    }
    QVERIFY(counter.paints > 0);
    // The division drops a started interval; the 2 paints added to the limit allow for the ends of
    // the run.
    const auto frames = elapsed.elapsed() / RotatableImage::kFrameInterval.count();
    QVERIFY2(counter.paints <= frames + 2, qPrintable(QString::number(counter.paints)));
    // The angle set last is always painted, however soon after a paint it came.
    const int painted = counter.paints;
    // Sent right after the paced run, when the next paint may still be held back; the wait then
    // runs the event loop until it arrives.
    image.setAngle(static_cast<qint16>(angle + 10));
    QTRY_VERIFY(counter.paints > painted);
}

void TestRotatableImage::designedCanvasIsDrawnStretched()
{
    // A red square in the top-left quarter of a 20 x 20 picture, turned half
    // round about the canvas's middle: it lands in the bottom-right quarter.
    QStringList rows;
    for (int y = 0; y < 20; ++y)
        rows << (y < 10 ? QString(10, u'R') + QString(10, u'.') : QString(20, u'.'));
    QWidget window;
    fillGreen(window);
    auto* image = new RotatableImage(&window);
    image->setPicture(art(rows));
    image->setAxis(QPoint(9, 9));
    image->setBackColor(inkColour('.'));
    image->setDesignedSize(QSize(20, 20));
    image->setGeometry(0, 0, 10, 10);
    image->setAngle(180);
    // The turn is the designed canvas's, whatever size the control has.
    QCOMPARE(image->render().size(), QSize(20, 20));
    QCOMPARE(image->render(),
             turnedCanvas(art(rows), QSize(20, 20), QPoint(9, 9), inkColour('.'), 180));

    // Drawn at half its size: the square in the control's bottom-right quarter.
    window.resize(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.size(), QSize(10, 10));
    for (const QPoint inside : {QPoint(6, 6), QPoint(8, 8), QPoint(6, 8)})
        QCOMPARE(shown.pixelColor(inside), inkColour('R'));
    for (const QPoint outside : {QPoint(2, 2), QPoint(8, 2), QPoint(2, 8)})
        QCOMPARE(shown.pixelColor(outside), QColor(Qt::green));
}

QTEST_MAIN(TestRotatableImage)
#include "tst_rotatableimage.moc"
