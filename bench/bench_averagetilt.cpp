// The average tilt of the largest custom count, 3650 days, through the real
// command: the settings window's "Hesapla" with "Özel" checked, each day a
// full run of the main window's calculation. The whole loop runs inside one
// click, so this is how long the window answers no input.

#include "app/Unit1.h"
#include "app/startup.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "settings/ayar.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/spinedit.h"
#include "toolkit/windowtimer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Boxes would stall a measurement; none is expected at Ankara.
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

class StandingClock : public Clock
{
public:
    explicit StandingClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }

private:
    QDateTime at_;
};

// Ankara typed into the main window, the settings window showing with
// "Özel" at 3650 days.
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
        ayarf->show();
        ayarf->ozel->setChecked(true);
        ayarf->se1->setValue(3650);
    }

    NoDialogs dialogs;
    StandingClock clock;
    SimulatedTracker tracker;
    Services services;
    ProgramWindows windows;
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
