#include "toolkit/pickerstyle.h"

#include <QDateTimeEdit>
#include <QStyleFactory>
#include <QStyleOptionComplex>

QRect PickerStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl part, const QWidget* widget) const
{
    const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    if (control == CC_ComboBox)
        return comboBoxRect(option, part, widget, rect);
    if (control == CC_SpinBox)
        return spinBoxRect(option, part, widget, rect);
    return rect;
}

QRect PickerStyle::comboBoxRect(const QStyleOptionComplex* option, SubControl part,
                                const QWidget* widget, QRect rect) const
{
    const QRect arrow = QProxyStyle::subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    const int freed = arrow.width() - kArrowWidth;
    if (freed <= 0)
        return rect;
    const bool rightToLeft = option->direction == Qt::RightToLeft;
    if (part == SC_ComboBoxArrow)
        return rightToLeft ? rect.adjusted(0, 0, -freed, 0) : rect.adjusted(freed, 0, 0, 0);
    if (part == SC_ComboBoxEditField)
        return rightToLeft ? rect.adjusted(-freed, 0, 0, 0) : rect.adjusted(0, 0, freed, 0);
    return rect;
}

QRect PickerStyle::spinBoxRect(const QStyleOptionComplex* option, SubControl part,
                               const QWidget* widget, QRect rect) const
{
    if (part != SC_SpinBoxUp && part != SC_SpinBoxDown && part != SC_SpinBoxEditField)
        return rect;
    const QRect up = QProxyStyle::subControlRect(CC_SpinBox, option, SC_SpinBoxUp, widget);
    if (up.width() <= kSpinButtonsWidth)
        return rect;
    // Laid out left to right, then mirrored where the picker runs right to
    // left: the text from a pixel inside the frame's line, the buttons
    // against its far side, each as high as the style makes it.
    const QRect box = option->rect;
    const int line = proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
    const int buttonsRight = box.right() - line;
    const int buttonsLeft = buttonsRight - kSpinButtonsWidth + 1;
    QRect laidOut = visualRect(option->direction, box, rect);
    if (part == SC_SpinBoxEditField) {
        laidOut.setLeft(box.left() + line + 1);
        laidOut.setRight(buttonsLeft - 1);
    } else {
        laidOut.setLeft(buttonsLeft);
        laidOut.setRight(buttonsRight);
    }
    return visualRect(option->direction, box, laidOut);
}

void usePickerStyle(QDateTimeEdit* picker)
{
    // A style of the picker's own kind underneath, so it looks like the rest.
    auto* style = new PickerStyle(QStyleFactory::create(picker->style()->name()));
    style->setParent(picker);
    picker->setStyle(style);
}
