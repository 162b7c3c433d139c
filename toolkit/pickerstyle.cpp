#include "toolkit/pickerstyle.h"

#include <QDateTimeEdit>
#include <QStyleFactory>
#include <QStyleOptionComplex>

QRect PickerStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                  SubControl part, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    if (control != CC_ComboBox)
        return rect;
    const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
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

void usePickerStyle(QDateTimeEdit* picker)
{
    // A style of the picker's own kind underneath, so it looks like the rest.
    auto* style = new PickerStyle(QStyleFactory::create(picker->style()->name()));
    style->setParent(picker);
    picker->setStyle(style);
}
