#pragma once

#include <QString>

#include <exception>
#include <string>

namespace zenitra {

// An error that ends a handler and is shown to the operator in the message box
// captioned "Zenitra". Handlers throw it; the handler guard catches it.
class HandlerError : public std::exception
{
public:
    explicit HandlerError(QString text);

    const QString& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};

// A text that is not a number, raised by the locale-aware conversions.
class ConversionError : public HandlerError
{
public:
    using HandlerError::HandlerError;
};

// A file that cannot be opened, read or written.
class FileError : public HandlerError
{
public:
    using HandlerError::HandlerError;
};

// "'<text>' is not a valid floating point value"
ConversionError invalidFloat(const QString& text);
// "'<text>' is not a valid integer value"
ConversionError invalidInteger(const QString& text);
// "'<text>' is not a valid time"
ConversionError invalidTime(const QString& text);

} // namespace zenitra
