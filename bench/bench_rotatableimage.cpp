#include "toolkit/rotatableimage.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

// What one paint at a new angle costs for the largest and the busiest picture:
// the graph window's sun (800 x 785) and the motor globe, which turns by 10
// degrees on every monitor tick while the motor runs.
namespace {

void turn(benchmark::State& state, const char* path, QSize size, QPoint axis)
{
    const QImage picture(QString::fromLatin1(path));
    const QImage canvas = pictureCanvas(picture, size, Qt::white);
    int angle = 0;
    for (auto _ : state) {
        angle = (angle + 10) % 360 + 1; // never a quarter turn or 0
        benchmark::DoNotOptimize(turnCanvas(canvas, axis, Qt::white, angle));
    }
}

void gunesresim(benchmark::State& state)
{
    turn(state, ":/pictures/gunesresim.bmp", {800, 785}, {400, 392});
}

void motorresim(benchmark::State& state)
{
    turn(state, ":/pictures/motorresim.bmp", {65, 97}, {32, 48});
}

} // namespace

BENCHMARK(gunesresim)->Unit(benchmark::kMillisecond);
BENCHMARK(motorresim)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
