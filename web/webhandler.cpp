#include "web/webhandler.h"

#include "web/webcommands.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

constexpr char kJson[] = "application/json; charset=utf-8";

WebReply jsonReply(int status, QByteArray body, const QList<HttpHeader>& headers = {})
{
    WebReply reply;
    reply.status = status;
    reply.headers += HttpHeader{"Content-Type", kJson};
    reply.headers += headers;
    reply.body = std::move(body);
    return reply;
}

WebStep answer(WebReply reply, std::chrono::milliseconds wait = std::chrono::milliseconds(0))
{
    WebStep step;
    step.reply = std::move(reply);
    step.wait = wait;
    return step;
}

QString outcomeWord(WebCommandAnswer::Outcome outcome)
{
    switch (outcome) {
    case WebCommandAnswer::Outcome::Done:
        break;
    case WebCommandAnswer::Outcome::AlreadySo:
        return QStringLiteral("already-so");
    case WebCommandAnswer::Outcome::Refused:
        return QStringLiteral("refused");
    case WebCommandAnswer::Outcome::NoAnswer:
        return QStringLiteral("no-answer");
    }
    return QStringLiteral("done");
}

int outcomeStatus(WebCommandAnswer::Outcome outcome)
{
    switch (outcome) {
    case WebCommandAnswer::Outcome::Done:
    case WebCommandAnswer::Outcome::AlreadySo:
        break;
    case WebCommandAnswer::Outcome::Refused:
        return 409;
    case WebCommandAnswer::Outcome::NoAnswer:
        return 503;
    }
    return 200;
}

} // namespace

WebHandler::WebHandler(WebPolicySettings settings, WebSources sources, KeyFailures& failures)
    : settings_(std::move(settings)), sources_(std::move(sources)), failures_(failures)
{
}

WebStep WebHandler::onHeaders(const WebRequest& request) const
{
    const WebDecision decision = decideRequest(request, settings_);
    if (decision.wrongKey)
        return answer(errorReply(decision.refusal->status, decision.refusal->reason,
                                 decision.refusal->headers),
                      failures_.failed(request.peer));
    if (decision.keyMatched)
        failures_.succeeded(request.peer);
    if (decision.refusal)
        return answer(errorReply(decision.refusal->status, decision.refusal->reason,
                                 decision.refusal->headers));

    switch (decision.route) {
    case WebRoute::Status: {
        QByteArray body = sources_.status ? sources_.status() : QByteArray();
        if (body.isEmpty())
            return answer(errorReply(503, QStringLiteral("the tracker has told nothing yet"),
                                     {{"Retry-After", "1"}}));
        return answer(jsonReply(200, std::move(body)));
    }
    case WebRoute::JournalDay: {
        const QString path = sources_.journalDay ? sources_.journalDay(decision.day) : QString();
        if (path.isEmpty())
            return answer(errorReply(404, QStringLiteral("this program keeps no journal "
                                                         "(--journal FOLDER)")));
        return answer(jsonReply(200, journalDayJson(path, sources_.journalRowLimit)));
    }
    case WebRoute::Command:
        break;
    }
    WebStep step;
    step.kind = WebStep::Kind::ReadBody;
    return step;
}

WebStep WebHandler::onBody(const WebRequest& request, QByteArrayView body) const
{
    // A body that outgrew what its headers declared (or had none declared).
    if (body.size() > request.bodySize)
        return answer(
            errorReply(400, QStringLiteral("the body is longer than its Content-Length")));
    const WebDecision decision = decideCommand(body, settings_);
    if (decision.refusal)
        return answer(errorReply(decision.refusal->status, decision.refusal->reason,
                                 decision.refusal->headers));
    WebStep step;
    step.kind = WebStep::Kind::RunCommand;
    step.command = decision.command;
    return step;
}

WebReply commandReply(const WebCommandAnswer& answer)
{
    const QJsonObject object{
        {QStringLiteral("command"), webCommandName(answer.command)},
        {QStringLiteral("outcome"), outcomeWord(answer.outcome)},
        {QStringLiteral("text"), answer.text},
    };
    QList<HttpHeader> headers;
    if (answer.outcome == WebCommandAnswer::Outcome::NoAnswer)
        headers += HttpHeader{"Retry-After", "1"};
    return jsonReply(outcomeStatus(answer.outcome),
                     QJsonDocument(object).toJson(QJsonDocument::Compact), headers);
}

WebReply errorReply(int status, const QString& reason, const QList<HttpHeader>& headers)
{
    const QJsonObject object{{QStringLiteral("error"), reason}};
    return jsonReply(status, QJsonDocument(object).toJson(QJsonDocument::Compact), headers);
}

QString webOrigin(const NetAddress& peer)
{
    return QStringLiteral("web ") + peer.text();
}
