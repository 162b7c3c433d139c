#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/lastresort.h"
#include "app/portchoice.h"
#include "app/portfailurewatch.h"
#include "app/simulationcontrol.h"
#include "app/startup.h"
#include "app/terminationstop.h"
#include "port/lines.h"
#include "port/services.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/errors.h"
#include "toolkit/qttranslations.h"
#include "toolkit/scaledclock.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

void printLine(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The start cannot go on: say why on the terminal and, since the program is
// usually started from a desktop, in a box as well.
int refuseStart(const QString& reason)
{
    printLine(stderr, QStringLiteral("zenitra: ") + reason);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Zenitra"), reason);
    return 1;
}

int run(ZenitraApplication& app, const ProgramOptions& options)
{
    const std::unique_ptr<Clock> clock = makeProgramClock(options.simClock, options.simClockRate);
    std::optional<PortChoice> port;
    try {
        port.emplace(options, *clock);
    } catch (const zenitra::HandlerError& error) {
        return refuseStart(error.text());
    }
    PortBackend& backend = port->backend();

    // From here on, whatever way the program ends, both drive lines go off.
    app.setSafeStop([&backend] { driveLinesOff(backend); });
    TerminationStop termination(backend, [](int status) { QCoreApplication::exit(status); });

    QtDialogs dialogs;
    Services services{dialogs, *clock, backend, runOptionsOf(options)};
    int status = 0;
    {
        ProgramWindows windows(services);
        termination.setStopRuns([&windows] { windows.main().stopEveryRun(); });
        const auto forgetWindows = qScopeGuard([&termination] { termination.setStopRuns({}); });
        if (SimulatedTracker* simulator = port->simulator())
            addSimulationControl(windows.main(), *simulator);
        std::optional<PortFailureWatch> failureWatch;
        if (PpdevPort* realPort = port->realPort())
            failureWatch.emplace(*realPort, dialogs, windows.main().statusReports(),
                                 !options.unattended);
        // A signal that came while a box of the start was open ended only
        // that box's loop: the program ends without showing its window.
        if (termination.terminating()) {
            driveLinesOff(backend);
            app.setSafeStop({});
            return termination.status();
        }
        windows.main().show();
        status = QApplication::exec();
        // A handler may have run on after its box closed; the lines go off last.
        driveLinesOff(backend);
    }
    app.setSafeStop({});
    return status;
}

// Answers --help and reports a bad command line; nullopt when the program is to run.
std::optional<int> answerWithoutRunning(const ParseResult& parsed)
{
    if (!parsed.options) {
        printLine(stderr, QStringLiteral("zenitra: ") + parsed.error);
        printLine(stderr, QStringLiteral("Try 'zenitra --help' for more information."));
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(commandLineHelp().toUtf8().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}

// Our options all begin with "--" (or are -h); Qt's own begin with one dash.
bool hasToolkitOptions(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--")) &&
               argument != QLatin1String("-h");
    });
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and a bad command line are answered before the window system is
    // reached, so they work on a terminal without a display too.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    if (!hasToolkitOptions(raw)) {
        if (const std::optional<int> status = answerWithoutRunning(parseCommandLine(raw)))
            return *status;
    }

    ZenitraApplication app(argc, argv);
    // The application's name, not its display name: Qt would append a display
    // name to every window's caption.
    QApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
    QApplication::setWindowIcon(programIcon());
    // The standard buttons speak the operator's language: "Evet", "Hayır", "Tamam".
    installQtTranslations(app, QLocale());

    const ParseResult parsed = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (const std::optional<int> status = answerWithoutRunning(parsed))
        return *status;
    return run(app, *parsed.options);
}
