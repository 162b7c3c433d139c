#include "tracker/linewatch.h"

#include "port/lines.h"

LineWatchRow lineWatchRow(const LineSnapshot& l)
{
    if (l.d0 == '1' && l.d1 == '1')
        return LineWatchRow::BothDrivesOn;
    // A single closed end switch names its end, whatever the drive lines say.
    if (l.s5 == '1' && l.s4 == '0')
        return LineWatchRow::ForwardEnd;
    if (l.s5 == '0' && l.s4 == '1')
        return LineWatchRow::BackwardEnd;
    if (l.d1 == '1' && l.d0 == '0')
        return LineWatchRow::RunningBackward;
    if (l.d0 == '1' && l.d1 == '0')
        return LineWatchRow::RunningForward;
    return LineWatchRow::Idle;
}
