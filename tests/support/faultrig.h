#pragma once

#include "app/Unit1.h"
#include "app/journalrecorder.h"
#include "app/startup.h"
#include "journal/journalfile.h"
#include "journal/journalreader.h"
#include "journal/journalwriter.h"
#include "port/lines.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "settings/ayar.h"
#include "support/placesfolder.h"
#include "support/realtime.h"
#include "support/scripted.h"
#include "toolkit/clock.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The port as the windows see it, in front of the simulated tracker: it keeps
// every write of the data port, and every stretch of time during which both
// drive lines were on, with the tick that ended it. The tracker's second
// writer acts inside a port access, so a stretch may begin and end within one
// handler.
class WatchedPort : public PortBackend
{
public:
    struct Write
    {
        std::chrono::nanoseconds at;
        std::uint8_t value;
    };

    struct BothOn
    {
        std::chrono::nanoseconds from{0};
        std::chrono::nanoseconds to{0};
        // Monitor ticks that ran while both lines were on, the one that switched
        // them off included: 0 when another handler's own write ended it.
        int monitorTicks = 0;
        QString endedBy; // the timer whose tick ended it; empty while it lasts
        bool ended = false;

        std::chrono::nanoseconds length() const { return to - from; }
    };

    WatchedPort(SimulatedTracker& tracker, MonotonicClock clock)
        : tracker_(tracker), clock_(std::move(clock))
    {
    }

    std::uint8_t readByte(std::uint16_t port) override
    {
        const int bothOnBefore = tracker_.bothOnCount();
        const std::uint8_t value = tracker_.readByte(port);
        note(bothOnBefore);
        return value;
    }

    void writeByte(std::uint16_t port, std::uint8_t value) override
    {
        const int bothOnBefore = tracker_.bothOnCount();
        tracker_.writeByte(port, value);
        if (port == kDataPort)
            writes_.push_back({clock_(), value});
        note(bothOnBefore);
    }

    void switchDriveLinesOffNow() noexcept override { tracker_.switchDriveLinesOffNow(); }

    // Called after every tick of a timer's handler, with the timer's name.
    void tickDone(const QString& timer, bool monitor)
    {
        if (touchedInTick_ && monitor && !stretches_.empty())
            ++stretches_.back().monitorTicks;
        if (endedInTick_ && !stretches_.empty())
            stretches_.back().endedBy = timer;
        touchedInTick_ = open_;
        endedInTick_ = false;
    }

    const std::vector<Write>& writes() const { return writes_; }
    const std::vector<BothOn>& bothOn() const { return stretches_; }
    // Whether any write from the index on left a drive line on.
    bool driveWrittenOnSince(std::size_t index) const
    {
        for (std::size_t i = index; i < writes_.size(); ++i) {
            if ((writes_[i].value & lines::kDriveMask) != 0)
                return true;
        }
        return false;
    }

private:
    void note(int bothOnBefore)
    {
        const std::chrono::nanoseconds now = clock_();
        const bool on = (tracker_.dataByte() & lines::kDriveMask) == lines::kDriveMask;
        if (!open_ && (on || tracker_.bothOnCount() > bothOnBefore)) {
            BothOn stretch;
            stretch.from = now;
            stretches_.push_back(stretch);
            open_ = true;
            touchedInTick_ = true;
        }
        if (open_ && !on) {
            stretches_.back().to = now;
            stretches_.back().ended = true;
            open_ = false;
            endedInTick_ = true;
        }
    }

    SimulatedTracker& tracker_;
    MonotonicClock clock_;
    std::vector<Write> writes_;
    std::vector<BothOn> stretches_;
    bool open_ = false;
    bool touchedInTick_ = false; // both on at some moment of the tick under way
    bool endedInTick_ = false;
};

// The whole program's windows on the simulated tracker behind a WatchedPort,
// with scripted dialogs and a standing program clock.
//
// On stepped time the panel and the motor watch follow a motor clock that only
// the test moves, and nothing ticks unless the test runs the timers by hand
// (runTimers), the monitor among them. On real time they follow the steady
// clock, and every enabled timer ticks whenever the event loop runs, the
// monitor from the start, as in the program.
struct FaultRig
{
    enum class Time
    {
        Stepped,
        Real,
    };

