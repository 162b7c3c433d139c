#include "web/webcommands.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "tracker/enginehost.h"
#include "tracker/engineinputs.h"
#include "tracker/handlerscope.h"
#include "tracker/runcaptions.h"
#include "tracker/trackerengine.h"

#include <QLocale>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Outcome = WebCommandAnswer::Outcome;

// The windows have no words for these: a stop from the window ends the
// program or shows only in a caption.
QString everyRunStoppedText()
{
    return QStringLiteral("Bütün çalışmalar durduruldu; motor hatları kapalı.");
}
QString nothingRanText()
{
    return QStringLiteral("Süren bir çalışma yoktu; motor hatları kapalı.");
}
QString automaticRunStoppedText()
{
    return QStringLiteral("Otomatik çalışma durduruldu.");
}
QString automaticRunOffText()
{
    return QStringLiteral("Otomatik çalışma zaten kapalı.");
}
QString noPlaceText()
{
    return QStringLiteral("Otomatik çalışma için bir yer seçilmedi.");
}
QString resetStartedText()
{
    return QStringLiteral("Reset: panel başlangıç ucuna dönüyor.");
}

WebCommandAnswer answer(WebCommand command, Outcome outcome, QString text)
{
    WebCommandAnswer told;
    told.command = command;
    told.outcome = outcome;
    told.text = std::move(text);
    return told;
}

WebCommandAnswer stopAll(TrackerEngine& engine)
{
    const bool ran = engine.runUnderWay() || engine.otherRunUnderWay();
    {
        // One handler for whoever follows the runs: told once the lines are off.
        const HandlerScope scope(engine, TrackerEngine::Handler::Other);
        engine.stopEveryRun();
        // A stopped drive timer leaves its line as its last tick wrote it
        // (the window's stop of every run comes before the program's end,
        // whose ways out switch the lines off); the tracker goes on here.
        driveLinesOff(engine.services().port);
        engine.noteDriveLinesOff();
    }
    return answer(WebCommand::StopAll, ran ? Outcome::Done : Outcome::AlreadySo,
                  ran ? everyRunStoppedText() : nothingRanText());
}

WebCommandAnswer automaticStart(TrackerEngine& engine, const EngineInputs& inputs)
{
    const AutomaticRunState state = engine.automaticRunState();
    if (state != AutomaticRunState::Idle)
        return answer(WebCommand::AutomaticStart, Outcome::AlreadySo, automaticRunStateText(state));
    // The window's button takes the place its fields name first; the web's
    // start takes the one in use, and refuses to run without one.
    if (!inputs.place())
        return answer(WebCommand::AutomaticStart, Outcome::Refused,
                      inputs.placeError().isEmpty() ? noPlaceText() : inputs.placeError());
    engine.otomatikcalistirClick();
    return answer(WebCommand::AutomaticStart, Outcome::Done,
                  automaticRunStateText(engine.automaticRunState()));
}

WebCommandAnswer automaticStop(TrackerEngine& engine)
{
    if (engine.automaticRunState() == AutomaticRunState::Idle)
        return answer(WebCommand::AutomaticStop, Outcome::AlreadySo, automaticRunOffText());
    // The button's click on a run that is on stops it, its move with it.
    engine.otomatikcalistirClick();
    return answer(WebCommand::AutomaticStop, Outcome::Done, automaticRunStoppedText());
}

WebCommandAnswer reset(TrackerEngine& engine)
{
    // The window locks its reset button while automatic run is on, halted
    // and waiting included; status panel 1 says which.
    const AutomaticRunState state = engine.automaticRunState();
    if (state != AutomaticRunState::Idle)
        return answer(WebCommand::Reset, Outcome::Refused, automaticRunStateText(state));
    engine.resetbtnClick();
    return answer(WebCommand::Reset, Outcome::Done, resetStartedText());
}

// What the posted command and its waiter share: the waiter may have gone
// when the answer comes.
struct Pending
{
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<WebCommandAnswer> answer; // under the mutex
    bool begun = false;                     // under the mutex
    bool abandoned = false;                 // under the mutex
};

} // namespace

WebCommandAnswer runWebCommand(EngineHost& host, WebCommand command)
{
    TrackerEngine& engine = host.engine();
    try {
        switch (command) {
        case WebCommand::StopAll:
            return stopAll(engine);
        case WebCommand::AutomaticStart:
            return automaticStart(engine, host.engineInputs());
        case WebCommand::AutomaticStop:
            return automaticStop(engine);
        case WebCommand::Reset:
            return reset(engine);
        }
    } catch (const zenitra::HandlerError& error) {
        // The box the window's handler would have shown.
        return answer(command, Outcome::Refused, error.text());
    }
    return answer(command, Outcome::Refused, {});
}

QString webCommandLine(const WebCommandAnswer& answer)
{
    return QStringLiteral("%1: %2: %3")
        .arg(answer.origin, webCommandName(answer.command), answer.text);
}

QString noAnswerText(std::chrono::milliseconds limit, bool dropped)
{
    // Seconds as status panel 1 writes them, with a decimal comma.
    const QString seconds = QLocale(QLocale::Turkish).toString(limit.count() / 1000.0, 'g', 3);
    const QString what = dropped ? QStringLiteral("komut çalıştırılmadı")
                                 : QStringLiteral("komut sırada, sonucu günlüğe yazılacak");
    return QStringLiteral("Takipçi %1 sn içinde yanıt vermedi: %2.").arg(seconds, what);
}

CommandWaiter::CommandWaiter(EngineHost& host, Note note, std::chrono::milliseconds limit)
    : host_(host), note_(std::move(note)), limit_(limit)
{
}

WebCommandAnswer CommandWaiter::run(WebCommand command, const QString& origin) const
{
    auto pending = std::make_shared<Pending>();
    host_.toEngine([pending, command, origin, note = note_, &host = host_, limit = limit_] {
        bool drop = false;
        {
            const std::lock_guard lock(pending->mutex);
            drop = pending->abandoned && webCommandMoves(command);
            pending->begun = !drop;
        }
        if (drop) {
            WebCommandAnswer dropped =
                answer(command, Outcome::NoAnswer, noAnswerText(limit, true));
            dropped.origin = origin;
            if (note)
                note(webCommandLine(dropped));
            return;
        }
        WebCommandAnswer told = runWebCommand(host, command);
        told.origin = origin;
        if (note)
            note(webCommandLine(told));
        {
            const std::lock_guard lock(pending->mutex);
            pending->answer = std::move(told);
        }
        pending->answered.notify_all();
    });

    std::unique_lock lock(pending->mutex);
    if (pending->answered.wait_for(lock, limit_,
                                   [&pending] { return pending->answer.has_value(); }))
        return *pending->answer;
    pending->abandoned = true;
    WebCommandAnswer late =
        answer(command, Outcome::NoAnswer,
               noAnswerText(limit_, webCommandMoves(command) && !pending->begun));
    late.origin = origin;
    return late;
}
