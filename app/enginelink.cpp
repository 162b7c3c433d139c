// The main window's side of the tracker engine: making it (on a thread of its
// own in the program), handing it what the operator types and calculates, and
// showing what it tells.

#include "app/Unit1.h"

#include "port/services.h"
#include "solar/sunfeed.h"
#include "toolkit/errors.h"
#include "toolkit/handlerguard.h"
#include "toolkit/mailbox.h"
#include "toolkit/quietset.h"
#include "toolkit/stallwatch.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "tracker/calibrationjog.h"
#include "tracker/displayrelay.h"
#include "tracker/enginethread.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimeEdit>
#include <QTimer>

#include <cstdio>
#include <variant>

namespace {

// The fast values reach the windows at most this often: 25 times a second.
constexpr std::chrono::milliseconds kShowInterval{40};
// Automatic run's reading is shown on every fifth of those: 5 times a second.
constexpr int kReadingFrames = 5;
// How often the windows beat and the engine's thread looks for the beat.
constexpr std::chrono::seconds kStallLook{1};

} // namespace

void Tanaf::makeEngine()
{
    inputs_ = std::make_unique<EngineInputs>(services_.clock, *statusReports_, &sunMessages_);
    if (services_.engineThread == nullptr) {
        inputs_->setReadingWatch([this](const SunReading& reading) { showReading(reading); });
        engine_ =
            std::make_unique<TrackerEngine>(services_, *inputs_, *this, *statusReports_, this);
        connect(engine_.get(), &TrackerEngine::motoraciChanged, this, &Tanaf::motoraciChanged);
        return;
    }
    // The engine's own thread: what it tells waits in the relay, which this
    // window empties at its own pace, and every command goes in by mailbox.
    windowsMailbox_ = std::make_unique<Mailbox>(this);
    relay_ = std::make_unique<DisplayRelay>(*windowsMailbox_, *this);
    relay_->setReadingDisplay([this](const SunReading& reading) { showReading(reading); });
    inputs_->setReadingWatch(
        [relay = relay_.get()](const SunReading& reading) { relay->showReading(reading); });
    engine_ = std::make_unique<TrackerEngine>(services_, *inputs_, *relay_, *statusReports_);
    // The windows beat once a second; the engine's thread looks once a second
    // whether they still do.
    stallWatch_ = std::make_unique<StallWatch>();
    auto* beat = new QTimer(this);
    beat->setInterval(kStallLook);
    connect(beat, &QTimer::timeout, this, [watch = stallWatch_.get()] { watch->beat(); });
    beat->start();
    stallPoll_ = new QTimer(engine_.get());
    stallPoll_->setInterval(kStallLook);
    connect(stallPoll_, &QTimer::timeout, engine_.get(), [this] { lookAtTheWindows(); });
    // Made before the move, as the engine's child: it moves with it.
    engineMailbox_ = std::make_unique<Mailbox>(engine_.get());
    engine_->moveToThread(services_.engineThread);
    auto* pacer = new QTimer(this);
    pacer->setInterval(kShowInterval);
    connect(pacer, &QTimer::timeout, this, [relay = relay_.get(), frame = 0]() mutable {
        relay->showLatest(++frame % kReadingFrames == 0);
    });
    pacer->start();
}

void Tanaf::setStallWatch(std::function<void(const QString& text, bool stalled)> told)
{
    toEngine([this, told = std::move(told)] { stallTold_ = told; });
}

void Tanaf::lookAtTheWindows()
{
    const std::optional<WindowsStallChange> change = stallWatch_->poll();
    if (!change)
        return;
    const QString text = windowsStallText(*change);
    std::fprintf(stderr, "zenitra: %s\n", text.toUtf8().constData());
    if (stallTold_)
        stallTold_(text, std::holds_alternative<WindowsStalled>(*change));
}

bool Tanaf::engineOnItsThread() const
{
    return engineMailbox_ != nullptr;
}

void Tanaf::toEngine(std::function<void()> work)
{
    if (!engineMailbox_ || engineMailbox_->onReceiverThread()) {
        work();
        return;
    }
    engineMailbox_->post([this, work = std::move(work)] {
        try {
            work();
        } catch (const zenitra::HandlerError& error) {
            // The box the window's own handler would have shown.
            const QString text = error.text();
            windowsMailbox_->post([this, text] {
                runHandler(services_.dialogs, [&text] { throw zenitra::HandlerError(text); });
            });
        }
    });
}

