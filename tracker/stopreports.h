#pragma once

#include <QString>

struct GuardHold;

// What status panel 1 says after a safety act stopped every run, until a run
// next starts. Each fits the panel whole: the operator must be able to read
// why the tracker stopped.

// The motor watch: a drive line on while the reed line did not move.
QString motorWatchStopText();

// The drive guard: the tracker's thread did not answer while a drive line was
// on (the reed changes of that time were not counted), or the program was
// stopped from its terminal.
QString guardHoldText(const GuardHold& hold);

// A port call failed: every run stopped and the lines are held off until the
// operator starts a run again. `error` is the port's own text.
QString portFailureStopText(const QString& error);

// A calibration jog moved the panel without counting it: the motor angle no
// longer gives the panel's, until a reset reaches home or the angle is typed.
QString jogMovedText();
