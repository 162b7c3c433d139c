#pragma once

#include "tracker/trackerengine.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

struct TrackerSnapshot;

// What GET /api/status answers: one compact JSON object, the units in the
// names ("Deg", "Min", "Ms"), the states as stable lower-case words, the
// texts (the place's name, status panel 1's reports) as JSON strings, which
// may hold markup or quotes: the page puts them in as text.
//
//   sequence, takenAtMs (monotonic), programClock ("2024-06-21T10:07:59.661+03:00"),
//   motorAngleDeg, targetAngleDeg (null: the target does not convert),
//   runs {manual, automatic, resetting, nightReturn, homingForAutomaticRun,
//         automaticForwardMove, jogging, portFailureHeld, bothDrivesOn},
//   lines {d0, d1, s3Reed, s4HomeEnd, s5ForwardEnd},
//   sun (null before automatic run's reading) {altitudeDeg, azimuthDeg,
//        day ("normal", "never-sets", "never-rises"), sunrise ("05:34"), sunset},
//   place (null) {name, latitudeDeg, longitudeDeg, zoneOffsetMin,
//          daylightSavingMin, zoneName (null: offsets picked by hand)},
//   statusReport, reports (the reports that hold, oldest first)
QByteArray statusJson(const TrackerSnapshot& snapshot);

// "idle", "forward", "backward", "taken-over".
QString manualRunWord(ManualRunState state);
// "idle", "running", "halted", "waiting-for-morning".
QString automaticRunWord(AutomaticRunState state);

// The five lines the tracker reads and drives, each '1' as true.
QJsonObject linesJson(char d0, char d1, char s3, char s4, char s5);
// An angle to the thousandth, as the windows and the journal show it.
QJsonValue degreesJson(double degrees);
