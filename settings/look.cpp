/*
 * Styles a label in place: the background is filled first, then an edited copy of its palette and
 * an enlarged design font are set on it.
 */
#include "settings/look.h"

#include "toolkit/windowshell.h"

#include <QLabel>

namespace {

const QColor kReadoutBackground(0xBF, 0xE4, 0xF9);
const QColor kReadoutText(0x00, 0x40, 0x80);
// 14 * 96 / 72 = 18.67, rounded to whole pixels.
constexpr int kReadoutPixels = 19; // 14 point at 96 dots per inch

} // namespace

void styleReadout(QLabel* label)
{
    fillBackground(label, kReadoutBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kReadoutText);
    label->setPalette(palette);
    QFont font = designFont();
    font.setPixelSize(kReadoutPixels);
    font.setBold(true);
    label->setFont(font);
}
