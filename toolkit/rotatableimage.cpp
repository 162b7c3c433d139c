#include "toolkit/rotatableimage.h"

#include "toolkit/errors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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
    const int turn = (angle % 360 + 360) % 360;
    switch (turn) {
    case 0:
        return {1.0, 0.0};
    case 90:
        return {0.0, 1.0};
    case 180:
        return {-1.0, 0.0};
    case 270:
        return {0.0, -1.0};
    default: {
        const double radians = turn * std::numbers::pi / 180.0;
        return {std::cos(radians), std::sin(radians)};
    }
    }
}

// Looks up where points of the turned canvas come from. Screen y runs down,
// so turning (1, 0) towards (0, 1) is clockwise on screen. Source points are
// kept in 32.32 fixed point so that walking along a row is two additions a
// sample; quarter turns stay exact, since every sample point is a multiple of
// an eighth of a pixel.
class TurnedSampler
{
public:
    struct Point
    {
        qint64 x;
        qint64 y;
    };

    TurnedSampler(const QImage& canvas, QPoint axis, QRgb back, int angle)
        : bits_(canvas.constBits()), stride_(canvas.bytesPerLine()), width_(canvas.width()),
          height_(canvas.height()), back_(back), turn_(rotationOf(angle)), cx_(axis.x() + 0.5),
          cy_(axis.y() + 0.5)
    {
    }

    // The source of the turned canvas's point (x, y).
    Point sourceOf(double x, double y) const
    {
        const double ux = x - cx_;
        const double uy = y - cy_;
        return {fixed(cx_ + ux * turn_.cos + uy * turn_.sin),
                fixed(cy_ - ux * turn_.sin + uy * turn_.cos)};
    }

    // How far the source moves for a step of `dx` along a row.
    Point rowStep(double dx) const { return {fixed(dx * turn_.cos), fixed(-dx * turn_.sin)}; }

    QRgb colourAt(Point source) const
    {
        const qint64 sx = source.x >> kFraction;
        const qint64 sy = source.y >> kFraction;
        if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_)
            return back_;
        return reinterpret_cast<const QRgb*>(bits_ + sy * stride_)[sx];
    }

    // Where the canvas rectangle `from` lands, as whole output pixels.
    QRect landing(const QRect& from) const
    {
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
    static constexpr int kFraction = 32;
    static qint64 fixed(double value) { return std::llround(std::ldexp(value, kFraction)); }

    const uchar* bits_;
    qsizetype stride_;
    int width_;
    int height_;
    QRgb back_;
    Rotation turn_;
    double cx_;
    double cy_;
};

// The smallest rectangle holding every pixel not of colour `key`; empty when
// there is none.
QRect figureBounds(const QImage& canvas, QRgb key)
{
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

QRgb bottomLeft(const QImage& image)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(image.height() - 1))[0];
}

} // namespace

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
    const QRgb key = sampler.colourAt(sampler.sourceOf(0.5, height - 0.5));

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

    struct Coverage
    {
        unsigned hits, red, green, blue;
    };
    std::vector<Coverage> row(size_t(std::max(0, region.width())));
    const TurnedSampler::Point step = sampler.rowStep(1.0 / kGrid);
    for (int y = region.top(); y <= region.bottom(); ++y) {
        std::fill(row.begin(), row.end(), Coverage{});
        for (int j = 0; j < kGrid; ++j) {
            TurnedSampler::Point from =
                sampler.sourceOf(region.left() + 0.5 / kGrid, y + (j + 0.5) / kGrid);
            for (size_t s = 0; s < row.size() * kGrid; ++s) {
                const QRgb c = sampler.colourAt(from);
                from.x += step.x;
                from.y += step.y;
                if (c == key)
                    continue;
                Coverage& pixel = row[s / kGrid];
                ++pixel.hits;
                pixel.red += qRed(c);
                pixel.green += qGreen(c);
                pixel.blue += qBlue(c);
            }
        }
        // Sums over the hits divided by all samples are the premultiplied
        // channels; they never exceed the alpha, 255 a hit.
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y)) + region.left();
        constexpr unsigned half = kSamples / 2;
        for (size_t x = 0; x < row.size(); ++x) {
            const Coverage& pixel = row[x];
            if (pixel.hits > 0)
                line[x] =
                    qRgba(int((pixel.red + half) / kSamples), int((pixel.green + half) / kSamples),
                          int((pixel.blue + half) / kSamples),
                          int((255u * pixel.hits + half) / kSamples));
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
    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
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

void RotatableImage::setDesignedSize(QSize size)
{
    if (size == designedSize_)
        return;
    designedSize_ = size;
    update();
}

QSize RotatableImage::canvasSize() const
{
    return designedSize_.isEmpty() ? size() : designedSize_;
}

void RotatableImage::setBackColor(QColor color)
{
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
    scheduleRepaint();
}

void RotatableImage::scheduleRepaint()
{
    // A screen shows some sixty frames a second; painting a picture that turns
    // every millisecond at each turn would only burn the processor.
    if (repaintTimer_.isActive())
        return;
    const auto since = std::chrono::milliseconds(
        sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : kFrameInterval.count());
    if (since >= kFrameInterval)
        update();
    else
        repaintTimer_.start(kFrameInterval - since);
}

qint16 RotatableImage::angleFromWide(long long value)
{
    return static_cast<qint16>(static_cast<quint16>(value));
}

qint16 RotatableImage::roundedAngle(long double degrees)
{
    long double whole = std::floor(degrees);
    const long double fraction = degrees - whole;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
        whole += 1.0L;
    // Only a whole number has low bits to take; the platform's rounding
    // fails the same way past 64 bits.
    constexpr long double kBeyond = 9223372036854775808.0L; // 2^63
    if (!(whole >= -kBeyond && whole < kBeyond))
        throw zenitra::HandlerError(QStringLiteral("Invalid floating point operation"));
    return angleFromWide(static_cast<long long>(whole));
}

RotatableImage::TurnKey RotatableImage::currentKey() const
{
    return TurnKey{canvasSize(), picture_.cacheKey(), back_.rgb(), axis_, angle_};
}

QImage RotatableImage::render() const
{
    TurnKey key = currentKey();
    key.angle = 0;
    if (!(turnsKey_ == key)) {
        turns_.clear();
        turnsKey_ = key;
    }
    const int turn = (angle_ % 360 + 360) % 360;
    const auto kept = turns_.constFind(turn);
    if (kept != turns_.constEnd())
        return *kept;

    TurnKey canvasKey = key;
    canvasKey.axis = QPoint();
    if (canvas_.isNull() || !(canvasKey_ == canvasKey)) {
        canvas_ = pictureCanvas(picture_, key.size, back_);
        canvasKey_ = canvasKey;
    }
    const QImage turned = turnCanvas(canvas_, axis_, back_, turn);
    // A picture that roams over many angles keeps the last few dozen only.
    if (turns_.size() >= kKeptTurns)
        turns_.clear();
    turns_.insert(turn, turned);
    return turned;
}

void RotatableImage::paintEvent(QPaintEvent*)
{
    sinceLastPaint_.restart();
    const QImage image = render();
    if (image.isNull())
        return;
    QPainter painter(this);
    if (image.size() == size()) {
        painter.drawImage(0, 0, image);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

RotatableImage* makeRotatableImage(QWidget* parent, const char* name, const QRect& place,
                                   const QString& resource, QPoint axis, QColor back)
{
    auto* image = new RotatableImage(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->setGeometry(place);
    image->setPicture(QImage(resource));
    image->setAxis(axis);
    image->setBackColor(back);
    return image;
}
