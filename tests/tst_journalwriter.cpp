// The journal's writer without a window: the rows of many threads in their
// order, posts that never wait for a sync, a day's rows synced in batches
// within ten seconds of their post on a monotonic clock the test steps, urgent
// rows synced at once, and a failing write told once.

#include "journal/journalfile.h"
#include "journal/journalreader.h"
#include "journal/journalwriter.h"
#include "support/journalrows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using TimePoint = JournalWriter::TimePoint;

std::unique_ptr<JournalFile> journalIn(const QString& folder)
{
    return std::make_unique<JournalFile>(
        folder, [] { return summerDay(); }, std::nullopt);
}

// The motor angles of a day file's rows, in the file's order.
QList<double> anglesIn(const QString& path)
{
    QList<double> angles;
    for (const JournalRow& row : readJournalDay(path).rows)
        angles.append(row.motorAngle.value_or(-1.0));
    return angles;
}

// The lines of a file, the header's included.
qsizetype linesIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

// A monotonic clock that stands still until the test steps it.
class SteppedClock
{
public:
    TimePoint now() const { return TimePoint(std::chrono::nanoseconds(at_.load())); }
    void set(std::chrono::nanoseconds at) { at_.store(at.count()); }
    std::function<TimePoint()> seam() const
    {
        return [this] { return now(); };
    }

private:
    std::atomic<std::int64_t> at_{0};
};

// Every sync the writer asks for: when, and how many rows the day file held by then.
class SyncLog
{
public:
    struct Sync
    {
        TimePoint at;
        qsizetype rows;
    };

    SyncLog(const SteppedClock& clock, QString path) : clock_(clock), path_(std::move(path)) {}

    std::function<bool(JournalFile&)> seam()
    {
        return [this](JournalFile& file) {
            const std::lock_guard lock(mutex_);
            syncs_.push_back({clock_.now(), linesIn(path_) - 1});
            return file.sync();
        };
    }

    std::vector<Sync> syncs()
    {
        const std::lock_guard lock(mutex_);
        return syncs_;
    }

private:
    const SteppedClock& clock_;
    QString path_;
    std::mutex mutex_;
    std::vector<Sync> syncs_;
};

// A scratch journal folder, a stepped clock, and the log of the syncs of the
// summer day's file.
struct SyncFixture
{
    QTemporaryDir scratch;
    QString path = journalDayPath(scratch.path(), summerDay());
    SteppedClock clock;
    SyncLog log{clock, path};

    // A writer that syncs through the log, on the stepped clock or in real time.
    std::unique_ptr<JournalWriter> writer(bool stepped)
    {
        JournalWriter::Seams seams;
        if (stepped)
            seams.clock = clock.seam();
        seams.sync = log.seam();
        return std::make_unique<JournalWriter>(journalIn(scratch.path()), seams);
    }
};

// What the writer told of failing writes.
class FailureLog
{
public:
    JournalWriter::FailureWatch watch()
    {
        return [this](const QString& failure) {
            const std::lock_guard lock(mutex_);
            told_.append(failure);
        };
    }
    QStringList told()
    {
        const std::lock_guard lock(mutex_);
        return told_;
    }

private:
    std::mutex mutex_;
    QStringList told_;
};

} // namespace

class TestJournalWriter : public QObject
{
    Q_OBJECT

private slots:
    void rowsKeepTheOrderOfTheirPostsAcrossThreads();
    void aHeldSyncHoldsNoPost();
    void aDaySyncsInBatchesWithinTheDelay_data();
    void aDaySyncsInBatchesWithinTheDelay();
    void urgentRowsAndTheNextDaySyncAtOnce();
    void everythingPostedIsOnTheDiskAfterFinish();
    void aFailingWriteIsToldOnceAndItsEndToo();
};

// Four threads post in turn, one row each: the file holds them in the order
// of the posts, whichever thread made them.
void TestJournalWriter::rowsKeepTheOrderOfTheirPostsAcrossThreads()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    constexpr int kThreads = 4;
    constexpr int kRows = 400;
    {
        JournalWriter writer(journalIn(scratch.path()));
        std::mutex turnMutex;
        std::condition_variable turnChanged;
        int turn = 0;
        std::vector<std::thread> posters;
        for (int poster = 0; poster < kThreads; ++poster) {
            posters.emplace_back([&, poster] {
                for (int n = poster; n < kRows; n += kThreads) {
                    std::unique_lock lock(turnMutex);
                    turnChanged.wait(lock, [&] { return turn == n; });
                    writer.post(rowAt(QTime(12, 0).addMSecs(n), n));
                    ++turn;
                    turnChanged.notify_all();
                }
            });
        }
        for (std::thread& poster : posters)
            poster.join();
    }
    QList<double> expected;
    for (int n = 0; n < kRows; ++n)
        expected.append(n);
    QCOMPARE(anglesIn(journalDayPath(scratch.path(), summerDay())), expected);
}

