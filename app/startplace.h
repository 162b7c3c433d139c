#pragma once

#include <QString>

class Tanaf;
struct ProgramOptions;

// The place of the command line (--place, or --lat and --lon, with --zone
// and --dst) put into the main window's fields as the operator's picks put
// them, then handed to the engine as the place in use. The fields are set
// from code, which no kept choice hears of: the values serve this run only.
// Returns why the start cannot go on, empty when it can: a --place the
// places list does not hold, or --automatic with no place the fields name.
QString takeStartPlace(Tanaf& window, const ProgramOptions& options);
