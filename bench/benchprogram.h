#pragma once

#include "app/Unit1.h"
#include "app/startup.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/windowtimer.h"

#include <QLineEdit>

// The program's windows for a benchmark that calls handlers itself: on the
// simulated tracker, at a standing noon of the longest day, Ankara typed into
// the main window, the monitor stopped so that nothing ticks in between.

// Boxes would stall a measurement; none is expected at Ankara.
class NoDialogs : public Dialogs
{
public:
    void message(const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
    QString input(const QString&, const QString&, const QString& initial) override
    {
        return initial;
    }
};

class StandingClock : public Clock
{
public:
    explicit StandingClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }

private:
    QDateTime at_;
};

struct BenchProgram
{
    BenchProgram()
        : clock(QDateTime(QDate(2007, 6, 21), QTime(12, 0))), services{dialogs, clock, tracker},
          windows(services)
    {
        Tanaf& w = windows.main();
        w.engine().guvenliktmr->setEnabled(false);
        w.enlemedit->setText(QStringLiteral("39.93"));
        w.boylamedit->setText(QStringLiteral("32.86"));
    }

    Tanaf& main() { return windows.main(); }

    NoDialogs dialogs;
    StandingClock clock;
    SimulatedTracker tracker;
    Services services;
    ProgramWindows windows;
};
