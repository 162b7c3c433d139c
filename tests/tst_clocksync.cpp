// The service's wait for a synchronised system clock: on a stepped monotonic
// clock, the start delayed by exactly the time the clock stays
// unsynchronised, with a line as it begins and one each minute; none for a
// trusted clock; and on real time, a wait that leaves the event loop running
// and stops polling once it is over.

#include "service/clocksync.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

QString waitingLine(int minutes)
{
    const QString line =
        QStringLiteral("zenitra-service: the system clock is not synchronised yet; waiting");
    return minutes == 0 ? line : line + QStringLiteral(" (%1 min)").arg(minutes);
}

QStringList waitingLines(int count)
{
    QStringList lines;
    for (int minutes = 0; minutes < count; ++minutes)
        lines.append(waitingLine(minutes));
    return lines;
}

} // namespace

class TestClockSync : public QObject
{
    Q_OBJECT

private slots:
    void wait_data();
    void wait();
    void pollsOnTheEventLoop();
};

void TestClockSync::wait_data()
{
    QTest::addColumn<int>("unsynchronisedFor"); // seconds; -1 for ever
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("startAt"); // seconds; -1 for no start within 10 min

    QTest::newRow("synchronised already") << 0 << false << QStringList() << 0;
    QTest::newRow("trusted, never synchronised") << -1 << true << QStringList() << 0;
    QTest::newRow("30 s") << 30 << false << waitingLines(1) << 30;
    QTest::newRow("3 min") << 180 << false << waitingLines(3) << 180;
    QTest::newRow("3 min 1 s") << 181 << false << waitingLines(4) << 181;
    QTest::newRow("never") << -1 << false << waitingLines(11) << -1;
}

// Polled each second of a stepped clock, as the timer would.
void TestClockSync::wait()
{
    QFETCH(int, unsynchronisedFor);
    QFETCH(bool, trusted);
    QFETCH(QStringList, lines);
    QFETCH(int, startAt);
    std::chrono::nanoseconds now = 1000s; // not from zero: the wait counts from its start
    const std::chrono::nanoseconds begin = now;
    QStringList told;
    ClockSync sync([&told](const QString& line) { told.append(line); },
                   [&] { return unsynchronisedFor >= 0 && now - begin >= 1s * unsynchronisedFor; },
                   [&now] { return now; });
    std::optional<std::chrono::nanoseconds> started;
    connect(&sync, &ClockSync::clockSynchronised, this, [&] {
        QVERIFY(!started);
        started = now - begin;
    });

    sync.start(trusted);
    while (sync.waiting() && now - begin < 10min) {
        now += 1s;
        sync.poll();
    }
    QCOMPARE(told, lines);
    if (startAt < 0) {
        QVERIFY(!started);
        QVERIFY(sync.waiting());
    } else {
        QCOMPARE(started, std::optional<std::chrono::nanoseconds>(1s * startAt));
        QVERIFY(!sync.waiting());
    }
}

// The wait returns at once and the timer polls behind it; once the clock
// is synchronised the start is told once and the polling stops.
void TestClockSync::pollsOnTheEventLoop()
{
    int asked = 0;
    QStringList told;
    ClockSync sync([&told](const QString& line) { told.append(line); },
                   [&asked] { return ++asked > 5; }, steadyMonotonicClock(), 10ms);
    QSignalSpy started(&sync, &ClockSync::clockSynchronised);

    sync.start(false);
    QVERIFY(sync.waiting());
    QCOMPARE(started.count(), 0);
    QVERIFY(started.wait(5000));
    QCOMPARE(asked, 6);
    QCOMPARE(told, waitingLines(1));
    QVERIFY(!sync.waiting());
    QTest::qWait(100);
    QCOMPARE(asked, 6);
    QCOMPARE(started.count(), 1);
}

QTEST_GUILESS_MAIN(TestClockSync)
#include "tst_clocksync.moc"
