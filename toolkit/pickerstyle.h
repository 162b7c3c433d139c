#pragma once

#include <QProxyStyle>

class QDateTimeEdit;

// The date and time pickers hold their text in the designed 81 pixels only
// with the designed platform's narrow buttons. A date picker with a calendar
// drop-down draws as a combo box, and Qt's combo-box arrow takes 19 pixels: a
// four-digit year then leaves the date a pixel short of its room. A time
// picker draws as a spin box, and Qt's insets and 14-pixel buttons leave 57
// pixels, where "11:11:12 PM" needs 63. This style gives the arrow and the
// buttons narrower widths and the text what is freed.
class PickerStyle : public QProxyStyle
{
public:
    static constexpr int kArrowWidth = 15;
    static constexpr int kSpinButtonsWidth = 11;

    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;

private:
    QRect comboBoxRect(const QStyleOptionComplex* option, SubControl part, const QWidget* widget,
                       QRect rect) const;
    QRect spinBoxRect(const QStyleOptionComplex* option, SubControl part, const QWidget* widget,
                      QRect rect) const;
};

// Gives the picker the style above; the picker owns it.
void usePickerStyle(QDateTimeEdit* picker);
