#pragma once

#include <QString>

class QPushButton;
class SimulatedTracker;
class Tanaf;

// The mark that the program runs on the simulated tracker: an orange button
// in the empty stretch of the status bar, between its panels and the buttons
// at its end (the about button, and the web button with a web interface),
// that opens the simulator window. It exists only in simulation.
//
// It also tells, once, in status panel 1, when the state log has ended
// because a write to it failed (a full disk, the file size limit): the
// simulation goes on without it.
QPushButton* addSimulationControl(Tanaf& window, SimulatedTracker& simulator);

// What status panel 1 says once the state log has ended, with the system's
// reason for the failed write.
QString stateLogFailureText(const QString& reason);
