/*
 * Builds the exceptions that carry an operator's message, quoting the rejected text as it was
 * passed in.
 */
#include "toolkit/errors.h"

namespace zenitra {

// text_ is declared before utf8_, so it is filled first and utf8_ converts the member, not the
// moved-from parameter.
HandlerError::HandlerError(QString text) : text_(std::move(text)), utf8_(text_.toStdString())
{
}

ConversionError invalidFloat(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

ConversionError invalidInteger(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

ConversionError invalidTime(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' is not a valid time").arg(text));
}

} // namespace zenitra
