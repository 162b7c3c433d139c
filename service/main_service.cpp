// zenitra-service: the tracker on a board with no screen, under systemd.

#include "service/serviceconfig.h"
#include "service/serviceprogram.h"
#include "web/weboptions.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

constexpr const char* kDefaultConfig = "/etc/zenitra/zenitra-service.toml";

QString helpText()
{
    return QStringLiteral(
               "Usage: zenitra-service [--config FILE] [--show-key | --new-key]\n"
               "Runs the solar tracker with no window: a reset to the home end, then the sun\n"
               "followed, unattended, until SIGTERM or SIGINT.\n"
               "\n"
               "  --config FILE  the configuration (default %1)\n"
               "  --show-key     print the web key (and the certificate's fingerprint) and end\n"
               "  --new-key      make a new web key, print it and end\n"
               "  -h, --help     this text\n")
        .arg(QString::fromLatin1(kDefaultConfig));
}

// When error is set, parsing stopped there and the other fields hold only what came before it, so
// error has to be looked at first.
struct Arguments
{
    QString config = QString::fromLatin1(kDefaultConfig);
    bool help = false;
    WebKeyAction keyAction = WebKeyAction::None; // --show-key, --new-key
    QString error;
};

// Reads the arguments from left to right and stops at the first one it refuses. A repeated
// --config replaces the earlier path, and --help does not end the loop, so a bad argument after it
// is still refused.
Arguments argumentsOf(const QStringList& arguments)
{
    Arguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.help = true;
        } else if (argument == QLatin1String("--config") && i + 1 < arguments.size()) {
            // The increment consumes the value, whatever it looks like: "--config --help" names a
            // file "--help". With nothing after it, --config fails the bounds test above and ends
            // as an unknown argument.
            parsed.config = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--config="))) {
            // 9 is the length of "--config="; with nothing after the sign the path becomes empty,
            // which is not refused here.
            parsed.config = argument.mid(9);
        } else if (argument == QLatin1String("--show-key") ||
                   argument == QLatin1String("--new-key")) {
            const WebKeyAction action =
                argument == QLatin1String("--show-key") ? WebKeyAction::Show : WebKeyAction::Renew;
            // The same key option given twice passes; only the two different ones together are
            // refused.
            if (parsed.keyAction != WebKeyAction::None && parsed.keyAction != action) {
                parsed.error = QStringLiteral("--show-key and --new-key: give one");
                return parsed;
            }
            parsed.keyAction = action;
        } else {
            parsed.error = QStringLiteral("unknown argument '%1'").arg(argument);
            return parsed;
        }
    }
    return parsed;
}

} // namespace

int main(int argc, char* argv[])
{
    // A write that fails returns its error: a closed pipe must not end the
    // service with a drive line on.
    std::signal(SIGPIPE, SIG_IGN);
    // Past the file size limit a write then fails with EFBIG, where the signal's default action
    // would end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zenitra-service"));

    // Qt's argument list needs the application object made above; mid(1) drops the program's own
    // name.
    const Arguments arguments = argumentsOf(QCoreApplication::arguments().mid(1));
    if (!arguments.error.isEmpty()) {
        serviceLine(arguments.error);
        serviceLine(QStringLiteral("Try 'zenitra-service --help' for more information."));
        return kServiceBadConfiguration;
    }
    if (arguments.help) {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout fputs.
        std::fputs(helpText().toUtf8().constData(), stdout);
        return 0;
    }
    // Read before the key options are answered, so --show-key and --new-key also need a
    // configuration that passes every check.
    const ServiceConfigResult read = readServiceConfig(arguments.config);
    if (!read.config) {
        serviceLine(read.error);
        return kServiceBadConfiguration;
    }
    if (arguments.keyAction != WebKeyAction::None)
        return answerKeyAction(*read.config, arguments.keyAction);
    return runService(*read.config, arguments.config);
}
