/*
 * Ties each command to its word through one table read in both directions, so that parsing and
 * naming agree, and tells which commands move the panel.
 */
#include "web/webcommand.h"

#include <array>

namespace {

struct Named
{
    WebCommand command;
    const char* name;
};
// A command without a row here could not be asked for by any word, and its name would come out
// empty.
constexpr std::array kNames{
    Named{WebCommand::StopAll, "stop-all"},
    Named{WebCommand::AutomaticStart, "automatic-start"},
    Named{WebCommand::AutomaticStop, "automatic-stop"},
    Named{WebCommand::Reset, "reset"},
};

} // namespace

std::optional<WebCommand> webCommandOf(QStringView name)
{
    for (const Named& named : kNames) {
        if (name == QLatin1StringView(named.name))
            return named.command;
    }
    return std::nullopt;
}

QString webCommandName(WebCommand command)
{
    for (const Named& named : kNames) {
        if (named.command == command)
            return QString::fromLatin1(named.name);
    }
    return QString();
}

bool webCommandMoves(WebCommand command)
{
    return command == WebCommand::AutomaticStart || command == WebCommand::Reset;
}
