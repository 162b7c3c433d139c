#include "app/program.h"

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/guardedport.h"
#include "app/journalrecorder.h"
#include "app/lastresort.h"
#include "app/portchoice.h"
#include "app/portfailurewatch.h"
#include "app/programstart.h"
#include "app/simulationcontrol.h"
#include "app/stallrecovery.h"
#include "app/startplace.h"
#include "app/startup.h"
#include "app/statefolder.h"
#include "app/terminationstop.h"
#include "app/webkeydialog.h"
#include "journal/journalfile.h"
#include "journal/journalwriter.h"
#include "port/driveguard.h"
#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/qtdialogs.h"
#include "toolkit/scaledclock.h"
#include "toolkit/statusreports.h"
#include "toolkit/zoneoffset.h"
#include "tracker/enginethread.h"
#include "web/webinterface.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// The start cannot go on: say why on the terminal and, since the program is
// usually started from a desktop, in a box as well.
int refuseStart(const QString& reason)
{
    std::fputs(("zenitra: " + reason + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Zenitra"), reason);
    return 1;
}

// How long status panel 1 tells a refused real-time priority.
constexpr std::chrono::seconds kPriorityWordTime{10};

QString startText(const ProgramOptions& options)
{
    return QStringLiteral("Zenitra %1; port: %2; seçenekler: %3")
        .arg(QStringLiteral(ZENITRA_VERSION), portText(options),
             QCoreApplication::arguments().mid(1).join(u' '));
}

// The tracker's and the drive guard's threads run at a real-time priority
// where the system allows it; a refusal is told once, on stderr and for a
// while in status panel 1 (and so in the journal), and tracking goes on.
void tellPriority(const RealtimeOutcome& outcome, Tanaf& window)
{
    StatusReports& reports = window.statusReports();
    if (outcome.granted)
        return;
    static const char cause = 0;
    std::fprintf(stderr, "zenitra: %s\n", outcome.refusal.toUtf8().constData());
    reports.raise(&cause, outcome.refusal);
    QTimer::singleShot(kPriorityWordTime, &window, [&reports] { reports.clear(&cause); });
}

} // namespace

int runProgram(ZenitraApplication& app, const ProgramOptions& options, const ProgramHooks& hooks)
{
    std::unique_ptr<JournalWriter> journal;
    try {
        journal = openJournal(options);
    } catch (const zenitra::HandlerError& error) {
        refuseStart(error.text());
        return 2;
    }
    const std::unique_ptr<Clock> clock = programClockOf(options);
    std::optional<PortChoice> port;
    try {
        port.emplace(options, *clock);
    } catch (const zenitra::HandlerError& error) {
        return refuseStart(error.text());
    }
    PortBackend& backend = port->backend();

    // From here on, whatever way the program ends, both drive lines go off:
    // an exit() from inside a library and a crash signal through the
    // backend's lock-free path, std::terminate through the guard's lock-free
    // path first, everything else through the guard.
    GuardedPort guarded(backend, driveGuardTimeOf(options));
    DriveGuard& guard = guarded.guard();
    app.stopThrough(guard);
    // The last resort must not reach a guard that has gone, whatever way this ends.
    const auto forgetGuard = qScopeGuard([&app] { app.setSafeStop({}); });
    TerminationStop termination(guard, [](int status) { QCoreApplication::exit(status); });

    // The tracker's own thread: its ticks run whatever the windows do.
    EngineThread engineThread(guard.priority());
    engineThread.startAndWait();

    QtDialogs dialogs;
    Services services{dialogs, *clock, guard, runOptionsOf(options)};
    services.guard = &guard;
    services.failingPort = port->realPort();
    services.engineThread = &engineThread;
    int status = 0;
    {
        ProgramWindows windows(services, options.journal.value_or(QString()));
        termination.setStopRuns([&windows] {
            Tanaf& main = windows.main();
            main.toEngine([&main] { main.engine().stopEveryRun(); });
        });
        const auto forgetWindows = qScopeGuard([&termination] { termination.setStopRuns({}); });
        if (SimulatedTracker* simulator = port->simulator())
            addSimulationControl(windows.main(), *simulator);
        // The place of the command line goes over what the windows restored
        // at their creation, before anything runs.
        if (const QString refusal = takeStartPlace(windows.main(), options); !refusal.isEmpty()) {
            std::fputs(("zenitra: " + refusal + u'\n').toUtf8().constData(), stderr);
            std::fflush(stderr);
            guard.holdOffToTheEnd();
            windows.main().retireEngine();
            app.setSafeStop({});
            return 2;
        }
        std::optional<PortFailureWatch> failureWatch;
        if (FailingPort* realPort = port->realPort())
            failureWatch.emplace(*realPort, dialogs, windows.main().statusReports(),
                                 !options.unattended);
        std::optional<JournalRecorder> recorder;
        std::optional<JournalExitRow> exitRow;
        if (journal) {
            recorder.emplace(*journal, windows.main(), *clock);
            if (failureWatch)
                recorder->nameCause(&*failureWatch, JournalEvent::PortFailure,
                                    JournalEvent::PortRecovered);
            recorder->programStarted(startText(options));
            windows.main().setStallWatch([&recorder](const QString& text, bool stalled) {
                recorder->windowsStall(text, stalled);
            });
            exitRow.emplace(*recorder);
        }
        const auto endRow = [&recorder, &exitRow](int endStatus) {
            exitRow.reset();
            if (recorder)
                recorder->programEnded(programEndText(endStatus));
        };
        // Nobody is there to start automatic run again after a stall.
        std::optional<StallRecovery> recovery;
        if (options.unattended)
            recovery.emplace(windows.main(), RecoveryBudget(serviceStateFolder()),
                             options.motorWatch > 0, [](const QString& line) {
                                 std::fputs(("zenitra: " + line + u'\n').toUtf8().constData(),
                                            stderr);
                                 std::fflush(stderr);
                             });
        tellPriority(engineThread.priority(), windows.main());
        // A signal that came while a box of the start was open ended only
        // that box's loop: the program ends without showing its window.
        if (termination.terminating()) {
            guard.holdOffToTheEnd();
            windows.main().retireEngine();
            app.setSafeStop({});
            endRow(termination.status());
            return termination.status();
        }
        // The web interface, asked for: a server that cannot listen is told
        // in status panel 1 and on stderr, and the program runs on.
        std::optional<WebInterface> web;
        if (options.web.listen) {
            web.emplace(windows.main(),
                        WebSetup{options.web, serviceStateFolder(), options.journal, false, true});
            web->start();
            const QString stateFolder = serviceStateFolder();
            windows.main().setWebAccess(WebAccess{web->url(), web->fingerprint(), [stateFolder] {
                                                      return loadOrCreateApiKey(stateFolder);
                                                  }});
        }
        // The main window's close ends the program, whatever other window
        // still shows: Qt would wait for the last one.
        QObject::connect(&windows.main(), &Tanaf::closed, &app, [] { QCoreApplication::exit(0); });
        windows.showMain();
        // Once the event loop runs, the windows are up.
        if (options.automatic)
            QTimer::singleShot(0, &windows.main(),
                               [&windows] { windows.main().startAutomaticRunFromHome(); });
        if (hooks.started)
            hooks.started(windows.main(), port->simulator());
        status = QApplication::exec();
        // No web command comes in while the program ends.
        if (web)
            web->stop();
        // The lines go off and stay off before the tracker's thread stops: a
        // tick of it, or a handler that ran on after its box closed, switches
        // nothing on again.
        guard.holdOffToTheEnd();
        windows.main().retireEngine();
        endRow(status);
    }
    return status;
}
