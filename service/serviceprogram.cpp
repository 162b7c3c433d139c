#include "service/serviceprogram.h"

#include "app/commandline.h"
#include "app/guardedport.h"
#include "app/journalrecorder.h"
#include "app/portchoice.h"
#include "app/portfailurewatch.h"
#include "app/programstart.h"
#include "app/stallrecovery.h"
#include "app/statefolder.h"
#include "app/terminationstop.h"
#include "journal/journalrow.h"
#include "journal/journalwriter.h"
#include "port/driveguard.h"
#include "port/services.h"
#include "service/serviceconfig.h"
#include "service/serviceplace.h"
#include "service/servicetracker.h"
#include "service/systemdnotify.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/errors.h"
#include "tracker/enginethread.h"
#include "web/webinterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The boxes the tracker would show: nobody is there to answer one. A
// message is a line on stderr; a question is answered no.
class LineDialogs : public Dialogs
{
public:
    void message(const QString& text) override { serviceLine(text); }
    bool askYesNo(const QString& /*caption*/, const QString& text) override
    {
        serviceLine(text + QStringLiteral(" (hayır)"));
        return false;
    }
    Answer askYesNoCancel(const QString& /*caption*/, const QString& text) override
    {
        serviceLine(text + QStringLiteral(" (iptal)"));
        return Answer::Cancel;
    }
    QString input(const QString& /*title*/, const QString& /*prompt*/,
                  const QString& initial) override
    {
        return initial;
    }
};

// std::terminate with the lines on: off through the guard's lock-free path
// first, whatever lock the failing thread holds, then the standard
// library's own handler names the exception and aborts.
class TerminateOff
{
public:
    explicit TerminateOff(DriveGuard& guard)
    {
        guard_ = &guard;
        previous_ = std::set_terminate(onTerminate);
    }
    ~TerminateOff()
    {
        guard_ = nullptr;
        std::set_terminate(previous_);
    }
    TerminateOff(const TerminateOff&) = delete;
    TerminateOff& operator=(const TerminateOff&) = delete;

private:
    [[noreturn]] static void onTerminate()
    {
        if (DriveGuard* guard = guard_.load())
            guard->switchDriveLinesOffNow();
        std::fputs("zenitra-service: terminate called; the drive lines are off\n", stderr);
        if (previous_ != nullptr && previous_ != onTerminate)
            previous_();
        std::abort();
    }

    // Read by whatever thread fails.
    static inline std::atomic<DriveGuard*> guard_ = nullptr;
    static inline std::terminate_handler previous_ = nullptr;
};

QString startText(const ServiceConfig& config, const QString& configPath)
{
    return QStringLiteral("zenitra-service %1; port: %2; yapılandırma: %3")
        .arg(QStringLiteral(ZENITRA_VERSION), portText(config.options), configPath);
}

// A journal row as its stderr line: the event's name and its text. The
// minute's samples stay in the journal alone.
void echoRow(const JournalRow& row)
{
    if (row.event == JournalEvent::Sample)
        return;
    const QString name = QString::fromLatin1(journalEventName(row.event));
    serviceLine(row.text.isEmpty() ? name : name + QStringLiteral(": ") + row.text);
}

constexpr std::chrono::microseconds kClockWaitExtension = std::chrono::minutes(2);

// SIGTERM and SIGINT are systemd's and the terminal's clean stop.
int serviceStatusOf(int status)
{
    if (status == 128 + SIGTERM || status == 128 + SIGINT)
        return kServiceStopped;
    return status;
}

} // namespace

