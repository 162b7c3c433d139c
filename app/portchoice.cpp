/*
 * Turns the parsed command line into the one port backend the program drives, and keeps a typed
 * pointer beside it for callers that need the real port or the simulator. The constructor picks
 * the backend, and only the simulated branch goes on to open a state log, arm a wake timer and
 * apply faults. The simulator and that timer drive each other: the simulator tells when its next
 * change is due, the timer fires and calls it back to catch up. Teardown has to cut these links
 * before the members go.
 */
#include "app/portchoice.h"

#include "toolkit/mailbox.h"

#include "port/lines.h"

#include "app/commandline.h"
#include "port/gpioport.h"
#include "port/gpiosystem.h"
#include "port/ppdevport.h"
#include "port/simulatedtracker.h"
#include "port/statelogfile.h"
#include "toolkit/errors.h"
#include "toolkit/regularfile.h"

#include <QTimer>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A change far off is woken for on the way there; the simulator then tells the
// rest of the wait again.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(1);

// Creates or empties the log at `path` and hands its descriptor to the returned object. Throws
// zenitra::FileError with the refusing path for something that is no regular file, or else with
// the system's error text.
std::unique_ptr<StateLogFile> openStateLog(const QString& path)
{
    OpenedFile file = openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0666);
    if (!file) {
        const FileRefusal& refusal = file.refusal;
        const QString reason = refusal.kind != FileKind::Missing
                                   ? QStringLiteral("%1 is no regular file").arg(refusal.where)
                                   : QString::fromLocal8Bit(std::strerror(refusal.error));
        throw zenitra::FileError(
            QStringLiteral("cannot write the state log '%1': %2").arg(path, reason));
    }
    return std::make_unique<StateLogFile>(file.fd.release());
}

// Arms the timer for the next change, or stops it when there is none. A wait of 1.2 ms becomes 2
// ms; one of 90 minutes becomes 60.
void setWakeTimer(QTimer* timer, std::optional<std::chrono::nanoseconds> in)
{
    if (!in) {
        timer->stop();
        return;
    }
    // Rounded up: woken before the change, the simulator would log nothing.
    timer->start(std::min(std::chrono::ceil<std::chrono::milliseconds>(*in), kLongestWait));
}

} // namespace

// A port device wins over a GPIO chip, and with neither the simulator runs. `gpioLines` is
// dereferenced unchecked, so it must be set whenever `gpioChip` is.
PortChoice::PortChoice(const ProgramOptions& options, const Clock& clock,
                       const PortSystems& systems)
{
    if (options.portDevice) {
        auto realPort = systems.ppdev != nullptr
                            ? std::make_unique<PpdevPort>(*options.portDevice, *systems.ppdev)
                            : std::make_unique<PpdevPort>(*options.portDevice);
        // Taken before the move empties `realPort`; it does not own the port and stays valid as
        // long as `backend_` holds it.
        realPort_ = realPort.get();
        backend_ = std::move(realPort);
    } else if (options.gpioChip) {
        auto gpioPort =
            systems.gpio
                ? std::make_unique<GpioPort>(*options.gpioChip, *options.gpioLines, systems.gpio())
                : std::make_unique<GpioPort>(*options.gpioChip, *options.gpioLines);
        realPort_ = gpioPort.get();
        backend_ = std::move(gpioPort);
    } else {
        openSimulator(options, clock);
    }
    // With a heartbeat, every way out switches its line off with the drive lines.
    if (options.heartbeat)
        backend_->setStopMask(
            static_cast<std::uint8_t>(lines::kDriveMask | lines::mask(*options.heartbeat)));
}

void PortChoice::openSimulator(const ProgramOptions& options, const Clock& clock)
{
    SimulatorSettings settings;
    settings.speed = options.simSpeed;
    settings.forwardLimit = options.simForwardLimit;
    settings.startAngle = options.simStartAngle;
    settings.heartbeatBit = options.heartbeat;
    // Zero or less leaves the watchdog setting at its default.
    if (options.simWatchdog > 0.0)
        settings.watchdog = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(options.simWatchdog));
    auto simulator = std::make_unique<SimulatedTracker>(settings);
    if (options.simLog) {
        log_ = openStateLog(*options.simLog);
        simulator->setLog(&log_->stream(), &clock, log_->fd());
        wakeForStatusChanges(*simulator);
    }
    for (const QString& fault : options.simFaults)
        applySimFault(*simulator, fault);
    simulator_ = simulator.get();
    backend_ = std::move(simulator);
}

// Members go in reverse order: the timer, then the simulator, then the log. The waker holds a bare
// pointer to the timer, so it is taken out while the timer still lives.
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
    // Each firing is spent once; the waker must start the timer again for the next change.
    wakeTimer_->setSingleShot(true);
    wakeTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(wakeTimer_.get(), &QTimer::timeout, wakeTimer_.get(),
                     [&simulator] { simulator.catchUp(); });
    // The tracker's thread and the drive guard's reach the simulator too: the
    // timer is set on this one, through a mailbox of its own.
    auto* toTimer = new Mailbox(wakeTimer_.get());
    simulator.setWaker(
        [timer = wakeTimer_.get(), toTimer](std::optional<std::chrono::nanoseconds> in) {
            toTimer->runOrPost([timer, in] { setWakeTimer(timer, in); });
        });
}

// The "home" faults act on the backward end switch. An unknown name changes nothing and reports
// nothing.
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
