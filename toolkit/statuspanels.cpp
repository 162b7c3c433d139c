#include "toolkit/statuspanels.h"

#include "toolkit/repaintpacer.h"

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
        pacers_.append(new RepaintPacer(label));
        texts_.append(QString());
        left += width;
    }
}

void StatusPanels::setPanelText(int index, const QString& text)
{
    if (texts_.at(index) == text)
        return;
    texts_[index] = text;
    QLabel* panel = panels_.at(index);
    // Centred, a text longer than its panel would lose both ends; cut at its
    // end, it keeps its beginning, and the pointer resting on it shows it whole.
    const int room = panel->contentsRect().width() - 2 * panel->margin();
    pacers_.at(index)->aboutToChange();
    panel->setText(panel->fontMetrics().elidedText(text, Qt::ElideRight, room));
    panel->setToolTip(text);
}

QString StatusPanels::panelText(int index) const
{
    return texts_.at(index);
}

bool StatusPanels::showsWhole(int index) const
{
    return panels_.at(index)->text() == texts_.at(index);
}
