// The windows' stall watch on a stepped clock, its texts, and the two threads
// it sits between: one beating, one polling.

#include "toolkit/stallwatch.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// What a test does next, at a moment in milliseconds of the stepped clock.
struct Step
{
    enum Kind
    {
        Beat,
        Poll,
    };
    Kind kind = Poll;
    int atMs = 0;
    QString told; // what the poll tells, as told(): empty for nothing
};

Step beatAt(int ms)
{
    return {Step::Beat, ms, {}};
}
Step pollAt(int ms, const QString& told = {})
{
    return {Step::Poll, ms, told};
}

// "stalled 10", "answered 12"
QString told(const std::optional<WindowsStallChange>& change)
{
    if (!change)
        return {};
    if (const auto* stalled = std::get_if<WindowsStalled>(&*change))
        return u"stalled %1"_qs.arg(qint64(stalled->silent.count()));
    return u"answered %1"_qs.arg(qint64(std::get<WindowsAnswered>(*change).silent.count()));
}

// The clock's zero lies far from the watch's start, as the steady clock's does.
constexpr std::chrono::nanoseconds kStart = 5'000'000'000'123ns;

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestStallWatch : public QObject
{
    Q_OBJECT

private slots:
    void tellsEachChangeOnce_data();
    void tellsEachChangeOnce();
    void texts_data();
    void texts();
    void beatsAndPollsOnTwoThreads();
};

void TestStallWatch::tellsEachChangeOnce_data()
{
    QTest::addColumn<int>("thresholdMs");   // 0 for the watch's own
    QTest::addColumn<QList<Step>>("steps"); // the watch is made at 0

    QList<Step> steady;
    for (int s = 1; s <= 30; ++s)
        steady << beatAt(s * 1000) << pollAt(s * 1000 + 500);
    QTest::newRow("a beat a second") << 0 << steady;
    QTest::newRow("just short of the threshold")
        << 0 << QList<Step>{beatAt(1000), pollAt(10999), beatAt(11000), pollAt(20999)};
    QTest::newRow("told once at the threshold")
        << 0
        << QList<Step>{beatAt(1000), pollAt(10000), pollAt(11000, u"stalled 10"_qs), pollAt(12000),
                       pollAt(60000)};
    QTest::newRow("told with the silence its poll saw")
        << 0
        << QList<Step>{beatAt(1000), pollAt(10500), pollAt(11500, u"stalled 10"_qs), pollAt(12500)};
    QTest::newRow("no beat since the watch was made")
        << 0 << QList<Step>{pollAt(9999), pollAt(10000, u"stalled 10"_qs), pollAt(20000)};
    QTest::newRow("the answer told once, with the whole silence")
        << 0
        << QList<Step>{beatAt(1000),
                       pollAt(11000, u"stalled 10"_qs),
                       pollAt(12000),
                       beatAt(13900),
                       pollAt(14000, u"answered 12"_qs),
                       pollAt(14500),
                       beatAt(14900),
                       pollAt(15000),
                       pollAt(24899)};
    const QList<Step> twice{beatAt(1000),
                            pollAt(11000, u"stalled 10"_qs),
                            beatAt(13000),
                            pollAt(13500, u"answered 12"_qs),
                            beatAt(14000),
                            pollAt(20000),
                            pollAt(24000, u"stalled 10"_qs),
                            pollAt(40000),
                            beatAt(45000),
                            pollAt(45000, u"answered 31"_qs),
                            pollAt(54999),
                            pollAt(55000, u"stalled 10"_qs)};
    QTest::newRow("a later stall told again") << 0 << twice;
    QTest::newRow("a silence no poll saw is not answered")
        << 0 << QList<Step>{beatAt(1000), pollAt(10000), beatAt(11500), pollAt(12000)};
    QTest::newRow("a beat after the poll's moment was read")
        << 0 << QList<Step>{beatAt(30000), pollAt(29000), pollAt(39999)};
    QTest::newRow("a threshold of its own")
        << 3000
        << QList<Step>{beatAt(1000), pollAt(3999), pollAt(4000, u"stalled 3"_qs), beatAt(4200),
                       pollAt(4300, u"answered 3"_qs)};
}

