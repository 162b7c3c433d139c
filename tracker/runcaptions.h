#pragma once

#include "tracker/trackerengine.h"

#include <QString>

// The run buttons' captions, the display of the runs' states: the only place
// these texts are spelled.

// "Durdur": every run button's caption while its run is under way, the
// calibration jog's included.
QString stopCaption();
QString manualRunCaption(ManualRunState state);
QString automaticRunCaption(AutomaticRunState state);
// What status panel 1 says of automatic run while it is on and no report
// stands over it (its button reads "Durdur" in every such state); empty
// while it is off.
QString automaticRunStateText(AutomaticRunState state);
// The settings window's calibration jog, forward ("İleri Al") or backward
// ("Geri Al"), at rest or under way.
QString jogCaption(bool forward, bool running);

// Status panel 1 and stderr when the start's automatic run is refused, and why.
QString automaticStartRefusalText(const QString& why);
