#pragma once

#include "port/lines.h"

#include <QObject>

class TrackerEngine;
class WindowTimer;

// What the settings window shows of the jog.
class JogDisplay
{
public:
    virtual ~JogDisplay() = default;
    // The direction's button reads "Durdur" while its jog runs (from its first
    // tick to its stop); the other button is disabled meanwhile.
    virtual void showJogRunning(bool forward, bool running) = 0;
    // The reed level changes counted since the jog started, on the label of
    // the direction last started (`ileriyon`).
    virtual void showPulseCount(bool ileriyon, int darbesayac) = 0;
};

// The calibration jog, the engine's sixth run: the motor run forward or
// backward by hand while the reed line's level changes are counted. It moves
// the panel without changing motoraci; it only keeps the engine's last reed
// level in step with the reed line, so that the next drive counts only what
// moved after it. It stops at the end switch of its direction, by its stop
// click, and by every stop of the engine's (stopEveryRun(), both drive lines
// found on, the motor watch, the drive guard, every way out). It never runs
// beside another run: a start while one is under way is refused, and no run
// starts while it runs.
class CalibrationJog final : public QObject
{
    Q_OBJECT

public:
    explicit CalibrationJog(TrackerEngine& engine);
    // A jog still under way stops, both drive lines off.
    ~CalibrationJog() override;

    // The settings window, once it exists; none before (and in the engine's
    // own tests).
    void setDisplay(JogDisplay* display);

    // Starts or stops a jog, as the button's caption says: a start only arms
    // the timer, its first tick does the rest. A start while another run is
    // under way throws a HandlerError that says why.
    void ileribtnClick();
    void geribtnClick();
    // One jog tick of each direction (5 ms).
    void ileritmrTimer();
    void geritmrTimer();
    // The reed-reading tick (1 ms): it reads no port, it counts from the
    // level the last running jog tick read.
    void reedokutmrTimer();

    // Stops a jog under way, both drive lines off; with none, writes nothing.
    void stop();
    // Whether a jog's timer runs (from its start click to its stop).
    bool running() const;
    // Whether the direction's button reads "Durdur".
    bool shownRunning(bool forward) const { return forward ? forwardShown_ : backwardShown_; }

    WindowTimer* ileritmr = nullptr;
    WindowTimer* geritmr = nullptr;
    WindowTimer* reedokutmr = nullptr;
    // The jog's own line snapshot, its count of reed level changes since its
    // start, its direction, and the reed level the reed-reading tick saw last
    // (none at first: neither '0' nor '1').
    LineSnapshot jogLines;
    int darbesayac = 0;
    bool ileriyon = true;
    char ayarreed = '?';

    // What tells the forward and the backward jog apart (calibrationjog.cpp).
    struct Direction;

private:
    void click(const Direction& jog);
    void tick(const Direction& jog);
    void show(const Direction& jog, bool running);
    void connectTimer(WindowTimer* timer, void (CalibrationJog::*handler)());

    TrackerEngine& engine_;
    JogDisplay* display_ = nullptr;
    bool forwardShown_ = false;
    bool backwardShown_ = false;
};

// Whole reed pulses (two level changes each, rounded down), at least three
// digits: the label does not grow to fit a fourth.
QString pulseCountText(int levelChanges);
