/*
 * Drives a ScaledClock from a time source that the test moves by hand, so results do not depend on
 * how fast the machine runs. The expected time is the start plus the elapsed source time
 * multiplied by the rate, cut down to whole milliseconds. Most tests build the source first, then
 * the clock, then advance the source and read the clock. The last one goes through
 * makeProgramClock() with real time and checks which kind of clock it picks.
 */
#include "toolkit/scaledclock.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace std::chrono_literals;

class TestScaledClock : public QObject
{
    Q_OBJECT

private slots:
    void scalesTheRealTimeSinceConstruction_data();
    void scalesTheRealTimeSinceConstruction();
    void repeatedCallsDoNotDrift();
    void rollsOverMidnightAndTheYear();
    void refusesBadSettings();
    void theProgramScalesOnlyWhenAsked();
};

namespace {

// A monotonic source that moves only when the test says so.
struct SteppedSource
{
    std::chrono::nanoseconds now;
    ScaledClock::MonotonicSource source()
    {
        // The function refers back to this object, so a step of now is seen by a clock already
        // built. The source must therefore outlive the clock and stay where it is, which is why it
        // is declared first.
        return [this] { return now; };
    }
};

const QDateTime kStart(QDate(2024, 6, 21), QTime(5, 30, 0));

} // namespace

void TestScaledClock::scalesTheRealTimeSinceConstruction_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("elapsedNs");
    QTest::addColumn<qint64>("expectedMs");

    QTest::newRow("rate 1, nothing elapsed") << 1.0 << qint64(0) << qint64(0);
    // Cut down, not rounded: 0.999999 ms still reads as 0.
    QTest::newRow("rate 1, just short of a millisecond") << 1.0 << qint64(999'999) << qint64(0);
    QTest::newRow("rate 1, one millisecond") << 1.0 << qint64(1'000'000) << qint64(1);
    QTest::newRow("rate 1, a day") << 1.0 << qint64(86'400'000'000'000) << qint64(86'400'000);
    QTest::newRow("rate 60, one second") << 60.0 << qint64(1'000'000'000) << qint64(60'000);
    QTest::newRow("rate 60, a sixtieth short of 1 ms")
        << 60.0 << qint64(16'666) << qint64(0); // 0.99996 ms
    // 16 667 ns x 60 = 1.00002 ms, the first whole nanosecond that reaches 1 ms.
    QTest::newRow("rate 60, 1 ms of program time") << 60.0 << qint64(16'667) << qint64(1);
    QTest::newRow("rate 60, a hundred days")
        << 60.0 << qint64(8'640'000'000'000'000) << qint64(518'400'000'000);
    // 0.3 as a double lies slightly below three tenths, so cutting the exact product would give 2
    // ms; the expected result is 3.
    QTest::newRow("rate 0.3, on a boundary") << 0.3 << qint64(10'000'000) << qint64(3);
    QTest::newRow("rate 1440, a day a minute")
        << 1440.0 << qint64(60'000'000'000) << qint64(86'400'000);
    // The result is a million years. In nanoseconds it would be about 3.15 x 10^22, far beyond 64
    // bits, though it fits easily in milliseconds.
    QTest::newRow("top rate, a year of real time")
        << 1e6 << qint64(31'536'000'000'000'000) << qint64(31'536'000'000'000'000);
}

void TestScaledClock::scalesTheRealTimeSinceConstruction()
{
    QFETCH(double, rate);
    QFETCH(qint64, elapsedNs);
    QFETCH(qint64, expectedMs);

    // The source's own zero is far from the clock's construction.
    SteppedSource stepped{5'000'000'000'123ns};
    const ScaledClock clock(kStart, rate, stepped.source());
    // No source time has passed since construction, so the reading must be the start itself,
    // whatever number the source began with.
    QCOMPARE(clock.now(), kStart);
    stepped.now += std::chrono::nanoseconds(elapsedNs);
    const QDateTime now = clock.now();
    QCOMPARE(kStart.msecsTo(now), expectedMs);
    QCOMPARE(now.timeSpec(), Qt::LocalTime);
}

void TestScaledClock::repeatedCallsDoNotDrift()
{
    // Steps that never fall on a millisecond: a clock that added up each
    // call's cut-down share would fall behind.
    SteppedSource stepped{0ns};
    const ScaledClock clock(kStart, 60.0, stepped.source());
    constexpr std::chrono::nanoseconds kStep{1'234'567};
    constexpr int kSteps = 10'000;
    // One step is 74.07402 ms of program time. Dropping the fraction at each call would lose
    // 0.07402 ms 10 000 times and end near 740 000, some 740 ms behind. The reading inside the
    // loop is needed, since it gives such a loss the chance to build up.
    for (int i = 0; i < kSteps; ++i) {
        stepped.now += kStep;
        QVERIFY(clock.now() >= kStart);
    }
    // 10 000 x 1.234567 ms x 60 = 740 740.2 ms
    QCOMPARE(kStart.msecsTo(clock.now()), qint64(740'740));
}

void TestScaledClock::rollsOverMidnightAndTheYear()
{
    SteppedSource stepped{0ns};
    const ScaledClock clock(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)), 60.0,
                            stepped.source());
    stepped.now += 499ms; // 29.94 s of program time
    QCOMPARE(clock.now(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 940)));
    // The 500th millisecond makes exactly 30 s of program time, so date and year change together
    // at midnight.
    stepped.now += 1ms;
    QCOMPARE(clock.today(), QDate(2025, 1, 1));
    QCOMPARE(clock.timeOfDay(), QTime(0, 0));
    stepped.now += 1s;
    QCOMPARE(clock.now(), QDateTime(QDate(2025, 1, 1), QTime(0, 1, 0)));
}

void TestScaledClock::refusesBadSettings()
{
    SteppedSource stepped{0ns};
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             ScaledClock(QDateTime(), 1.0, stepped.source()));
    // NaN needs its own row because it compares false with everything, so a plain check for rate
    // <= 0 would let it through.
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()})
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ScaledClock(kStart, rate, stepped.source()));
}

void TestScaledClock::theProgramScalesOnlyWhenAsked()
{
    QVERIFY(dynamic_cast<SystemClock*>(makeProgramClock(std::nullopt, 1.0).get()));

    // A start alone is enough to get a ScaledClock, even at rate 1.
    const auto started = makeProgramClock(kStart, 1.0);
    const auto* scaled = dynamic_cast<const ScaledClock*>(started.get());
    QVERIFY(scaled);
    // Real time is running here, so the check allows up to a minute since construction.
    QVERIFY(kStart.msecsTo(scaled->now()) < 60'000); // starts where asked, not at the present

    const QDateTime before = QDateTime::currentDateTime();
    const auto fast = makeProgramClock(std::nullopt, 60.0);
    scaled = dynamic_cast<const ScaledClock*>(fast.get());
    QVERIFY(scaled);
    QCOMPARE(scaled->rate(), 60.0);
    // With a rate but no start the clock begins at the present, so it cannot read earlier than the
    // moment noted before it was made.
    QVERIFY(scaled->now() >= before);
}

QTEST_MAIN(TestScaledClock)
#include "tst_scaledclock.moc"
