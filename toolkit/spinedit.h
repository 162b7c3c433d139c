#pragma once

#include <QAbstractSpinBox>
#include <QString>

class QFocusEvent;
class QKeyEvent;
class QWheelEvent;

// A spin edit as the classic form toolkit has it: an edit field with two arrow
// buttons at its right that holds a whole number within a range.
//
// What the operator types stays as typed, in range or not, until the focus
// moves to another control of the same window (Tab, Backtab, a click, a
// shortcut); only then is a number out of range brought into it. QSpinBox
// refuses such text while it is typed (the "5" of "15"), and closing or
// leaving the window, which moves no focus within it, must keep it.
class SpinEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // text() is the field's text as it stands.

    // The whole number the text holds now, in range or not, or the minimum
    // when it holds none (empty, a lone sign, a decimal fraction, a number too
    // large for an int). Never throws.
    int value() const;
    // Shows `value`, brought into range.
    void setValue(int value);
    // Shows `value` as the operator may have left it typed: out of range too,
    // until the next focus move within the window brings it in.
    void setTypedValue(int value);

    // The range for the arrows and for the next focus change; the text is
    // left as it is. A maximum below the minimum is taken as the minimum.
    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

signals:
    void textChanged(const QString& text);
    void valueChanged(int value);
    // The operator changed the text: typed into it, stepped it, or moved the
    // focus on, which brought it into range. Nothing set from code raises it.
    void edited();

protected:
    // The arrows, Up and Down add `steps` to the value the text holds and
    // show the result within range.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void showText(const QString& text);
    void bringIntoRange();
    void noteValue();

    int minimum_ = 0;
    int maximum_ = 99;
    int lastValue_ = 0;
};

// A spin edit at its designed place with its range and value.
SpinEdit* makeSpinEdit(QWidget* parent, const char* name, const QRect& place, int minimum,
                       int maximum, int value);
