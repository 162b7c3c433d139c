// The cost of one tick of each of the main window's timers' handlers, called
// directly on the simulated tracker: the monitor every millisecond, automatic
// run every 2 ms, the drives every 5 and 2 ms. bench_timers measures what the
// event loop makes of them; this one shows which handler the time goes to.

#include "bench/benchprogram.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One calculation made, so that the monitor's daylight part has its fields.
struct Program : BenchProgram
{
    Program() { main().formulbulClick(main().formulbul); }
};

void monitorTick(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.main();
    for (auto _ : state)
        w.guvenliktmrTimer(w.engine().guvenliktmr);
}

void automaticTick(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.main();
    w.engine().gunduz = true;
    w.engine().motoraci = 200; // ahead of the target: the tick decides and starts nothing
    for (auto _ : state)
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
}

// The same with the zone "Sistem" and its own summer time: each tick reads
// the clock in the zone before it knows whether the second changed.
void automaticTickSystemZone(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.main();
    w.selectZoneItem(QStringLiteral("Sistem"));
    w.selectDaylightSavingItem(QStringLiteral("Otomatik"));
    w.formulbulClick(w.formulbul);
    w.engine().gunduz = true;
    w.engine().motoraci = 200;
    for (auto _ : state)
        w.otomatikcalistirtmrTimer(w.engine().otomatikcalistirtmr);
}

void forwardTick(benchmark::State& state)
{
    Program program;
    Tanaf& w = program.main();
    w.saataciedit->setText(QStringLiteral("150"));
    for (auto _ : state)
        w.ileritmrTimer(w.engine().ileritmr);
    w.manuelcalistirClick(w.manuelcalistir); // the drive line off again
}

} // namespace

BENCHMARK(monitorTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(automaticTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(automaticTickSystemZone)->Unit(benchmark::kMicrosecond);
BENCHMARK(forwardTick)->Unit(benchmark::kMicrosecond)->Iterations(20000);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
