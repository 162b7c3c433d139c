#pragma once

#include "web/webcommand.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>

class EngineHost;

struct WebCommandAnswer
{
    enum class Outcome
    {
        Done,
        AlreadySo, // nothing to do: what was asked stands already
        Refused,   // the windows' reason in `text`
        NoAnswer,  // the engine's thread did not answer in time
    };
    WebCommand command = WebCommand::StopAll;
    QString origin; // who asked, for the journal: "web 192.168.1.20"
    Outcome outcome = Outcome::Done;
    // What was done or why not, in the windows' words where they have some.
    QString text;
};

// Runs `command` on the engine's thread, now: the caller is there.
WebCommandAnswer runWebCommand(EngineHost& host, WebCommand command);

// The answer as one line for the journal: "web 192.168.1.20: reset: <text>".
QString webCommandLine(const WebCommandAnswer& answer);

// Posts a command to the engine's thread and waits for its answer, on any
// other thread (the web server's): at most `limit`, after which the answer is
// NoAnswer. A command that starts a run (automatic-start, reset) and has not
// begun by then is dropped, so that nothing starts that the asker was told
// did not answer; a stop runs whenever the thread runs again. Either way its
// line reaches `note`, on the engine's thread, once it ran or was dropped; an
// answer nobody waits for any more goes with the posted work's own state.
class CommandWaiter
{
public:
    using Note = std::function<void(const QString& line)>;

    explicit CommandWaiter(EngineHost& host, Note note = {},
                           std::chrono::milliseconds limit = kAnswerLimit);

    WebCommandAnswer run(WebCommand command, const QString& origin) const;

    static constexpr std::chrono::milliseconds kAnswerLimit{1000};

private:
    EngineHost& host_;
    const Note note_;
    const std::chrono::milliseconds limit_;
};

// NoAnswer's text: the command dropped, or under way (a stop, or a start that
// had begun).
QString noAnswerText(std::chrono::milliseconds limit, bool dropped);