void TestStallWatch::tellsEachChangeOnce()
{
    QFETCH(int, thresholdMs);
    QFETCH(QList<Step>, steps);

    std::chrono::nanoseconds now = kStart;
    const MonotonicClock clock = [&now] { return now; };
    std::optional<StallWatch> made;
    if (thresholdMs == 0)
        made.emplace(clock);
    else
        made.emplace(clock, std::chrono::milliseconds(thresholdMs));
    StallWatch& watch = *made;
    for (const Step& step : steps) {
        const auto at = kStart + std::chrono::milliseconds(step.atMs);
        if (step.kind == Step::Beat) {
            now = at;
            watch.beat();
        } else {
            QCOMPARE(told(watch.poll(at)), step.told);
        }
    }
}

void TestStallWatch::texts_data()
{
    QTest::addColumn<WindowsStallChange>("change");
    QTest::addColumn<QString>("text");

    QTest::newRow("stalled")
        << WindowsStallChange(WindowsStalled{10s})
        << u"Pencereler 10 sn yanıtsız: izleme sürüyor; motoru durdurmak için SIGTERM ya da "
           u"Ctrl+C."_qs;
    QTest::newRow("answered") << WindowsStallChange(WindowsAnswered{12s})
                              << u"Pencereler yeniden yanıt veriyor (12 sn yanıtsız kaldı)."_qs;
    QTest::newRow("answered after an hour")
        << WindowsStallChange(WindowsAnswered{3600s})
        << u"Pencereler yeniden yanıt veriyor (3600 sn yanıtsız kaldı)."_qs;
}

void TestStallWatch::texts()
{
    QFETCH(WindowsStallChange, change);
    QFETCH(QString, text);

    QCOMPARE(windowsStallText(change), text);
}

// The windows' thread beats a while, falls silent until the engine's thread
// has told the stall, then beats again, three times over; the engine's thread
// polls all along. The clock moves only with the beating thread: a second a
// beat, fifteen for a silence, so what is told is known to the second.
void TestStallWatch::beatsAndPollsOnTwoThreads()
{
    constexpr int kRounds = 3;
    constexpr int kBeats = 200;
    std::atomic<std::int64_t> clock{kStart.count()};
    StallWatch watch([&clock] { return std::chrono::nanoseconds(clock.load()); });

    std::atomic<int> toldCount{0};
    std::atomic<bool> done{false};
    QStringList changes; // the polling thread's until it is joined

    const auto awaitTold = [&](int count) {
        while (toldCount.load() < count)
            std::this_thread::yield();
    };
    std::thread windows([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kBeats; ++i) {
                clock.fetch_add(std::chrono::nanoseconds(1s).count());
                watch.beat();
            }
            clock.fetch_add(std::chrono::nanoseconds(15s).count());
            awaitTold(2 * round + 1);
            clock.fetch_add(std::chrono::nanoseconds(1s).count());
            watch.beat();
            awaitTold(2 * round + 2);
        }
        done.store(true);
    });
    std::thread engine([&] {
        while (!done.load()) {
            if (const auto change = watch.poll()) {
                changes << told(change);
                toldCount.fetch_add(1);
            }
            std::this_thread::yield();
        }
        changes << told(watch.poll());
    });
    windows.join();
    engine.join();

    QStringList expected;
    for (int round = 0; round < kRounds; ++round)
        expected << u"stalled 15"_qs << u"answered 16"_qs;
    expected << QString(); // and nothing after the last answer
    QCOMPARE(changes, expected);
}

QTEST_GUILESS_MAIN(TestStallWatch)
#include "tst_stallwatch.moc"
