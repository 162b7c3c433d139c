#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/lastresort.h"
#include "app/program.h"
#include "app/statefolder.h"
#include "toolkit/qttranslations.h"
#include "toolkit/windowshell.h"
#include "web/webinterface.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

void printLine(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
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
    if (parsed.options->keyAction != WebKeyAction::None) {
        const WebKeyLines told =
            webKeyLines(serviceStateFolder(), parsed.options->keyAction, parsed.options->web);
        if (!told.error.isEmpty()) {
            printLine(stderr, QStringLiteral("zenitra: ") + told.error);
            return 1;
        }
        for (const QString& line : told.lines)
            printLine(stdout, line);
        return 0;
    }
    return std::nullopt;
}

// Our options all begin with "--" (or are -h); Qt's own begin with one dash,
// and so do some of our values.
bool hasToolkitOptions(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--")) &&
               argument != QLatin1String("-h") && !isMinusValue(argument);
    });
}

// Whether Qt is given a screen: a display server named in the environment, or
// a platform chosen there or on the command line (offscreen for the tests,
// linuxfb on a board's own console). Qt's vnc platform is not offered: it
// listens on every network address, with no password. Without one, Qt's default platform finds
// nothing to open and aborts with an advice to reinstall.
bool displayGiven(const QStringList& arguments)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-platform") ||
            arguments.at(i) == QLatin1String("-display"))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // A write that fails returns its error from the first instruction on: a
    // file past the size limit (a font cache written while Qt starts) or a
    // closed pipe would otherwise end the program before it has any other
    // handler, and later with a drive line on.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    // --help and a bad command line are answered before the window system is
    // reached, so they work on a terminal without a display too.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    if (!hasToolkitOptions(raw)) {
        if (const std::optional<int> status = answerWithoutRunning(parseCommandLine(raw)))
            return *status;
    }
    if (!displayGiven(raw)) {
        printLine(stderr,
                  QStringLiteral("zenitra: ekran yok (DISPLAY, WAYLAND_DISPLAY ve QT_QPA_PLATFORM "
                                 "boş): programı bir masaüstü oturumundan başlatın ya da bir Qt "
                                 "platformu seçin, örneğin QT_QPA_PLATFORM=linuxfb (kartın kendi "
                                 "ekranı)"));
        return 2;
    }

    ZenitraApplication app(argc, argv);
    // The application's name, not its display name: Qt would append a display
    // name to every window's caption.
    QApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
    QApplication::setWindowIcon(programIcon());
    // Qt's own texts speak the program's language, Turkish, in every locale.
    installQtTranslations(app);

    const ParseResult parsed = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (const std::optional<int> status = answerWithoutRunning(parsed))
        return *status;
    return runProgram(app, *parsed.options);
}
