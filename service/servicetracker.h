#pragma once

#include "toolkit/statusreports.h"
#include "tracker/enginehost.h"
#include "tracker/engineinputs.h"
#include "tracker/trackerengine.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class EngineThread;
class Mailbox;
struct Services;
struct SunPlace;

// The tracker engine with no window: made on the service's thread, moved to
// the engine's own, fed the place from the configuration, told nothing to
// show. Status panel 1's reports stand in the reports as they would in the
// window, and reach stderr through the journal's rows.
class ServiceTracker : public QObject, public EngineHost, public TrackerDisplay
{
    Q_OBJECT

public:
    // `services.engineThread` is the engine's thread, started already.
    explicit ServiceTracker(Services& services, QObject* parent = nullptr);
    ~ServiceTracker() override;

    TrackerEngine& engine() const override { return *engine_; }
    EngineInputs& engineInputs() const override { return *inputs_; }
    StatusReports& statusReports() override { return reports_; }
    const void* sunMessagesCause() override { return &sunMessagesCause_; }
    void toEngine(std::function<void()> work) override;
    bool retireEngine() override;

    // The start's automatic run, on the engine's thread: the place and the
    // tolerance taken, then a reset to the home end (the angle is not known
    // at start) and the sun followed. A refusal is told on stderr and in the
    // reports, and nothing moves.
    void startTracking(const QString& placeName, const SunPlace& place, int tolerance);
    // The place and the tolerance taken, and nothing started: a stop from
    // the web holds until a start from there, which runs on this place.
    void holdStopped(const QString& placeName, const SunPlace& place, int tolerance);

    // Nothing is shown: there is no window.
    void showMotorAngle(long double /*motoraci*/) override {}
    void showManualRun(ManualRunState /*state*/) override {}
    void showAutomaticRun(AutomaticRunState /*state*/) override {}
    void showLineWatch(LineWatchRow /*row*/) override {}
    void hideMotorState() override {}

private:
    Services& services_;
    const char sunMessagesCause_ = 0;
    const char startCause_ = 0;
    StatusReports reports_;
    std::unique_ptr<EngineInputs> inputs_;
    std::unique_ptr<TrackerEngine> engine_;
    std::unique_ptr<Mailbox> engineMailbox_;
};
