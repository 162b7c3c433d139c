#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A fuzz input as a command line: arguments split at NUL and newline bytes,
// each read as UTF-8. No bytes give no arguments; every other input gives at
// least one, empty ones included.
inline QStringList argumentsOf(const QByteArray& bytes)
{
    QStringList arguments;
    if (bytes.isEmpty())
        return arguments;
    QByteArray argument;
    for (const char byte : bytes) {
        if (byte == '\0' || byte == '\n') {
            arguments += QString::fromUtf8(argument);
            argument.clear();
        } else {
            argument += byte;
        }
    }
    arguments += QString::fromUtf8(argument);
    return arguments;
}
