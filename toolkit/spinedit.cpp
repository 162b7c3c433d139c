#include "toolkit/spinedit.h"

#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace {

std::optional<int> wholeNumberOf(const QString& text)
{
    try {
        return zenitra::textToInt(text);
    } catch (const zenitra::ConversionError&) {
        return std::nullopt;
    }
}

// What the field lets be typed: digits, the signs, the locale's decimal
// separator and control characters (Backspace, Ctrl+V, ...).
bool mayBeTyped(QChar c)
{
    if (c.unicode() < 32 || c.unicode() == 127)
        return true;
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    return QString(c) == QLocale().decimalPoint();
}

// Whether the key press types a character the field does not take. Keys that
// type no character (arrows, Home, Delete, ...) and Ctrl with a letter always
// pass, whatever text the platform attaches to them.
bool typesRefusedCharacter(const QKeyEvent& event)
{
    if (event.key() >= Qt::Key_Escape)
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) &&
        event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return false;
    const QString text = event.text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !mayBeTyped(c); });
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    // The wheel does not step this field, so it need not take the focus either.
    setFocusPolicy(Qt::StrongFocus);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        emit textChanged(text);
        noteValue();
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, &SpinEdit::edited);
    showText(QString::number(minimum_));
}

int SpinEdit::value() const
{
    return wholeNumberOf(text()).value_or(minimum_);
}

void SpinEdit::setValue(int value)
{
    showText(QString::number(std::clamp(value, minimum_, maximum_)));
}

void SpinEdit::setTypedValue(int value)
{
    showText(QString::number(value));
}

void SpinEdit::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    // A text that holds no number reads as the minimum, which may have moved.
    noteValue();
}

void SpinEdit::stepBy(int steps)
{
    const qint64 stepped = qint64(value()) + steps;
    showText(QString::number(std::clamp<qint64>(stepped, minimum_, maximum_)));
    selectAll();
    emit edited();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // Both arrows work at the ends of the range too: they bring a typed
    // number that lies beyond it back in.
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (typesRefusedCharacter(*event)) {
        event->accept();
        return;
    }
    // QAbstractSpinBox steps by ten on the page keys; an edit field takes
    // them and does nothing.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // By now the focus widget is the one taking the focus. A window that is
    // closed, hidden or left for another moves no focus within itself, and
    // what was typed stays.
    const QWidget* next = QApplication::focusWidget();
    if (next != nullptr && next != this && next->window() == window())
        bringIntoRange();
    QAbstractSpinBox::focusOutEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void SpinEdit::showText(const QString& text)
{
    setText(lineEdit(), text);
}

void SpinEdit::bringIntoRange()
{
    // A text that holds no whole number stays as typed: it reads as the
    // minimum already, and the operator sees what is wrong with it.
    const std::optional<int> number = wholeNumberOf(text());
    if (number && (*number < minimum_ || *number > maximum_)) {
        setValue(*number);
        emit edited();
    }
}

void SpinEdit::noteValue()
{
    const int now = value();
    if (now != lastValue_) {
        lastValue_ = now;
        emit valueChanged(now);
    }
}

SpinEdit* makeSpinEdit(QWidget* parent, const char* name, const QRect& place, int minimum,
                       int maximum, int value)
{
    auto* spin = new SpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setGeometry(place);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}
