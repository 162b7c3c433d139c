#pragma once

#include <QColor>

class QLabel;

// The settings window's look, shared by its groups and the record dialog.

// The background of its edit fields and spins.
inline const QColor kFieldColour{0xE6, 0xF3, 0xFB};

// Its readouts (the jog's counts, the average tilt): 14 point bold in dark
// blue on light blue.
void styleReadout(QLabel* label);
