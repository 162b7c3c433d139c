/*
 * Runs one thread that takes posted rows off a queue, appends them to their day files and syncs
 * those files in batches. The thread swaps the whole queue out and does its file work with the
 * lock released, so a slow disk does not hold up a poster. The sync state belongs to that thread
 * alone; the queue, the finishing flag and the idle counters are shared under mutex_.
 */
#include "journal/journalwriter.h"

#include "journal/journalfile.h"
#include "toolkit/signalstack.h"

#include <utility>

JournalWriter::JournalWriter(std::unique_ptr<JournalFile> file, Seams seams, Echo echo)
    : file_(std::move(file)), seams_(std::move(seams)), echo_(std::move(echo))
{
    if (!seams_.sync)
        seams_.sync = [](JournalFile& journal) { return journal.sync(); };
    // Started last, because run() uses the members and the default sync set above.
    thread_ = std::thread([this] { run(); });
}

JournalWriter::~JournalWriter()
{
    finish();
}

JournalWriter::TimePoint JournalWriter::now() const
{
    return seams_.clock ? seams_.clock() : std::chrono::steady_clock::now();
}

void JournalWriter::post(JournalRow row, Urgency urgency, std::optional<JournalRow> fileLead)
{
    {
        const std::lock_guard lock(mutex_);
        if (finishing_)
            return;
        queue_.push_back({std::move(row), urgency, std::move(fileLead), now()});
    }
    wake_.notify_one();
}

void JournalWriter::setFailureWatch(FailureWatch watch)
{
    const std::lock_guard lock(watchMutex_);
    watch_ = std::move(watch);
}

void JournalWriter::waitIdle()
{
    std::unique_lock lock(mutex_);
    // The ticket makes the wait end only at an idle moment that comes after this call, not at an
    // earlier one.
    const std::uint64_t ticket = ++idleAsked_;
    // A stepped clock may have passed a row's sync since the writer last looked.
    wake_.notify_one();
    idle_.wait(lock, [&] { return idleSeen_ >= ticket || ended_; });
}

void JournalWriter::finish()
{
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void JournalWriter::run()
{
    const ThreadSignalStack signalStack;
    std::unique_lock lock(mutex_);
    while (true) {
        if (!queue_.empty()) {
            std::deque<Posted> batch;
            batch.swap(queue_);
            lock.unlock();
            for (Posted& posted : batch)
                writeOut(posted);
            lock.lock();
            continue;
        }
        // Counted from the oldest unsynced row: rows posted at 0 and 7 seconds are both synced at
        // 10.
        const TimePoint due = oldestUnsynced_ + kSyncDelay;
        if (unsynced_ && (urgent_ || finishing_ || now() >= due)) {
            lock.unlock();
            sync();
            lock.lock();
            continue;
        }
        if (finishing_)
            break;
        // Nothing to do before `due` or the next post: whoever waits for that may go on.
        idleSeen_ = idleAsked_;
        idle_.notify_all();
        if (unsynced_ && !seams_.clock)
            wake_.wait_until(lock, due);
        else
            wake_.wait(lock);
    }
    ended_ = true;
    idle_.notify_all();
}

void JournalWriter::writeOut(Posted& posted)
{
    const QDate day = posted.row.programClock.date();
    // The next day's row closes this day's file: what it has goes to the disk first.
    if (unsynced_ && day != unsyncedDay_)
        sync();
    // Asked before the row is appended, since afterwards the file is no longer empty.
    if (posted.fileLead && file_->beginsFile(day))
        append(*posted.fileLead);
    append(posted.row);
    if (echo_)
        echo_(posted.row);
    if (!unsynced_) {
        unsynced_ = true;
        oldestUnsynced_ = posted.postedAt;
        unsyncedDay_ = day;
    }
    if (posted.urgency == Urgency::Urgent)
        urgent_ = true;
}

void JournalWriter::append(const JournalRow& row)
{
    if (file_->append(row)) {
        if (std::exchange(failing_, false))
            tell({});
        return;
    }
    failing_ = true;
    if (file_->failureIsNew())
        tell(file_->lastError());
}

void JournalWriter::sync()
{
    // Cleared before the attempt: if a failed sync left them set, run() would find it due again at
    // once and spin.
    unsynced_ = false;
    urgent_ = false;
    if (seams_.sync(*file_))
        return;
    failing_ = true;
    if (file_->failureIsNew())
        tell(file_->lastError());
}

void JournalWriter::tell(const QString& failure)
{
    // Held during the call, so a watch must not call setFailureWatch() itself: it would deadlock.
    const std::lock_guard lock(watchMutex_);
    if (watch_)
        watch_(failure);
}
