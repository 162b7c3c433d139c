#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <chrono>

class QLabel;
class QPlainTextEdit;
class QWidget;
class RotatableImage;
class WindowTimer;
class StatusReports;
struct Services;

// The about window "Program Hakkında": a photograph, the credits and a small
// animation in which the sun and the panel turn together. Opened modally from
// the main window's about button; Escape or the close box only hides it, and
// its animation goes on behind. On a screen too short for it the credits
// scroll.
class Thakkindaf : public QDialog
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAnimationTick{400};
    // Each tick turns both pictures this far; past the last angle they start again at 0.
    static constexpr int kAnimationStep = 10;
    static constexpr int kLastAnimationAngle = 180;

    // Placed over `mainWindow`; its animation's ticks report in `reports`.
    Thakkindaf(Services& services, QWidget* mainWindow, StatusReports& reports);
    ~Thakkindaf() override;

    // Handlers of this window.
    void FormCreate(QObject* Sender);
    void animTimer(QObject* Sender);
    // Sees every key before the focused control: Escape (27) closes the window.
    void FormKeyPress(QObject* Sender, QChar& Key);

    // Shows the photograph from JPEG bytes. Bytes that do not decode leave no
    // photograph and throw HandlerError with the decoder's words.
    void setPhotograph(const QByteArray& jpeg);

    QWidget* Panel1 = nullptr;
    RotatableImage* gunes = nullptr;
    RotatableImage* panel = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    WindowTimer* anim = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // Passes a key press to FormKeyPress; true when the key was used up.
    bool previewKey(const QKeyEvent& event);
    // Shortens the window to `room` pixels where it is taller.
    void fitHeight(int room);

    Services& services_;
    QWidget* mainWindow_;
    StatusReports& reports_;
    bool placed_ = false; // the first showing has centred the window
};

// The credits, line by line, as the memo holds them.
const QStringList& aboutCredits();

// Where the about window's frame stands at its first showing: centred over the
// main window's frame, a negative left or top brought to 0.
QPoint aboutWindowPlace(const QRect& mainWindowFrame, QSize frameSize);

extern Thakkindaf* hakkindaf;
