// The cost of one tick of each of the main window's timers' handlers, called
// directly on the simulated tracker: the monitor every millisecond, automatic
// run every 2 ms, the drives every 5 and 2 ms. bench_timers measures what the
// event loop makes of them; this one shows which handler the time goes to.

#include "app/Unit1.h"
#include "app/startup.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/windowtimer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Boxes would stall a measurement; none is expected.
class NoDialogs : public Dialogs
{
public:
    void message(const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString input(const QString&, const QString&, const QString& initial) override
    {
        return initial;
    }
};

// Ankara at midday on the longest day, the place typed in, one calculation made.
struct Program
{
    Program()
        : clock(QDateTime(QDate(2007, 6, 21), QTime(12, 0))), services{dialogs, clock, tracker},
          windows(services)
    {
        Tanaf& w = windows.main();
        w.guvenliktmr->setEnabled(false);
        w.enlemedit->setText(QStringLiteral("39.93"));
        w.boylamedit->setText(QStringLiteral("32.86"));
        w.formulbulClick(w.formulbul);
    }

    class StandingClock : public Clock
    {
    public:
        explicit StandingClock(QDateTime at) : at_(std::move(at)) {}
        QDateTime now() const override { return at_; }

    private:
        QDateTime at_;
    };

    NoDialogs dialogs;
    StandingClock clock;
    SimulatedTracker tracker;
    Services services;
    ProgramWindows windows;
};

void monitorTick(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.windows.main();
    for (auto _ : state)
        w.guvenliktmrTimer(w.guvenliktmr);
}

void automaticTick(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.windows.main();
    w.gunduz = true;
    w.motoraci = 200; // ahead of the target: the tick decides and starts nothing
    for (auto _ : state)
        w.otomatikcalistirtmrTimer(w.otomatikcalistirtmr);
}

void forwardTick(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.windows.main();
    w.saataciedit->setText(QStringLiteral("150"));
    for (auto _ : state)
        w.ileritmrTimer(w.ileritmr);
    w.manuelcalistirClick(w.manuelcalistir); // the drive line off again
}

} // namespace

BENCHMARK(monitorTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(automaticTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(forwardTick)->Unit(benchmark::kMicrosecond)->Iterations(20000);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
