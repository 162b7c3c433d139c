#pragma once

#include "journal/journalrow.h"
#include "solar/guneskonumu.h"
#include "solar/sunfeed.h"
#include "toolkit/clock.h"
#include "toolkit/zoneoffset.h"
#include "tracker/runevents.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class EngineHost;

// The sun of automatic run's latest reading.
struct SnapshotSun
{
    double altitude = 0; // degrees
    double azimuth = 0;  // degrees from north, clockwise
    Durum durum = Durum::normal;
    // Clock hours of the day, minutes cut down, as the daylight rule reads
    // the fields: only on a day the sun rises and sets.
    double sunrise = 0;
    double sunset = 0;
    bool operator==(const SnapshotSun&) const = default;
};

// What the tracker is doing at one moment, as the web shows it: plain values
// (the texts are the reports' and the place's own), made on the engine's
// thread and read on any other.
struct TrackerSnapshot
{
    // Counts the snapshots published, from 1; the monotonic time it was taken.
    unsigned long long sequence = 0;
    std::chrono::nanoseconds takenAt{0};
    // The program clock, with its offset from universal time.
    QDateTime programClock;
    double motorAngle = 0; // degrees
    // None while the target text does not convert.
    std::optional<double> target;
    // The runs' states and the lines as the last handler left them.
    RunSnapshot runs;
    // The reset under way is the one automatic run starts with, at its start
    // or in a recovery after a stall: the engine does not tell them apart.
    bool homingForAutomaticRun = false;
    // None until automatic run's first tick, and none again once the
    // operator's calculation has written the fields.
    std::optional<SnapshotSun> sun;
    // The place in use; none while its fields do not convert.
    std::optional<JournalPlace> place;
    // Status panel 1: what it shows, and the reports that hold, oldest first.
    QString shownReport;
    std::vector<QString> heldReports;
};

// Takes the engine's snapshot after its handlers, at most every kInterval of
// monotonic time, and publishes it for any thread. On the engine's thread
// the work is a look at the clock on most handlers; a snapshot is built
// outside the lock and swapped in under it, and the reports and the place
// are copied again only when they changed.
//
// Made on the host's thread; it follows the engine from its set-up on the
// engine's thread on, until it goes, which is once the engine's thread has
// retired.
class SnapshotPublisher
{
public:
    SnapshotPublisher(EngineHost& host, MonotonicClock monotonic);
    ~SnapshotPublisher();
    SnapshotPublisher(const SnapshotPublisher&) = delete;
    SnapshotPublisher& operator=(const SnapshotPublisher&) = delete;

    // From any thread: the latest snapshot, none before the first. Never
    // waits for more than a pointer's copy.
    std::shared_ptr<const TrackerSnapshot> latest() const;

    static constexpr std::chrono::milliseconds kInterval{100};

private:
    void setUp();
    void afterHandler();
    void take(std::chrono::nanoseconds now);

    EngineHost& host_;
    const MonotonicClock monotonic_;
    QMetaObject::Connection handled_;

    // The engine's thread's alone.
    std::optional<std::chrono::nanoseconds> lastTaken_;
    unsigned long long sequence_ = 0;
    std::shared_ptr<const TrackerSnapshot> previous_;
    unsigned long long reportsRevision_ = 0;
    struct PlaceKey
    {
        QString name;
        std::optional<SunPlace> place;
        std::optional<ZoneOffsets> offsets; // of the reading, where there is one
        qint64 minute = 0; // of the program clock, where there is none: a zone's change
        bool operator==(const PlaceKey&) const = default;
    };
    std::optional<PlaceKey> placeKey_;

    mutable std::mutex mutex_;
    std::shared_ptr<const TrackerSnapshot> latest_; // under the mutex
};
