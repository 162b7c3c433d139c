#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SimulatedTracker;
class WindowTimer;

// The simulated tracker's own window: the panel's true angle, the five tracker
// lines, the both-on fault count, and the fault switches.
//
// It reads the simulator through its accessors, which are no port accesses:
// refreshing moves nothing, logs nothing and lets no pending fault happen.
class SimulatorWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SimulatorWindow(SimulatedTracker& tracker, QWidget* parent = nullptr);

    // Shows the simulator's present state; runs every 50 ms while the window is visible.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    QComboBox* switchFaultBox(const QString& name);

    SimulatedTracker& tracker_;
    WindowTimer* refreshTimer_;
    QLabel* angleLabel_ = nullptr;
    std::array<QLabel*, 5> lineLabels_{}; // d0, d1, s3, s4, s5
    QLabel* bothOnLabel_ = nullptr;
    QLabel* heartbeatLabel_ = nullptr; // with a heartbeat line only
    QLabel* watchdogLabel_ = nullptr;  // with a watchdog only
    QCheckBox* reedStuckBox_ = nullptr;
    QComboBox* backwardEndBox_ = nullptr;
    QComboBox* forwardEndBox_ = nullptr;
    QPushButton* secondWriterButton_ = nullptr;
};
