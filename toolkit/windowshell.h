#pragma once

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QSize>
#include <QString>

class QIcon;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

// The fixed frame every window of the program shares: object name, caption,
// client size, background colour and the designed font.
void setUpWindowFrame(QWidget* window, const char* name, const QString& caption, QSize client,
                      const QColor& background);

// A dialog border: fixed size, a title bar with the close button only.
void setDialogBorder(QWidget* window);

// Paints the widget's whole background in `colour`.
void fillBackground(QWidget* widget, const QColor& colour);

// An edit field's, list's or spin's background colour.
void setBaseColour(QWidget* widget, const QColor& colour);

// A label sized to its caption at its designed place.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top);

// A push button at its designed place. Enter does not click it: the windows
// that have a default button say so themselves.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& place);

// A bitmap button's glyph from the resources ":/glyphs/<name>.bmp" and
// "<name>-disabled.bmp", each with its bottom-left colour transparent.
QIcon glyph(const QString& name);

// The pickers show the regional settings' formats: the short date's order
// and separators with a two-digit day and month and a four-digit year, which
// fits the designed width in every locale, and the long time without a time
// zone.
QString pickerDateFormat(const QLocale& locale);
QString pickerTimeFormat(const QLocale& locale);

// "MS Sans Serif", 8 point (11 pixels), or the nearest sans-serif font here.
QFont designFont();
// The program's icon, for every window: the sizes the resources hold.
QIcon programIcon();
// A font of `family`, which Liberation Sans stands in for, `pixelSize` high.
QFont standInFont(const QString& family, int pixelSize);
