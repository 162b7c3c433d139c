#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace zenitra {

// Text to number, the way the operator's fields are read: the locale's decimal
// separator only, no group separators, an optional sign and exponent. Anything
// else (empty text, a lone "-", "1.2.3", letters, the other separator, a group
// separator, infinities and NaN) throws invalidFloat(text).
long double textToFloat(const QString& text, const QLocale& locale = QLocale());

// A number written with the other decimal separator (a point where the locale
// writes a comma, a comma where it writes a point) spelled the locale's way:
// a text that textToFloat would take with that separator in place of the
// locale's comes back with the locale's. Anything else comes back as it is,
// for textToFloat to take or refuse as ever: the locale's own spelling, a
// text with both separators, and no number at all. It is for latitudes and
// longitudes, never in the thousands: "39.925" is 39,925 in a Turkish
// locale, not 39925.
QString withLocaleSeparator(const QString& text, const QLocale& locale = QLocale());

// A whole number: optional sign and decimal digits; throws invalidInteger(text).
int textToInt(const QString& text);

// "%3.3f": fixed point, three decimals, leading minus, the locale's decimal
// separator, no grouping. A value that rounds to zero shows "0.000", never "-0.000".
QString formatFixed3(long double value, const QLocale& locale = QLocale());

// "hh:nn AM/PM" of hours / 24: the fraction of a day taken to the nearest
// millisecond, whole days dropped, 12-hour clock, minutes cut down.
QString formatClockTime(long double hours);

// A clock time as the fields show it: "hh:nn AM/PM" as formatClockTime writes
// it, or a 24-hour "h:nn"; seconds may follow the minutes. Throws
// invalidTime(text) for anything else (empty text, hours or minutes out of
// range, "13:00 PM").
QTime textToClockTime(const QString& text);

// A time of day in hours: h + m / 60 + s / 3600, milliseconds dropped.
long double hoursOf(QTime time);

} // namespace zenitra