    explicit FaultRig(SimulatorSettings settings = {}, Time time = Time::Stepped,
                      QDateTime now = QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)))
        : clock(std::move(now)),
          motorClock(time == Time::Real ? steadyMonotonicClock()
                                        : MonotonicClock([this] { return monotonic; })),
          tracker(settings, motorClock),
          port(tracker, motorClock), services{dialogs, clock, port, RunOptions{}, motorClock},
          windows(std::make_unique<ProgramWindows>(services))
    {
        Tanaf& w = main();
        if (time == Time::Stepped)
            w.engine().guvenliktmr->setEnabled(false);
        for (WindowTimer* timer :
             {w.engine().guvenliktmr, w.engine().ileritmr, w.engine().geritmr, w.engine().resettmr,
              w.engine().otomatikcalistirtmr, anaf->engine().jog().ileritmr,
              anaf->engine().jog().geritmr, anaf->engine().jog().reedokutmr}) {
            const bool monitor = timer == w.engine().guvenliktmr;
            // Every timer is the engine's, the jog's included.
            const QString name = QStringLiteral("anaf.") + timer->objectName();
            QObject::connect(timer, &WindowTimer::tick, timer,
                             [this, name, monitor] { port.tickDone(name, monitor); });
            schedule_.push_back({timer, monitor, std::nullopt});
        }
        journalWriter = std::make_unique<JournalWriter>(std::make_unique<JournalFile>(
            journalFolder.path(), [] { return QDate::currentDate(); }, std::nullopt));
        recorder = std::make_unique<JournalRecorder>(*journalWriter, w, clock);
    }

    Tanaf& main() const { return windows->main(); }

    // Waits until the journal's writer has written every row so far and its
    // failure reports have reached status panel 1.
    void settleJournal() const
    {
        journalWriter->waitIdle();
        QCoreApplication::sendPostedEvents();
    }

    // A day's journal file, settled.
    QString journalDay(QDate day) const
    {
        settleJournal();
        return journalDayPath(journalFolder.path(), day);
    }

    // The journal's events since the rig was made, each "event" or "event: text".
    QStringList journalEvents() const
    {
        QStringList events;
        for (const JournalRow& row : readJournalDay(journalDay(clock.today())).rows)
            events << QString::fromLatin1(journalEventName(row.event)) +
                          (row.text.isEmpty() ? QString() : QStringLiteral(": ") + row.text);
        return events;
    }

    // Stepped time: moves the motor clock on.
    void advance(std::chrono::nanoseconds step) { monotonic += step; }

    // Stepped time: runs the program's timers by hand for `span` of the motor
    // clock, a millisecond at a time, as the event loop would: every enabled
    // timer (the monitor always, as in the program) ticks each time its
    // interval has passed since it was enabled or last ticked. Ticks due in the
    // same millisecond run monitor first, then the main window's, then the
    // settings window's timers, that order turned round by `rotation`.
    void runTimers(std::chrono::milliseconds span)
    {
        for (auto end = monotonic + span; monotonic < end;)
            stepMillisecond();
    }

    // As runTimers, until `done` holds after a millisecond; false if `limit`
    // passed first.
    template <typename Done> bool runTimersUntil(Done done, std::chrono::milliseconds limit)
    {
        for (auto end = monotonic + limit; monotonic < end;) {
            stepMillisecond();
            if (done())
                return true;
        }
        return false;
    }

    bool driveLinesOff() const { return !tracker.forwardDrive() && !tracker.backwardDrive(); }

    int rotation = 0;

    PlacesFolder places; // first: the windows load their places at creation
    ScriptedDialogs dialogs;
    ScriptedClock clock;
    std::chrono::nanoseconds monotonic{0};
    MonotonicClock motorClock;
    SimulatedTracker tracker;
    WatchedPort port;
    Services services;
    std::unique_ptr<ProgramWindows> windows;
    // The journal as --journal keeps it.
    QTemporaryDir journalFolder;
    std::unique_ptr<JournalWriter> journalWriter;
    std::unique_ptr<JournalRecorder> recorder;

private:
    struct Scheduled
    {
        WindowTimer* timer;
        bool always;
        std::optional<std::chrono::nanoseconds> due;
    };

    static bool running(const Scheduled& s) { return s.always || s.timer->isEnabled(); }

    void stepMillisecond()
    {
        using namespace std::chrono_literals;
        // What the test or the last millisecond's ticks switched on or off.
        for (Scheduled& s : schedule_) {
            if (!running(s))
                s.due.reset();
            else if (!s.due)
                s.due = monotonic + s.timer->interval();
        }
        monotonic += 1ms;
        const std::size_t count = schedule_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Scheduled& s = schedule_[(i + std::size_t(rotation)) % count];
            if (!running(s)) {
                s.due.reset();
                continue;
            }
            if (!s.due) { // switched on by a tick earlier in this millisecond
                s.due = monotonic + s.timer->interval();
                continue;
            }
            if (monotonic >= *s.due) {
                *s.due += s.timer->interval();
                emit s.timer->tick(); // as the timer runs it: what goes wrong is reported
            }
        }
    }

    std::vector<Scheduled> schedule_;
};
