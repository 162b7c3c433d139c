/*
 * Passes each run through the timer, open-box and batch checks before its message is shown.
 */
#include "solar/sunmessages.h"

#include "toolkit/dialogs.h"

#include <QString>

void SunMessages::report(Durum durum, RunOrigin origin)
{
    if (origin == RunOrigin::Timer) {
        // Empty before the first timer run, which therefore counts as a change.
        const bool changed = lastTimerState_ != durum;
        lastTimerState_ = durum;
        if (!changed)
            return;
    }
    if (durum == Durum::normal || open_)
        return;
    bool& shown = shownInBatch_[static_cast<int>(durum)];
    if (inBatch_ && shown)
        return;
    shown = true;
    // Set before the call, since report() can be entered again while the box is up.
    open_ = true;
    dialogs_.message(QString::fromUtf8(sunMessageText(durum)));
    open_ = false;
}

SunMessages::Batch::Batch(SunMessages& messages) : messages_(messages), outer_(!messages.inBatch_)
{
    // A nested Batch neither clears the flags nor ends the outer one.
    if (outer_) {
        messages_.inBatch_ = true;
        for (bool& shown : messages_.shownInBatch_)
            shown = false;
    }
}

SunMessages::Batch::~Batch()
{
    if (outer_)
        messages_.inBatch_ = false;
}
