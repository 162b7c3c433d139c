#include "web/trackersnapshot.h"

#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/enginehost.h"
#include "tracker/engineinputs.h"
#include "tracker/trackerengine.h"

#include <utility>

namespace {

// The target as the journal takes it: read, never reported (the engine's own
// reader raises a report for a text that does not convert).
std::optional<double> targetOf(const QString& text)
{
    try {
        return double(zenitra::textToFloat(text));
    } catch (const zenitra::ConversionError&) {
        return std::nullopt;
    }
}

SnapshotSun sunOf(const SunReading& reading)
{
    SnapshotSun sun;
    sun.altitude = double(reading.results.yukseklik);
    sun.azimuth = double(reading.results.azimuth);
    sun.durum = reading.results.durum;
    sun.sunrise = double(reading.sunrise);
    sun.sunset = double(reading.sunset);
    return sun;
}

} // namespace

SnapshotPublisher::SnapshotPublisher(EngineHost& host, MonotonicClock monotonic)
    : host_(host), monotonic_(std::move(monotonic))
{
    // Everything read here is the engine's: the set-up and every snapshot
    // run on its thread (the mailbox hands this object over whole).
    host_.toEngine([this] { setUp(); });
}

SnapshotPublisher::~SnapshotPublisher()
{
    QObject::disconnect(handled_);
}

void SnapshotPublisher::setUp()
{
    TrackerEngine& engine = host_.engine();
    handled_ = QObject::connect(
        &engine, &TrackerEngine::handled, &engine,
        [this](TrackerEngine::Handler /*handler*/) { afterHandler(); }, Qt::DirectConnection);
    take(monotonic_());
}

std::shared_ptr<const TrackerSnapshot> SnapshotPublisher::latest() const
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

void SnapshotPublisher::afterHandler()
{
    // The monitor's handler runs every millisecond: most find the last
    // snapshot young enough.
    const std::chrono::nanoseconds now = monotonic_();
    if (lastTaken_ && now - *lastTaken_ < kInterval)
        return;
    take(now);
}

void SnapshotPublisher::take(std::chrono::nanoseconds now)
{
    lastTaken_ = now;
    TrackerEngine& engine = host_.engine();
    const EngineInputs& inputs = host_.engineInputs();
    auto next = std::make_shared<TrackerSnapshot>();
    next->sequence = ++sequence_;
    next->takenAt = now;
    const QDateTime clock = engine.services().clock.now();
    next->programClock = clock;
    next->motorAngle = double(engine.motoraci);
    next->target = targetOf(inputs.targetText());
    next->runs = runSnapshotOf(engine, next->target.has_value());
    next->homingForAutomaticRun = engine.homingForAutomaticRun && next->runs.resetting;
    const std::optional<SunReading>& reading = inputs.reading();
    if (reading)
        next->sun = sunOf(*reading);

    // The place's offsets come from a named zone's rules when there is no
    // reading: looked up again only when the minute moved.
    PlaceKey key{inputs.placeName(), inputs.place(), std::nullopt, 0};
    if (reading)
        key.offsets = reading->offsets;
    else
        key.minute = clock.toSecsSinceEpoch() / 60;
    if (previous_ && placeKey_ == key) {
        next->place = previous_->place;
    } else {
        next->place = inputs.journalPlace();
        placeKey_ = std::move(key);
    }

    // A revision read before the texts: a change in between is taken again
    // next time, never missed.
    StatusReports& reports = engine.statusReports();
    const unsigned long long revision = reports.revision();
    if (previous_ && revision == reportsRevision_) {
        next->shownReport = previous_->shownReport;
        next->heldReports = previous_->heldReports;
    } else {
        next->shownReport = reports.shown();
        next->heldReports = reports.heldTexts();
        reportsRevision_ = revision;
    }

    std::shared_ptr<const TrackerSnapshot> published = next;
    {
        const std::lock_guard lock(mutex_);
        std::swap(latest_, published);
    }
    previous_ = std::move(next);
    // The snapshot before goes here, outside the lock, unless a reader still
    // holds it.
}
