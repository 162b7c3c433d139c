#include "toolkit/statuspanels.h"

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
    QLabel* panel = panels_.at(index);
    if (panel->text() == text)
        return;
    panel->setText(text);
    // A report longer than its panel is cut off at both ends; resting on it,
    // the pointer shows it whole.
    panel->setToolTip(text);
}

QString StatusPanels::panelText(int index) const
{
    return panels_.at(index)->text();
}
