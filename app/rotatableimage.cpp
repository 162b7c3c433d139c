/*
 * Centres a picture on a canvas, turns it clockwise about an axis and paints it with its
 * background transparent. The free functions do the image work: one lays out the canvas, another
 * turns it by looking up where each output pixel came from. The setters store a value and ask for
 * a repaint; the paint event then calls render(), which keeps both the canvas and the turned image
 * and redoes just the stages whose inputs changed.
 */
#include "app/rotatableimage.h"

#include "app/errors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Each output pixel is sampled on a 4 x 4 grid: the share of samples that hit
// the figure gives its coverage, so turned edges are smooth while the
// transparent colour itself never mixes into them.
constexpr int kGrid = 4;
constexpr int kSamples = kGrid * kGrid;

struct Rotation
{
    double cos;
    double sin;
};

// Quarter turns are exact, so they move whole pixels and nothing else.
Rotation rotationOf(int angle)
{
    // C++ keeps the sign of a remainder, so 360 is added before the second one: -90 becomes 270
    // and finds its exact case.
    switch ((angle % 360 + 360) % 360) {
    case 0:
        return {1.0, 0.0};
    case 90:
        return {0.0, 1.0};
    case 180:
        return {-1.0, 0.0};
    case 270:
        return {0.0, -1.0};
    default: {
        const double radians = angle * std::numbers::pi / 180.0;
        return {std::cos(radians), std::sin(radians)};
    }
    }
}

// Looks up where a point of the turned canvas comes from. Screen y runs down,
// so turning (1, 0) towards (0, 1) is clockwise on screen.
class TurnedSampler
{
public:
    // The turn is about the centre of the axis pixel, hence the 0.5; about its corner, a quarter
    // turn would land one pixel off. The canvas is held by reference and must outlive the sampler.
    TurnedSampler(const QImage& canvas, QPoint axis, QRgb back, int angle)
        : canvas_(canvas), back_(back), turn_(rotationOf(angle)), cx_(axis.x() + 0.5),
          cy_(axis.y() + 0.5)
    {
    }

    QRgb at(double x, double y) const
    {
        const double ux = x - cx_;
        const double uy = y - cy_;
        // The point is turned back by the angle to find its source. With axis (10, 10) and 90
        // degrees, the output point (10.5, 12.5) gives pixel (12, 10): what was two pixels right
        // of the axis is now two below. A plain cast instead of floor would pull -0.5 into column
        // 0.
        const auto sx = static_cast<int>(std::floor(cx_ + ux * turn_.cos + uy * turn_.sin));
        const auto sy = static_cast<int>(std::floor(cy_ - ux * turn_.sin + uy * turn_.cos));
        if (sx < 0 || sy < 0 || sx >= canvas_.width() || sy >= canvas_.height())
            return back_;
        return reinterpret_cast<const QRgb*>(canvas_.constScanLine(sy))[sx];
    }

    // Where the canvas rectangle `from` lands, as whole output pixels.
    QRect landing(const QRect& from) const
    {
        // QRect's right and bottom are the last pixels inside, so the far edges lie one further
        // on. The four turned corners bound the whole turned rectangle.
        const double xs[] = {double(from.left()), double(from.right() + 1)};
        const double ys[] = {double(from.top()), double(from.bottom() + 1)};
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        for (const double x : xs) {
            for (const double y : ys) {
                const double vx = x - cx_;
                const double vy = y - cy_;
                const double tx = cx_ + vx * turn_.cos - vy * turn_.sin;
                const double ty = cy_ + vx * turn_.sin + vy * turn_.cos;
                left = std::min(left, tx);
                right = std::max(right, tx);
                top = std::min(top, ty);
                bottom = std::max(bottom, ty);
            }
        }
        return QRect(QPoint(int(std::floor(left)) - 1, int(std::floor(top)) - 1),
                     QPoint(int(std::ceil(right)) + 1, int(std::ceil(bottom)) + 1));
    }

private:
    const QImage& canvas_;
    QRgb back_;
    Rotation turn_;
    double cx_;
    double cy_;
};

// The smallest rectangle holding every pixel not of colour `key`; empty when
// there is none.
QRect figureBounds(const QImage& canvas, QRgb key)
{
    // The bounds start inside out, so the first hit sets all four, and right still at -1 means
    // there was none.
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (line[x] != key) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Needs a non-null image with 32 bits per pixel; the callers rule out null before they come here.
QRgb bottomLeft(const QImage& image)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(image.height() - 1))[0];
}

} // namespace

// The picture's own bottom left colour counts as its background: those pixels are skipped, so the
// back colour shows there. An empty size gives a null image, a null picture a plain canvas.
QImage pictureCanvas(const QImage& picture, QSize size, QColor back)
{
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(back.rgb());
    if (picture.isNull())
        return canvas;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb background = bottomLeft(source);
    // The offsets turn negative for a picture larger than the canvas, and the loop bounds then
    // crop it. A picture 10 wide on a canvas 6 wide has left -2, so its columns 2 to 7 land on 0
    // to 5.
    const int left = (size.width() - source.width()) / 2;
    const int top = (size.height() - source.height()) / 2;
    const int firstY = std::max(0, -top);
    const int endY = std::min(source.height(), size.height() - top);
    const int firstX = std::max(0, -left);
    const int endX = std::min(source.width(), size.width() - left);
    for (int y = firstY; y < endY; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(canvas.scanLine(y + top));
        for (int x = firstX; x < endX; ++x) {
            if (from[x] != background)
                to[x + left] = from[x];
        }
    }
    return canvas;
}

