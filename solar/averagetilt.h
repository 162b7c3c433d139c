#pragma once

#include <QLocale>
#include <QString>

#include <functional>

class QDateEdit;
class SunMessages;

// The average tilt calculator's own rules, and what it works through in the
// main window.

// The general real-to-text conversion of the operator's platform: up to 15
// significant digits, trailing zeros dropped, the locale's decimal separator
// and no group separators. Fixed point from 0.00001 up to 15 digits before the
// separator, otherwise "1.5E-6" and "1E15": a mantissa, "E", a minus sign only
// when the exponent is negative, no leading zeros. "NAN", "INF" and "-INF" for
// the values that are no number. The digits are taken from the long double
// itself, never through a double.
QString generalFloatText(long double value, const QLocale& locale = QLocale());

// What the result label shows for a tilt: the first five characters of its
// general text, cut, never rounded ("39.87" for 39.876).
QString tiltCaption(long double tilt, const QLocale& locale = QLocale());

// The main window as the calculator sees it: the date field it steps day by
// day, the calculation command run as a click on the main window's "Hesapla"
// runs it (throwing what the command throws) and answering the noon altitude
// that run left, and the sun messages to hold in one batch over a click.
struct MainCalculation
{
    QDateEdit* tarihedit;
    SunMessages& sunMessages;
    std::function<long double()> runForNoonAltitude;
};
