#pragma once

#include "solar/averagetilt.h"

#include <functional>

class JogDisplay;
class QComboBox;
class StatusReports;
class TrackerEngine;

// What the settings window needs of the main window, handed to it at
// creation; the settings window knows no main window.
class SettingsHost
{
public:
    virtual ~SettingsHost() = default;
    // The main window's place combo, which the places list fills.
    virtual QComboBox* placeCombo() = 0;
    // The place picked in the combo goes into the calculation's fields, as
    // the operator's own pick does.
    virtual void placePicked() = 0;
    // Status panel 1, where the jog's ticks report instead of a box.
    virtual StatusReports& reports() = 0;
    // Runs work on the tracker engine (the jog is the engine's), on the
    // engine's thread; what it throws shows in a box.
    virtual void toEngine(std::function<void(TrackerEngine&)> work) = 0;
    // Who shows the jog from now on; none once the window goes.
    virtual void showJog(JogDisplay* display) = 0;
    // The tolerance spin changed: automatic run reads this value from now on.
    virtual void toleranceChanged(int degrees) = 0;
    // The date field and the calculation command the average tilt runs day
    // after day.
    virtual MainCalculation calculation() = 0;
};
