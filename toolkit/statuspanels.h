#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// A status bar of fixed-width text panels, each text centred, as the main
// window's "Durum" bar has. Writing a panel's text to the text it already shows
// costs nothing: the monitor writes panel 0 on every 1 ms tick.
class StatusPanels : public QFrame
{
    Q_OBJECT

public:
    StatusPanels(const QList<int>& widths, QWidget* parent);

    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;
    QLabel* panel(int index) const { return panels_.at(index); }
    int panelCount() const { return static_cast<int>(panels_.size()); }

private:
    QList<QLabel*> panels_;
};
