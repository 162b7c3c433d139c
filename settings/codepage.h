#pragma once

#include <QByteArray>
#include <QString>

// The places file's code page. Files written by earlier installations on
// Windows are Windows-1254 (Turkish); the program reads and writes the same.
// Characters the code page lacks become '?'.
QByteArray toWindows1254(const QString& text);
QString fromWindows1254(const QByteArray& bytes);
