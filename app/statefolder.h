#pragma once

#include <QString>

// The folder the programs keep their state in (the recoveries' count):
// systemd's StateDirectory= (given as $STATE_DIRECTORY, the first of its
// list), or, started by hand, $XDG_STATE_HOME/zenitra (~/.local/state/zenitra
// by default). Not made here.
QString serviceStateFolder();
