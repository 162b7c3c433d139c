/*
 * Builds the tracker engine on the calling thread, moves it to the engine's thread, and from then
 * on reaches it with closures sent through a mailbox. Even the engine's FormCreate goes that way,
 * so it is queued ahead of the place, tolerance and start that callers send later. The engine has
 * to be retired before it is destroyed; the destructor sees to that even if the owner has done it
 * already.
 */
#include "service/servicetracker.h"

#include "port/services.h"
#include "solar/sunfeed.h"
#include "toolkit/errors.h"
#include "toolkit/mailbox.h"
#include "tracker/enginethread.h"
#include "tracker/runcaptions.h"

#include <cstdio>

namespace {

void printLine(const QString& text)
{
    std::fprintf(stderr, "zenitra-service: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

ServiceTracker::ServiceTracker(Services& services, QObject* parent)
    : QObject(parent), services_(services),
      reports_([](const QString&) {}, QStringLiteral("zenitra-service"))
{
    inputs_ = std::make_unique<EngineInputs>(services_.clock, reports_, &sunMessagesCause_);
    engine_ = std::make_unique<TrackerEngine>(services_, *inputs_, *this, reports_);
    // Made before the move, as the engine's child: it moves with it.
    engineMailbox_ = std::make_unique<Mailbox>(engine_.get());
    engine_->moveToThread(services_.engineThread);
    toEngine([this] { engine_->FormCreate(); });
}

ServiceTracker::~ServiceTracker()
{
    // On success the members go in reverse order of declaration: the mailbox leaves its parent
    // engine first, so the engine does not delete it a second time.
    if (!retireEngine()) {
        // Not ours to destroy: its thread still runs it. The lines are off
        // through the drive guard already.
        (void)engineMailbox_.release();
        (void)engine_.release();
    }
}

void ServiceTracker::toEngine(std::function<void()> work)
{
    // Work already on the engine's thread runs at once, and its exceptions reach the caller; only
    // posted work has its HandlerError printed below.
    if (engine_ == nullptr || engineMailbox_->onReceiverThread()) {
        work();
        return;
    }
    engineMailbox_->post([work = std::move(work)] {
        try {
            work();
        } catch (const zenitra::HandlerError& error) {
            // The box the window would have shown: nobody is there to click it.
            printLine(error.text());
        }
    });
}

bool ServiceTracker::retireEngine()
{
    if (engine_ == nullptr)
        return true;
    auto* thread = static_cast<EngineThread*>(services_.engineThread);
    if (thread->retire(*engine_, *engineMailbox_, this->thread(), kEngineRetireLimit))
        return true;
    printLine(QStringLiteral("the tracker's thread did not stop within 1 s"));
    return false;
}

void ServiceTracker::holdStopped(const QString& placeName, const SunPlace& place, int tolerance)
{
    // Captured by value: posted work may run after this call has returned and the caller's
    // references are gone.
    toEngine([this, placeName, place, tolerance] {
        inputs_->setPlace(placeName, place);
        inputs_->setTolerance(tolerance);
    });
}

void ServiceTracker::startTracking(const QString& placeName, const SunPlace& place, int tolerance)
{
    toEngine([this, placeName, place, tolerance] {
        try {
            // A run that is not idle keeps the place and tolerance it has; the start below is
            // still asked for.
            if (engine_->automaticRunState() == AutomaticRunState::Idle) {
                inputs_->setPlace(placeName, place);
                inputs_->setTolerance(tolerance);
            }
            engine_->startAutomaticRunFromHome();
        } catch (const zenitra::HandlerError& error) {
            const QString text = automaticStartRefusalText(error.text());
            printLine(text);
            // The address of startCause_ identifies this report, not its value, which keeps it
            // apart from the sun messages' cause.
            reports_.raise(&startCause_, text);
        }
    });
}