void serviceLine(const QString& text)
{
    // One line each for journald: the refusals' advice stands on a line of
    // its own in a box.
    QString line = text;
    line.replace(u'\n', u' ');
    std::fprintf(stderr, "zenitra-service: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

int runService(const ServiceConfig& config, const QString& configPath, const ServiceHooks& hooks)
{
    const ProgramOptions& options = config.options;
    std::unique_ptr<JournalWriter> journal;
    try {
        journal = openJournal(options, echoRow);
    } catch (const zenitra::HandlerError& error) {
        serviceLine(configPath + QStringLiteral(": journal.folder: ") + error.text());
        return kServiceBadConfiguration;
    }
    const std::unique_ptr<Clock> clock = programClockOf(options);
    const ServicePlaceResult place = servicePlaceOf(config, clock->timeZone());
    if (!place.place) {
        serviceLine(configPath + QStringLiteral(": ") + place.error);
        return kServiceBadConfiguration;
    }
    std::optional<PortChoice> port;
    try {
        port.emplace(options, *clock, hooks.ports);
    } catch (const zenitra::HandlerError& error) {
        serviceLine(error.text());
        return kServicePortRefused;
    }
    PortBackend& backend = port->backend();

    // From here on, whatever way the service ends, both drive lines go off.
    GuardedPort guarded(backend, driveGuardTimeOf(options));
    DriveGuard& guard = guarded.guard();
    const TerminateOff terminateOff(guard);
    TerminationStop termination(
        guard, [](int status) { QCoreApplication::exit(serviceStatusOf(status)); });

    EngineThread engineThread(guard.priority());
    engineThread.startAndWait();
    if (const RealtimeOutcome priority = engineThread.priority(); !priority.granted)
        serviceLine(priority.refusal);

    LineDialogs dialogs;
    Services services{dialogs, *clock, guard, runOptionsOf(options)};
    services.guard = &guard;
    services.failingPort = port->realPort();
    services.engineThread = &engineThread;
    SystemdNotify notify;
    int status = kServiceStopped;
    {
        ServiceTracker tracker(services);
        termination.setStopRuns(
            [&tracker] { tracker.toEngine([&tracker] { tracker.engine().stopEveryRun(); }); });
        const auto forgetTracker = qScopeGuard([&termination] { termination.setStopRuns({}); });
        std::optional<PortFailureWatch> failureWatch;
        if (FailingPort* realPort = port->realPort())
            failureWatch.emplace(*realPort, dialogs, tracker.statusReports(), false);
        JournalRecorder recorder(*journal, tracker, *clock);
        if (failureWatch)
            recorder.nameCause(&*failureWatch, JournalEvent::PortFailure,
                               JournalEvent::PortRecovered);
        recorder.programStarted(startText(config, configPath));
        std::optional<JournalExitRow> exitRow(std::in_place, recorder);
        // Its words reach stderr as the journal's report rows.
        const StallRecovery recovery(tracker, RecoveryBudget(serviceStateFolder()),
                                     options.motorWatch > 0, {});
        tracker.toEngine([&notify, &tracker] { notify.followMonitor(tracker.engine()); });
        // Its words reach stderr as the journal's report rows; a server
        // that cannot listen is told there and tracking goes on.
        WebInterface web(tracker,
                         WebSetup{options.web, serviceStateFolder(), options.journal, true, false});
        web.start();

        // Each of its lines, at the wait's start and once a minute, gives
        // systemd two minutes more.
        ClockSync sync(
            [&notify](const QString& line) {
                std::fprintf(stderr, "%s\n", line.toUtf8().constData());
                std::fflush(stderr);
                notify.extendStart(kClockWaitExtension);
            },
            hooks.clockSynchronised);
        QObject::connect(&sync, &ClockSync::clockSynchronised, &tracker, [&] {
            if (web.stoppedFromWeb()) {
                notify.status(QStringLiteral("stopped from the web"));
                tracker.holdStopped(place.place->name, place.place->place, config.tolerance);
                web.tellStopKept();
            } else {
                notify.status(QStringLiteral("tracking %1").arg(place.place->name));
                tracker.startTracking(place.place->name, place.place->place, config.tolerance);
            }
            notify.ready();
        });
        if (hooks.started)
            hooks.started(tracker, port->simulator());
        // A signal may have come while the start ran.
        if (!termination.terminating()) {
            sync.start(config.clockTrusted);
            status = QCoreApplication::exec();
        } else {
            status = serviceStatusOf(termination.status());
        }
        notify.stopping();
        // No command comes in while the tracker's thread stops.
        web.stop();
        // The lines go off and stay off before the tracker's thread stops.
        guard.holdOffToTheEnd();
        tracker.retireEngine();
        exitRow.reset();
        recorder.programEnded(programEndText(status));
    }
    return status;
}

int answerKeyAction(const ServiceConfig& config, WebKeyAction action)
{
    const QString folder = qEnvironmentVariableIsEmpty("STATE_DIRECTORY")
                               ? QString::fromLatin1(kServiceStateFolder)
                               : serviceStateFolder();
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &status) == 0 &&
        status.st_uid != ::geteuid()) {
        const passwd* owner = ::getpwuid(status.st_uid);
        const QString name = owner != nullptr ? QString::fromLocal8Bit(owner->pw_name)
                                              : QString::number(status.st_uid);
        serviceLine(QStringLiteral("%1 belongs to %2: run this as that user (sudo -u %2 "
                                   "zenitra-service %3)")
                        .arg(folder, name,
                             action == WebKeyAction::Renew ? QStringLiteral("--new-key")
                                                           : QStringLiteral("--show-key")));
        return 1;
    }
    const WebKeyLines told = webKeyLines(folder, action, config.options.web);
    if (!told.error.isEmpty()) {
        serviceLine(told.error);
        return 1;
    }
    for (const QString& line : told.lines)
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
