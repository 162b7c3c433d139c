#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <QtGlobal>

#include <chrono>

// The drawing steps of a rotatable picture, as pure functions.

// The picture laid centred on a canvas of `size` filled with `back`, leaving
// out the picture's own background: every pixel of the colour of its
// bottom-left pixel. A picture larger than the canvas is cut evenly.
QImage pictureCanvas(const QImage& picture, QSize size, QColor back);

// The canvas turned by `angle` whole degrees about the centre of pixel `axis`,
// clockwise on screen for a positive angle, modulo 360; what comes from
// outside the canvas is `back`. The colour of the result's bottom-left pixel
// is transparent, so only the figure remains; edges are smoothed by coverage,
// never blended with that colour. Premultiplied ARGB.
QImage turnCanvas(const QImage& canvas, QPoint axis, QColor back, int angle);

// Both steps: what a rotatable picture of that size draws.
QImage turnedCanvas(const QImage& picture, QSize size, QPoint axis, QColor back, int angle);

// The image with every pixel of its bottom-left pixel's colour transparent,
// the way button glyphs lose their background.
QImage keyOutBottomLeft(const QImage& image);

// A picture drawn turned by whole degrees about an axis point; only its figure
// covers the window beneath.
class RotatableImage : public QWidget
{
    Q_OBJECT

public:
    explicit RotatableImage(QWidget* parent = nullptr);

    // A 24-bit picture on a plain background, drawn centred.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    // The turning point, in pixels from the control's top-left corner.
    void setAxis(QPoint axis);
    QPoint axis() const { return axis_; }

    // The canvas the picture is laid on and turned in, axis included, when it
    // differs from the control's own size: the turned canvas is then drawn
    // stretched over the control. An empty size (the default) is the
    // control's own.
    void setDesignedSize(QSize size);
    QSize designedSize() const { return designedSize_; }

    // Fills what the turned picture leaves bare.
    void setBackColor(QColor color);
    QColor backColor() const { return back_; }

    // Any 16-bit value is kept as set; it draws modulo 360. Setting the value
    // already held does nothing at all, since the monitor sets it every
    // millisecond; the turn itself is made at the next paint.
    void setAngle(qint16 angle);
    qint16 angle() const { return angle_; }

    // The low 16 bits of a wider whole number, as an angle.
    static qint16 angleFromWide(long long value);
    // Degrees to an angle: rounded to the nearest whole degree, a half to the
    // even neighbour, then the low 16 bits. A value beyond any whole number
    // (infinite, NaN, past 64 bits) throws HandlerError.
    static qint16 roundedAngle(long double degrees);

    // What a paint draws now, at the canvas's size. Each turn (an angle
    // modulo 360) is made once for a size, picture, axis and back colour and
    // kept, so a picture that goes round and round, as the motor picture does
    // every millisecond while the motor runs, is turned only once per angle.
    QImage render() const;

    // The picture is drawn at most this often; the angle set last is drawn.
    static constexpr std::chrono::milliseconds kFrameInterval{40};
    // Turns kept at most: the motor picture's 36 and room to spare.
    static constexpr int kKeptTurns = 72;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRepaint();
    QSize canvasSize() const;

    struct TurnKey
    {
        QSize size;
        qint64 picture = 0;
        QRgb back = 0;
        QPoint axis;
        qint16 angle = 0;
        bool operator==(const TurnKey&) const = default;
    };
    TurnKey currentKey() const;

    QImage picture_;
    QPoint axis_;
    QSize designedSize_;
    QColor back_ = Qt::white;
    qint16 angle_ = 0;

    mutable TurnKey canvasKey_;
    mutable QImage canvas_;
    mutable TurnKey turnsKey_; // what the kept turns were made for; its angle unused
    mutable QHash<int, QImage> turns_;

    QElapsedTimer sinceLastPaint_;
    QTimer repaintTimer_;
};

// A rotatable picture as a window lays it out: named, placed in its parent,
// with the picture from `resource`, its axis and its background colour.
RotatableImage* makeRotatableImage(QWidget* parent, const char* name, const QRect& place,
                                   const QString& resource, QPoint axis, QColor back);
