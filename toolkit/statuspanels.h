#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;
class RepaintPacer;

// A status bar of fixed-width text panels, each text centred, as the main
// window's "Durum" bar has. Writing a panel's text to the text it already shows
// costs nothing: the monitor writes panel 0 on every 1 ms tick. A text longer
// than its panel is cut at its end with "…"; its tooltip shows it whole. Each
// panel repaints at most 25 times a second, its last text always shown.
class StatusPanels : public QFrame
{
    Q_OBJECT

public:
    StatusPanels(const QList<int>& widths, QWidget* parent);

    void setPanelText(int index, const QString& text);
    // The text as it was set, whole.
    QString panelText(int index) const;
    // Whether the panel shows its text whole.
    bool showsWhole(int index) const;
    QLabel* panel(int index) const { return panels_.at(index); }
    int panelCount() const { return static_cast<int>(panels_.size()); }

private:
    QList<QLabel*> panels_;
    QStringList texts_; // whole, as set
    QList<RepaintPacer*> pacers_;
};
