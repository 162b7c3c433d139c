#pragma once

#include "solar/guneskonumu.h"

#include <optional>

class Dialogs;

// Who made a run of the calculation command.
enum class RunOrigin
{
    Operator, // a click on "Hesapla", a change of the date or time, a batch of runs
    Timer,    // an automatic-run tick
};

// Shows "Güneş asla batmayacak" and "Güneş asla doğmayacak" without letting
// the boxes pile up: a run made while one of them is open shows none; an
// operator's run always reports; timer-made runs report only when the sun's
// state differs from the last timer-made run's; inside a batch each message
// is shown at most once.
class SunMessages
{
public:
    explicit SunMessages(Dialogs& dialogs) : dialogs_(dialogs) {}

    void report(Durum durum, RunOrigin origin);

    // While a Batch lives, each message is shown at most once.
    class Batch
    {
    public:
        explicit Batch(SunMessages& messages);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SunMessages& messages_;
        bool outer_;
    };

private:
    Dialogs& dialogs_;
    bool open_ = false;
    std::optional<Durum> lastTimerState_;
    bool inBatch_ = false;
    bool shownInBatch_[3] = {false, false, false};
};