QImage keyOutBottomLeft(const QImage& image)
{
    if (image.isNull())
        return image;
    // Passing through RGB32 makes every pixel opaque, so after the replacement the keyed ones are
    // the only transparent ones.
    QImage result = image.convertToFormat(QImage::Format_RGB32)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = bottomLeft(result);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        std::replace(line, line + result.width(), key, QRgb(0));
    }
    return result;
}

QImage turnCanvas(const QImage& canvas, QPoint axis, QColor back, int angle)
{
    if (canvas.isNull())
        return QImage();
    if (angle % 360 == 0)
        return keyOutBottomLeft(canvas);

    const QImage source = canvas.convertToFormat(QImage::Format_RGB32);
    const QRgb backRgb = back.rgb();
    const TurnedSampler sampler(source, axis, backRgb, angle);
    const int height = source.height();
    // The key is read from the turned canvas, at the centre of its bottom left pixel. When that
    // corner came from outside the source, the key is the back colour.
    const QRgb key = sampler.at(0.5, height - 0.5);

    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // Usually the key is the back colour, and then only the figure's own
    // pixels can land anywhere: scan just where they do.
    QRect region = result.rect();
    if (key == backRgb) {
        const QRect figure = figureBounds(source, key);
        if (figure.isNull())
            return result;
        region &= sampler.landing(figure);
    }

    for (int y = region.top(); y <= region.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = region.left(); x <= region.right(); ++x) {
            int hits = 0;
            unsigned red = 0, green = 0, blue = 0;
            for (int j = 0; j < kGrid; ++j) {
                for (int i = 0; i < kGrid; ++i) {
                    const QRgb c = sampler.at(x + (i + 0.5) / kGrid, y + (j + 0.5) / kGrid);
                    if (c == key)
                        continue;
                    ++hits;
                    red += qRed(c);
                    green += qGreen(c);
                    blue += qBlue(c);
                }
            }
            // Sums over the hits divided by all samples are the premultiplied
            // channels; they never exceed the alpha, 255 per hit.
            if (hits > 0) {
                // Adding half rounds to nearest. With 8 hits of red 200 the sum is 1600, giving
                // red 100 and alpha 128.
                constexpr unsigned half = kSamples / 2;
                line[x] =
                    qRgba(int((red + half) / kSamples), int((green + half) / kSamples),
                          int((blue + half) / kSamples), int((255u * hits + half) / kSamples));
            }
        }
    }
    return result;
}

QImage turnedCanvas(const QImage& picture, QSize size, QPoint axis, QColor back, int angle)
{
    return turnCanvas(pictureCanvas(picture, size, back), axis, back, angle);
}

RotatableImage::RotatableImage(QWidget* parent) : QWidget(parent)
{
}

void RotatableImage::setPicture(const QImage& picture)
{
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void RotatableImage::setAxis(QPoint axis)
{
    if (axis == axis_)
        return;
    axis_ = axis;
    update();
}

void RotatableImage::setBackColor(QColor color)
{
    // Only the RGB part reaches the canvas, so a change of alpha alone needs no repaint.
    if (color.rgb() == back_.rgb())
        return;
    back_ = color;
    update();
}

void RotatableImage::setAngle(qint16 angle)
{
    if (angle == angle_)
        return;
    angle_ = angle;
    update();
}

// Keeps the low 16 bits, read as signed: 40000 becomes -25536 and 65536 becomes 0.
qint16 RotatableImage::angleFromWide(long long value)
{
    return static_cast<qint16>(static_cast<quint16>(value));
}

qint16 RotatableImage::roundedAngle(long double degrees)
{
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    long double whole = std::floor(degrees);
    const long double fraction = degrees - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
        whole += 1.0L;
    // Only a whole number has low bits to take; the platform's rounding
    // fails the same way past 64 bits.
    constexpr long double kBeyond = 9223372036854775808.0L; // 2^63
    // Written as a negated range so that NaN, which fails both comparisons, throws too.
    if (!(whole >= -kBeyond && whole < kBeyond))
        throw zenitra::HandlerError(QStringLiteral("Invalid floating point operation"));
    return angleFromWide(static_cast<long long>(whole));
}

RotatableImage::TurnKey RotatableImage::currentKey() const
{
    return TurnKey{size(), picture_.cacheKey(), back_.rgb(), axis_, angle_};
}

QImage RotatableImage::render() const
{
    const TurnKey key = currentKey();
    if (turned_.isNull() || !(turnedKey_ == key)) {
        // The canvas does not depend on axis or angle, so its key holds fixed values for them: a
        // new angle turns the kept canvas again without laying it out anew.
        TurnKey canvasKey = key;
        canvasKey.axis = QPoint();
        canvasKey.angle = 0;
        if (canvas_.isNull() || !(canvasKey_ == canvasKey)) {
            canvas_ = pictureCanvas(picture_, key.size, back_);
            canvasKey_ = canvasKey;
        }
        turned_ = turnCanvas(canvas_, axis_, back_, angle_);
        turnedKey_ = key;
    }
    return turned_;
}

void RotatableImage::paintEvent(QPaintEvent*)
{
    const QImage image = render();
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}