// The sync is held until the test lets it go, three seconds at most: a
// thread posts a hundred rows meanwhile, and every post returns while the
// sync is still held.
void TestJournalWriter::aHeldSyncHoldsNoPost()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    std::promise<void> entered;
    std::future<void> enteredSeen = entered.get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    std::atomic<int> syncs{0};
    JournalWriter::Seams seams;
    seams.sync = [&](JournalFile& file) {
        if (syncs++ == 0) {
            held = true;
            entered.set_value();
            released.wait_for(3s);
            held = false;
        }
        return file.sync();
    };
    {
        JournalWriter writer(journalIn(scratch.path()), seams);
        writer.post(rowAt(QTime(12, 0), 0.0), JournalWriter::Urgency::Urgent);
        enteredSeen.wait();

        std::thread poster([&] {
            for (int n = 1; n <= 100; ++n)
                writer.post(rowAt(QTime(12, 1).addSecs(n), n),
                            n % 10 ? JournalWriter::Urgency::Batched
                                   : JournalWriter::Urgency::Urgent);
        });
        poster.join();
        QVERIFY2(held, "the posts returned only once the sync had let go");
        release.set_value();
    }
    QCOMPARE(anglesIn(journalDayPath(scratch.path(), summerDay())).size(), 101);
}

// A day of rows at the rate the journal writes them during automatic run: a
// sample a minute of program clock and a move every four minutes, its end
// two seconds after its start, from 06:00 to 20:00 on a program clock that
// runs `rate` times faster than real time. The monotonic clock steps to
// every post and to ten seconds after each, where a sync may fall due; the
// writer is let catch up at every step. Every row is synced
// within ten seconds of its post, by far fewer syncs than rows: a sync a row
// would be as many.
void TestJournalWriter::aDaySyncsInBatchesWithinTheDelay_data()
{
    QTest::addColumn<double>("rate");
    QTest::newRow("a simulated day, 1200 times faster") << 1200.0;
    QTest::newRow("a minute a second") << 60.0;
}

void TestJournalWriter::aDaySyncsInBatchesWithinTheDelay()
{
    QFETCH(double, rate);
    SyncFixture f;
    QVERIFY(f.scratch.isValid());

    // The rows each step posts, after the writer has caught up with it.
    std::map<std::chrono::nanoseconds, std::vector<JournalRow>> steps;
    const QTime start(6, 0);
    const auto post = [&](QTime programTime, JournalRow row, std::chrono::nanoseconds after = {}) {
        const double seconds = start.secsTo(programTime) / rate;
        const auto at = std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)) + after;
        steps[at].push_back(std::move(row));
        steps[at + JournalWriter::kSyncDelay];
    };
    for (int minute = 0; minute < 14 * 60; ++minute) {
        const QTime time = start.addSecs(minute * 60);
        post(time, rowAt(time, minute));
        if (minute % 4 == 1) {
            post(time, rowAt(time, minute, JournalEvent::MoveStart), 1s);
            post(time, rowAt(time, minute, JournalEvent::MoveEnd), 3s);
        }
    }
    std::vector<std::chrono::nanoseconds> day; // when each row was posted, in their order
    {
        const std::unique_ptr<JournalWriter> writer = f.writer(true);
        for (const auto& [at, rows] : steps) {
            f.clock.set(at);
            writer->waitIdle();
            for (const JournalRow& row : rows) {
                writer->post(row);
                day.push_back(at);
            }
        }
        writer->waitIdle();
        QCOMPARE(linesIn(f.path) - 1, qsizetype(day.size()));
    }

    const std::vector<SyncLog::Sync> syncs = f.log.syncs();
    QVERIFY(!syncs.empty());
    // The first sync that found each row in the file came within the delay of its post.
    std::size_t sync = 0;
    for (std::size_t n = 0; n < day.size(); ++n) {
        while (sync < syncs.size() && syncs[sync].rows <= qsizetype(n))
            ++sync;
        QVERIFY2(sync < syncs.size(), qPrintable(QStringLiteral("row %1 never synced").arg(n)));
        const auto waited = syncs[sync].at - TimePoint(day[n]);
        QVERIFY2(
            waited <= JournalWriter::kSyncDelay,
            qPrintable(
                QStringLiteral("row %1 synced after %2 ms")
                    .arg(n)
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())));
    }
    // A sync every ten seconds of the day's real span, and the one at the finish.
    const auto span = day.back() - day.front();
    const auto most = std::size_t(span / JournalWriter::kSyncDelay) + 2;
    QVERIFY2(syncs.size() <= most, qPrintable(QStringLiteral("%1 syncs for %2 rows, %3 at most")
                                                  .arg(syncs.size())
                                                  .arg(day.size())
                                                  .arg(most)));
}

