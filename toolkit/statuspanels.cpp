#include "toolkit/statuspanels.h"

#include "toolkit/quietset.h"

#include <QLabel>

StatusPanels::StatusPanels(const QList<int>& widths, QWidget* parent) : QFrame(parent)
{
    int left = 0;
    for (int width : widths) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setGeometry(left, 2, width - 2, 18);
        panels_.append(label);
        left += width;
    }
}

void StatusPanels::setPanelText(int index, const QString& text)
{
    setCaption(panels_.at(index), text);
}

QString StatusPanels::panelText(int index) const
{
    return panels_.at(index)->text();
}
