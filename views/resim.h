#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class RotatableImage;
struct Services;

// The graph window "Eşzamanlı Grafik": the sun turned to the target angle and
// the panel turned to the motor angle, shown above the main window. It is for
// display only: no border, and it hands the activation back to the main window.
// On a screen too short for both whole, its pictures are drawn smaller, so
// that it still stands whole above the main window.
class Tresimf : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 799;
    static constexpr int kHeight = 499;

    // What the window shows of the main window, read afresh at each use.
    struct Source
    {
        QWidget* mainWindow;                     // placed under it, handed the activation
        std::function<QString()> targetText;     // the target field's text
        std::function<long double()> motorAngle; // motoraci
        // The "Gün Grafiği" button opens the day chart through it; without
        // one the button is hidden.
        std::function<void()> openDayChart = {};
    };

    Tresimf(Services& services, Source source);
    ~Tresimf() override;

    // Handlers of this window.
    void FormShow(QObject* Sender);
    void FormActivate(QObject* Sender);
    // The main window's target field changed / a drive tick moved motoraci.
    void targetChanged();
    void motorAngleChanged();
    // The "Gün Grafiği" button's click.
    void gungrafigiClick(QObject* Sender);
    // The target field's number, as a picture's angle. Throws for a text
    // that is no number.
    qint16 targetPictureAngle() const;
    // The share of their designed size the pictures are drawn at (1 on a
    // screen with room for both windows whole).
    double scale() const { return scale_; }

    RotatableImage* gunesresim = nullptr;
    RotatableImage* panelresim = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* gungrafigi = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The controls at their designed places times `scale`; the day chart's
    // button keeps its size in the lower-left corner.
    void layOut(double scale);

    Services& services_;
    Source source_;
    double scale_ = 1.0;
};

extern Tresimf* resimf;
