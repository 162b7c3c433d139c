/*
 * Gives windows and their controls a common look and works out the date and time formats of the
 * pickers. The helpers keep no state of their own; they set up the widget they are handed or
 * return a new object. setUpWindowFrame should run before makeLabel, because labels take their
 * font from the window and are measured in it. standInFont also registers its substitutes with Qt
 * for the whole application.
 */
#include "toolkit/windowshell.h"

#include "toolkit/rotatableimage.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

QString pickerDateFormat(const QLocale& locale)
{
    // The short format's fields in its order, each with the literal text that
    // follows it up to the next field. Weekday names, a month's name and
    // quoted texts give way to numbers, so the date keeps to the picker's
    // width in every locale ("22 Dec 2026" in C does not).
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // The two lists grow together: separators[i] is the text after fields[i]. "M/d/yy" gives the
    // fields M, d, y and ends as "MM/dd/yyyy".
    QString fields;
    QStringList separators;
    bool quoted = false;
    for (qsizetype i = 0; i < shortFormat.size();) {
        const QChar c = shortFormat.at(i);
        qsizetype run = 1;
        // A run of one letter counts as a single field, which tells the day "dd" from the weekday
        // "dddd".
        while (i + run < shortFormat.size() && shortFormat.at(i + run) == c)
            ++run;
        const bool weekday = c == u'd' && run >= 3;
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && (c == u'd' || c == u'M' || c == u'y') && !weekday) {
            if (!fields.contains(c)) {
                fields.append(c);
                separators.append(QString());
            }
        } else if (!quoted && (c == u'd' || c.isLetter())) {
            // a weekday or an era: no place in a numeric date
        } else if (!separators.isEmpty() && fields.size() < 3) {
            // Text before the first field or after the third is dropped: "yyyy. MM. dd." loses its
            // last dot and becomes "yyyy.MM.dd".
            separators.last().append(QString(run, c));
        }
        i += run;
    }
    // A format that lacks a day, month or year falls back to "dd.MM.yyyy"; the loop below relies
    // on three fields and two separators.
    if (fields.size() != 3) {
        fields = QStringLiteral("dMy");
        separators = {QStringLiteral("."), QStringLiteral(".")};
    }

    QString format;
    for (qsizetype f = 0; f < 3; ++f) {
        const QChar field = fields.at(f);
        format += field == u'y' ? QStringLiteral("yyyy") : QString(2, field);
        if (f < 2) {
            // A separator of blanks alone trims to nothing and is put back as one space, so "d MMM
            // yyyy" becomes "dd MM yyyy".
            const QString separator = separators.at(f).trimmed();
            format += separator.isEmpty() ? QStringLiteral(" ") : separator;
        }
    }
    return format;
}

QString pickerTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // "HH:mm:ss t" becomes "HH:mm:ss"; the trim takes the space the zone leaves behind.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QFont standInFont(const QString& family, int pixelSize)
{
    // Liberation Sans has Arial's metrics, the nearest a Linux desktop has to
    // the fonts the layouts were drawn for, so the captions fit their places.
    QFont::insertSubstitutions(family,
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont font(family);
    // A size in pixels does not grow with the screen's DPI setting, so text keeps its proportion
    // to places given in pixels.
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/zenitra-%1.png").arg(size));
    return icon;
}

QFont designFont()
{
    return standInFont(QStringLiteral("MS Sans Serif"), 11);
}

void setUpWindowFrame(QWidget* window, const char* name, const QString& caption, QSize client,
                      const QColor& background)
{
    window->setObjectName(QString::fromLatin1(name));
    window->setWindowTitle(caption);
    window->setFixedSize(client);
    fillBackground(window, background);
    window->setFont(designFont());
}

void setDialogBorder(QWidget* window)
{
    // This replaces all the window's flags, and Qt hides a visible window when they change, so
    // call it before showing.
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
}

void fillBackground(QWidget* widget, const QColor& colour)
{
    // The palette is copied, changed in one role and set back, which keeps the widget's other
    // colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QIcon glyph(const QString& name)
{
    QIcon icon;
    const QString path = QStringLiteral(":/glyphs/%1%2.bmp");
    icon.addPixmap(QPixmap::fromImage(keyOutBottomLeft(QImage(path.arg(name, QString())))),
                   QIcon::Normal);
    // With its own disabled picture the icon does not fall back on the greyed copy Qt would make
    // of the normal one.
    icon.addPixmap(
        QPixmap::fromImage(keyOutBottomLeft(QImage(path.arg(name, QStringLiteral("-disabled"))))),
        QIcon::Disabled);
    return icon;
}

void setBaseColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The size is taken once; a later caption or font does not resize the label.
    label->adjustSize();
    label->move(left, top);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Inside a QDialog push buttons are auto-default unless told otherwise.
    button->setAutoDefault(false);
    return button;
}
