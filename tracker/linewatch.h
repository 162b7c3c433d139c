#pragma once

struct LineSnapshot;

// What the safety monitor finds on the lines, the first that holds:
enum class LineWatchRow
{
    BothDrivesOn,    // d0 and d1: switch both off
    ForwardEnd,      // s5 alone closed
    BackwardEnd,     // s4 alone closed
    RunningBackward, // d1 alone on
    RunningForward,  // d0 alone on
    Idle,            // both drive lines off, the end switches both open or both closed
};

LineWatchRow lineWatchRow(const LineSnapshot& lines);
