#include "app/portchoice.h"

#include "app/commandline.h"
#include "port/ppdevport.h"
#include "port/simulatedtracker.h"
#include "toolkit/errors.h"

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
    }
    for (const QString& fault : options.simFaults)
        applySimFault(*simulator, fault);
    simulator_ = simulator.get();
    backend_ = std::move(simulator);
}

PortChoice::~PortChoice()
{
    if (simulator_ != nullptr)
        simulator_->setLog(nullptr);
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