// A batched row waits for its ten seconds, an urgent one takes the rows
// before it to the disk at once, and so does the next day's first row, since
// the writer closes this day's file for it.
void TestJournalWriter::urgentRowsAndTheNextDaySyncAtOnce()
{
    SyncFixture f;
    QVERIFY(f.scratch.isValid());
    const std::unique_ptr<JournalWriter> stepped = f.writer(true);
    JournalWriter& writer = *stepped;
    SteppedClock& clock = f.clock;
    SyncLog& log = f.log;
    const auto syncedAt = [&] {
        std::vector<std::chrono::milliseconds> at;
        for (const SyncLog::Sync& sync : log.syncs())
            at.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(sync.at.time_since_epoch()));
        return at;
    };
    using Ms = std::vector<std::chrono::milliseconds>;

    writer.post(rowAt(QTime(12, 0), 1.0));
    clock.set(9999ms);
    writer.waitIdle();
    QCOMPARE(syncedAt(), Ms{});
    writer.post(rowAt(QTime(12, 1), 2.0, JournalEvent::DriveGuard), JournalWriter::Urgency::Urgent);
    writer.waitIdle();
    QCOMPARE(syncedAt(), Ms{9999ms});
    QCOMPARE(log.syncs().back().rows, 2);

    // Ten seconds from the oldest row not yet synced, not from the last sync.
    clock.set(12000ms);
    writer.post(rowAt(QTime(12, 2), 3.0));
    clock.set(21999ms);
    writer.waitIdle();
    QCOMPARE(syncedAt(), Ms{9999ms});
    clock.set(22000ms);
    writer.waitIdle();
    QCOMPARE(syncedAt(), (Ms{9999ms, 22000ms}));

    clock.set(23000ms);
    writer.post(rowAt(QTime(23, 59, 59), 4.0));
    writer.post(rowAt(QDateTime(summerDay().addDays(1), QTime(0, 0, 1), Qt::LocalTime), 5.0));
    writer.waitIdle();
    QCOMPARE(syncedAt(), (Ms{9999ms, 22000ms, 23000ms}));
    QCOMPARE(log.syncs().back().rows, 4);
}

// finish() writes and syncs what was posted just before it; a row posted
// after it is dropped.
void TestJournalWriter::everythingPostedIsOnTheDiskAfterFinish()
{
    SyncFixture f;
    QVERIFY(f.scratch.isValid());
    const std::unique_ptr<JournalWriter> inRealTime = f.writer(false);
    JournalWriter& writer = *inRealTime;
    const QString& path = f.path;
    SyncLog& log = f.log;
    QList<double> expected;
    for (int n = 0; n < 1000; ++n) {
        writer.post(rowAt(QTime(12, 0).addMSecs(n), n));
        expected.append(n);
    }
    writer.finish();
    QCOMPARE(anglesIn(path), expected);
    QVERIFY(!log.syncs().empty());
    QCOMPARE(log.syncs().back().rows, 1000);

    writer.post(rowAt(QTime(13, 0), 1000.0));
    writer.waitIdle();
    writer.finish();
    QCOMPARE(anglesIn(path), expected);
}

// A folder where the day file would be: every row fails, the first tells
// why, and the first row written after the folder has gone tells the end.
void TestJournalWriter::aFailingWriteIsToldOnceAndItsEndToo()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString path = journalDayPath(scratch.path(), summerDay());
    FailureLog failures;
    JournalWriter writer(journalIn(scratch.path()));
    writer.setFailureWatch(failures.watch());
    QVERIFY(QDir().mkdir(path));
    for (int n = 0; n < 3; ++n)
        writer.post(rowAt(QTime(12, n), n), JournalWriter::Urgency::Urgent);
    writer.waitIdle();
    const QStringList told = failures.told();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].startsWith(QStringLiteral("Günlük dosyası yazılamıyor: %1: ").arg(path)),
             qPrintable(told[0]));

    QVERIFY(QDir().rmdir(path));
    writer.post(rowAt(QTime(12, 5), 5.0));
    writer.post(rowAt(QTime(12, 6), 6.0));
    writer.waitIdle();
    QCOMPARE(failures.told(), (QStringList{told[0], QString()}));
    writer.finish();
    QCOMPARE(anglesIn(path), (QList<double>{5.0, 6.0}));
}

QTEST_GUILESS_MAIN(TestJournalWriter)
#include "tst_journalwriter.moc"
