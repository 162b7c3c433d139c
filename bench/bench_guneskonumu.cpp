// guneskonumu per call, against the same steps written the plain way (one
// library call per trigonometric use, guneskonumuReference). The average tilt
// calculator runs the calculation once per day over thousands of days, and
// automatic run once per tick.
//
// Before timing, both are run over the whole input table and must show the
// same texts for every field; the program stops with status 1 if they do not.

#include "solar/guneskonumu.h"
#include "solar/guneskonumureference.h"
#include "solar/resulttexts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

struct Place
{
    long double latitude;
    long double longitude;
    int zone;
    int daylightSaving;
};

// Places north and south, east and west, inside and beyond the polar circles.
constexpr Place kPlaces[] = {
    {39.92L, 32.85L, 2, 1},    {41.01L, 28.97L, 2, 0},    {-33.87L, 151.21L, 10, 1},
    {-33.45L, -70.65L, -4, 0}, {64.15L, -21.94L, 0, 0},   {69.65L, 18.96L, 1, 1},
    {78.22L, 15.65L, 1, 0},    {-77.85L, 166.67L, 11, 0}, {1.29L, 103.85L, 8, 0},
    {40.71L, -74.01L, -5, 1},  {10.0L, 30.0L, 2, 0},      {-0.5L, -78.5L, -5, 0},
};
constexpr int kPlaceCount = sizeof kPlaces / sizeof kPlaces[0];

// A table with a power-of-two size, so the loop can step through it with a mask.
constexpr std::size_t kTableSize = 4096;

std::vector<gunesgirdisi> inputTable()
{
    std::vector<gunesgirdisi> table;
    table.reserve(kTableSize);
    const QDate start(2007, 1, 1);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        const Place& place = kPlaces[i % kPlaceCount];
        gunesgirdisi g;
        g.tarih = start.addDays(static_cast<qint64>(i * 37 % 731)); // two years, a leap day
        g.saat = static_cast<long double>(i * 53 % (24 * 3600)) / 3600;
        g.saatdilimi = place.zone;
        g.gunisigi = place.daylightSaving;
        g.enlem = place.latitude;
        g.boylam = place.longitude;
        table.push_back(g);
    }
    return table;
}

QStringList shown(const gunessonucu& sonuc)
{
    QStringList texts;
    for (const NamedText& field : namedResultTexts(sonuc, QLocale::c()))
        texts << field.text;
    return texts;
}

bool bothShowTheSame(const std::vector<gunesgirdisi>& table)
{
    for (const gunesgirdisi& g : table) {
        const QStringList fast = shown(guneskonumu(g));
        const QStringList plain = shown(guneskonumuReference(g));
        if (fast != plain) {
            std::fprintf(stderr,
                         "guneskonumu and the plain formulas differ on %s at %.6Lf h:\n%s\n%s\n",
                         qPrintable(g.tarih.toString(Qt::ISODate)), g.saat,
                         qPrintable(fast.join(u' ')), qPrintable(plain.join(u' ')));
            return false;
        }
    }
    return true;
}

template <gunessonucu (*calculate)(const gunesgirdisi&)>
void runOverTheTable(benchmark::State& state)
{
    const std::vector<gunesgirdisi> table = inputTable();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculate(table[i]));
        i = (i + 1) & (kTableSize - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_guneskonumu(benchmark::State& state)
{
    runOverTheTable<guneskonumu>(state);
}

void BM_plainFormulas(benchmark::State& state)
{
    runOverTheTable<guneskonumuReference>(state);
}

BENCHMARK(BM_guneskonumu);
BENCHMARK(BM_plainFormulas);

} // namespace

int main(int argc, char** argv)
{
    if (!bothShowTheSame(inputTable()))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
