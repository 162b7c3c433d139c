#pragma once

#include "journal/journalrow.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class JournalFile;

// The journal's writer: a thread of its own that owns the day files and does
// every write and sync, so that the threads that post rows (the engine's, the
// windows') never wait on the disk. Rows are written in the order they were
// posted and reach the disk within kSyncDelay of their post: a written row
// waits for the next batched fdatasync of its day file, or has one at once
// when it is urgent.
class JournalWriter
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    enum class Urgency
    {
        Batched, // synced with the rows around it, within kSyncDelay
        Urgent,  // synced at once, with every row before it: an event that stops a run
    };

    // Real time, also when the program's clock is simulated.
    static constexpr std::chrono::seconds kSyncDelay{10};

    // Told on the writer's thread: the reason (JournalFile::lastError()) when
    // a spell of failing writes or syncs begins, an empty text when a row is
    // written again after one.
    using FailureWatch = std::function<void(const QString& failure)>;

    struct Seams
    {
        // The monotonic clock the delay is counted on; none: the system's
        // steady clock. On a clock of its own the writer waits on no real
        // time: it looks at the clock when a post, waitIdle() or finish()
        // wakes it, so a test that steps the clock calls waitIdle() after
        // each step.
        std::function<TimePoint()> clock;
        // The day file's sync; none: JournalFile::sync().
        std::function<bool(JournalFile&)> sync;
    };

    // Told on the writer's thread of each posted row once it is written (or
    // its write has failed), in their order: the service's copy of the
    // journal on stderr, which can block without holding a poster.
    using Echo = std::function<void(const JournalRow& row)>;

    explicit JournalWriter(std::unique_ptr<JournalFile> file, Seams seams = {}, Echo echo = {});
    // finish()
    ~JournalWriter();

    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // From any thread: queues the row and wakes the writer; waits on no file
    // work, only for the queue's lock. When the row begins its day's file,
    // `fileLead` goes before it (the place in use, which every file starts
    // with). Rows posted after finish() are dropped.
    void post(JournalRow row, Urgency urgency = Urgency::Batched,
              std::optional<JournalRow> fileLead = std::nullopt);

    // From any thread; none stops the telling. A watch being told holds
    // this call until it returns, so that after it the old watch is never
    // called again.
    void setFailureWatch(FailureWatch watch);

    // Waits until every row posted so far is written and every sync due by
    // now is done: after an urgent row, until it is on the disk. exit() ends
    // the process without the destructor, and a test that steps the clock
    // lets the writer catch up with it.
    void waitIdle();

    // Writes and syncs everything posted, then ends the thread. Once only
    // counts; from any thread but the writer's.
    void finish();

private:
    struct Posted
    {
        JournalRow row;
        Urgency urgency;
        std::optional<JournalRow> fileLead;
        TimePoint postedAt;
    };

    void run();
    void writeOut(Posted& posted);
    void append(const JournalRow& row);
    void sync();
    void tell(const QString& failure);
    TimePoint now() const;

    std::unique_ptr<JournalFile> file_;
    Seams seams_;
    const Echo echo_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Posted> queue_;
    bool finishing_ = false;
    bool ended_ = false;
    std::uint64_t idleAsked_ = 0;
    std::uint64_t idleSeen_ = 0;

    std::mutex watchMutex_;
    FailureWatch watch_;

    // The writer's thread's own.
    bool unsynced_ = false;
    bool urgent_ = false;
    TimePoint oldestUnsynced_;
    QDate unsyncedDay_;
    bool failing_ = false;

    std::thread thread_;
};
