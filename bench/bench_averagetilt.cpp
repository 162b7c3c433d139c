// The average tilt of the largest custom count, 3650 days, through the real
// command: the settings window's "Hesapla" with "Özel" checked, each day a
// full run of the main window's calculation. The whole loop runs inside one
// click, so this is how long the window answers no input.

#include "bench/benchprogram.h"
#include "settings/ayar.h"
#include "toolkit/spinedit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The settings window showing with "Özel" at 3650 days.
struct Program : BenchProgram
{
    Program()
    {
        ayarf->show();
        ayarf->ozel->setChecked(true);
        ayarf->se1->setValue(3650);
    }
};

void averageTiltOf3650Days(benchmark::State& state)
{
    Program program;
    for (auto _ : state) {
        ayarf->hesaplaClick(ayarf->hesapla);
        benchmark::DoNotOptimize(ayarf->sonuclbl->text());
    }
    state.counters["days"] = 3650;
}

} // namespace

BENCHMARK(averageTiltOf3650Days)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
