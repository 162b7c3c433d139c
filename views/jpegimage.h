#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The about window's photograph, decoded with libjpeg. A damaged or foreign
// file never ends the program: libjpeg's fatal errors come back through its
// error manager as a message.
struct JpegResult
{
    QImage image;  // RGB32; null when the bytes did not decode
    QString error; // libjpeg's own words when they did not
};

JpegResult decodeJpeg(const QByteArray& bytes);