void Tanaf::toWindows(std::function<void()> work)
{
    if (!windowsMailbox_)
        work();
    else
        windowsMailbox_->runOrPost(std::move(work));
}

bool Tanaf::retireEngine()
{
    if (!engineMailbox_ || engine_ == nullptr)
        return true;
    auto* thread = static_cast<EngineThread*>(services_.engineThread);
    if (!thread->retire(*engine_, *engineMailbox_, this->thread(), kEngineRetireLimit)) {
        // Its thread did not end: the engine is not ours to destroy. The
        // lines are off through the drive guard already.
        std::fputs("zenitra: the tracker's thread did not stop within 1 s\n", stderr);
        (void)engineMailbox_.release();
        (void)engine_.release();
        return false;
    }
    // What the engine told on its way out.
    windowsMailbox_->runPending();
    relay_->showLatest();
    return true;
}

long double Tanaf::shownMotorAngle() const
{
    return engineMailbox_ ? shownMotoraci_ : engine_->motoraci;
}

void Tanaf::showJogIn(JogDisplay* display)
{
    if (!relay_) {
        engine_->jog().setDisplay(display);
        return;
    }
    relay_->setJogDisplay(display);
    JogDisplay* relayed = display != nullptr ? relay_.get() : nullptr;
    toEngine([this, relayed] { engine_->jog().setDisplay(relayed); });
}

void Tanaf::showReports(const QString& text)
{
    // From the engine's thread the panel is shown on this one, with whatever
    // the reports say by then: an older text never overwrites a newer one.
    if (windowsMailbox_ && !windowsMailbox_->onReceiverThread()) {
        windowsMailbox_->post([this] { Durum->setPanelText(1, statusReports_->shown()); });
        return;
    }
    Durum->setPanelText(1, text);
}

void Tanaf::connectHandOvers()
{
    // Each reads the field as it stands: the target's own change handler may
    // have written it again inside the same change.
    connect(saataciedit, &QLineEdit::textChanged, this, [this] {
        if (!showingReading_)
            handOver([text = saataciedit->text()](EngineInputs& in) { in.setTargetText(text); });
    });
    connect(dogusedit, &QLineEdit::textChanged, this, [this] {
        if (!showingReading_)
            handOver([text = dogusedit->text()](EngineInputs& in) { in.setSunriseText(text); });
    });
    connect(batisedit, &QLineEdit::textChanged, this, [this] {
        if (!showingReading_)
            handOver([text = batisedit->text()](EngineInputs& in) { in.setSunsetText(text); });
    });
    connect(tarihedit, &QDateEdit::dateChanged, this, [this] { handOverClock(); });
    connect(saatedit, &QTimeEdit::timeChanged, this, [this] { handOverClock(); });
}

void Tanaf::handOver(std::function<void(EngineInputs&)> change)
{
    toEngine([this, change = std::move(change)] { change(*inputs_); });
}

void Tanaf::showReading(const SunReading& reading)
{
    const QScopedValueRollback showing(showingReading_, true);
    setTimeQuietly(saatedit, reading.time);
    setDateQuietly(tarihedit, reading.date);
    ogleyuksekligi = reading.results.ogleyuksekligi;
    showResults(reading.texts);
}

void Tanaf::handOverClock()
{
    if (showingReading_)
        return;
    handOver([date = tarihedit->date(), time = saatedit->time()](EngineInputs& in) {
        in.setClock(date, time);
    });
}

std::function<void()> Tanaf::placeHandOver()
{
    const QString name = yeredit->currentText();
    try {
        const SunPlace place =
            sunPlaceOfFields(saatdilimiedit->currentText(), boylamedit->text(), enlemedit->text(),
                             gunisigiedit->currentText(), services_.clock.timeZone());
        return [this, name, place] { inputs_->setPlace(name, place); };
    } catch (const zenitra::HandlerError& error) {
        return [this, name, why = error.text()] { inputs_->setPlaceError(name, why); };
    }
}

void Tanaf::handOverPlace()
{
    toEngine(placeHandOver());
}

void Tanaf::toleranceChanged(int degrees)
{
    handOver([degrees](EngineInputs& in) { in.setTolerance(degrees); });
}
