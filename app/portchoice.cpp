#include "app/portchoice.h"

#include "app/commandline.h"
#include "port/ppdevport.h"
#include "port/simulatedtracker.h"
#include "toolkit/errors.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// A change far off is woken for on the way there; the simulator then tells the
// rest of the wait again.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(1);

} // namespace

PortChoice::PortChoice(const ProgramOptions& options, const Clock& clock)
{
    if (options.portDevice) {
        auto realPort = std::make_unique<PpdevPort>(*options.portDevice);
        realPort_ = realPort.get();
        backend_ = std::move(realPort);
        return;
    }
    SimulatorSettings settings;
    settings.speed = options.simSpeed;
    settings.forwardLimit = options.simForwardLimit;
    auto simulator = std::make_unique<SimulatedTracker>(settings);
    if (options.simLog) {
        log_ = std::make_unique<std::ofstream>(options.simLog->toStdString(),
                                               std::ios::out | std::ios::trunc);
        if (!*log_)
            throw zenitra::FileError(
                QStringLiteral("cannot write the state log '%1'").arg(*options.simLog));
        simulator->setLog(log_.get(), &clock);
        wakeForStatusChanges(*simulator);
    }
    for (const QString& fault : options.simFaults)
        applySimFault(*simulator, fault);
    simulator_ = simulator.get();
    backend_ = std::move(simulator);
}

PortChoice::~PortChoice()
{
    if (simulator_ != nullptr) {
        simulator_->setWaker({});
        simulator_->setLog(nullptr);
    }
}

void PortChoice::wakeForStatusChanges(SimulatedTracker& simulator)
{
    wakeTimer_ = std::make_unique<QTimer>();
    wakeTimer_->setSingleShot(true);
    wakeTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(wakeTimer_.get(), &QTimer::timeout, wakeTimer_.get(),
                     [&simulator] { simulator.catchUp(); });
    simulator.setWaker([timer = wakeTimer_.get()](std::optional<std::chrono::nanoseconds> in) {
        if (!in) {
            timer->stop();
            return;
        }
        // Rounded up: woken before the change, the simulator would log nothing.
        timer->start(std::min(std::chrono::ceil<std::chrono::milliseconds>(*in), kLongestWait));
    });
}

void applySimFault(SimulatedTracker& simulator, const QString& name)
{
    if (name == QLatin1String("reed-stuck"))
        simulator.setReedStuck(true);
    else if (name == QLatin1String("home-stuck-open"))
        simulator.setBackwardEndFault(SwitchFault::StuckOpen);
    else if (name == QLatin1String("home-stuck-closed"))
        simulator.setBackwardEndFault(SwitchFault::StuckClosed);
    else if (name == QLatin1String("forward-stuck-open"))
        simulator.setForwardEndFault(SwitchFault::StuckOpen);
    else if (name == QLatin1String("forward-stuck-closed"))
        simulator.setForwardEndFault(SwitchFault::StuckClosed);
    else if (name == QLatin1String("second-writer"))
        simulator.injectSecondWriter();
}
