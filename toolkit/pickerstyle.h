#pragma once

#include <QProxyStyle>

class QDateTimeEdit;

// A date picker with a calendar drop-down draws as a combo box, and Qt's
// combo-box arrow takes 19 of the designed 81 pixels: a four-digit year then
// leaves the date a pixel short of its room. This style gives the arrow the
// width of the designed platform's (15 pixels) and the text what is freed.
class PickerStyle : public QProxyStyle
{
public:
    static constexpr int kArrowWidth = 15;

    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
};

// Gives the picker the style above; the picker owns it.
void usePickerStyle(QDateTimeEdit* picker);
