/*
 * A widget that keeps a picture, an axis point, a back colour and an angle, which starts at 0 and
 * has the 16-bit range of -32768 to 32767.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

// Temporary stand-in until the real control lands.
class RotatableImage : public QWidget
{
    Q_OBJECT

public:
    explicit RotatableImage(QWidget* parent = nullptr) : QWidget(parent) {}

    void setPicture(const QImage& picture) { picture_ = picture; }
    void setAxis(QPoint axis) { axis_ = axis; }
    void setBackColor(QColor color) { back_ = color; }
    void setAngle(qint16 angle) { angle_ = angle; }
    qint16 angle() const { return angle_; }

private:
    QImage picture_;
    QPoint axis_;
    QColor back_;
    qint16 angle_ = 0;
};
