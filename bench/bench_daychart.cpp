#include "bench/benchprogram.h"
#include "journal/journalreader.h"
#include "port/memoryport.h"
#include "tests/support/journalday.h"
#include "views/daychart.h"

#include <QApplication>
#include <QChartView>
#include <QEvent>
#include <QLineSeries>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

// What the day chart costs on a full day: a sample row every minute of the
// day (1440, as automatic run writes them when it runs through the night)
// and the day's events, read from its file, drawn and shown until the chart
// is on the screen. The aim for opening the window is 200 ms.
namespace {

const QDate kDay(2007, 6, 21);

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A folder holding the day's file, and what the window needs around it.
struct Day
{
    Day() : clock(QDateTime(kDay, QTime(23, 30))), services{dialogs, clock, port}
    {
        rows = simulatedJournalDay(kDay, ankara(), true);
        const QByteArray before =
            journalBytes(simulatedJournalDay(kDay.addDays(-1), ankara(), true));
        if (!folder.isValid() || !writeFileBytes(path(), journalBytes(rows)) ||
            !writeFileBytes(journalDayPath(folder.path(), kDay.addDays(-1)), before))
            std::abort();
    }

    QString path() const { return journalDayPath(folder.path(), kDay); }

    DayChart::Source source() const
    {
        DayChart::Source source;
        source.journalFolder = folder.path();
        source.mainInputs = [] {
            return DayChart::MainInputs{QStringLiteral("ANKARA"),
                                        {kDay, QStringLiteral("+02"), QStringLiteral("32.86"),
                                         QStringLiteral("39.93"), QStringLiteral("1"),
                                         QTime(12, 0)}};
        };
        source.motorAngle = [] { return 24.0L; };
        return source;
    }

    QTemporaryDir folder;
    QList<JournalRow> rows;
    NoDialogs dialogs;
    StandingClock clock;
    MemoryPort port;
    Services services;
};

Day& day()
{
    static Day made;
    return made;
}

// Reading the file alone.
void readDay(benchmark::State& state)
{
    qsizetype rows = 0;
    for (auto _ : state) {
        const JournalDay read = readJournalDay(day().path());
        rows = read.rows.size();
        benchmark::DoNotOptimize(read.rows.data());
    }
    state.counters["rows"] = double(rows);
}

// The window made, its day read and drawn, shown until the chart is painted.
void openWindow(benchmark::State& state)
{
    for (auto _ : state) {
        auto chart = std::make_unique<DayChart>(day().services, day().source());
        PaintCounter counter(chart->chartView->viewport());
        chart->open();
        while (counter.paints == 0)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (chart->panelSeries->count() != day().rows.size())
            state.SkipWithError("the panel is not every row");
        state.PauseTiming();
        chart.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The day before shown in an open window, then the day again: each read,
// drawn and painted.
void showAnotherDay(benchmark::State& state)
{
    DayChart chart(day().services, day().source());
    chart.open();
    QApplication::processEvents();
    bool back = false;
    for (auto _ : state) {
        chart.showDay(back ? kDay : kDay.addDays(-1));
        chart.chartView->viewport()->repaint();
        back = !back;
    }
}

} // namespace

BENCHMARK(readDay)->Unit(benchmark::kMillisecond);
BENCHMARK(openWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(showAnotherDay)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
