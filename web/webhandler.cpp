/*
 * Turns one web request into its answer in at most two steps, without a socket. onHeaders() has
 * decideRequest() judge the request, reports the key's result to the failure counter, and then
 * either builds the whole reply or, for a command, asks for the body. onBody() checks the body and
 * names the command to run; running it is the caller's part, and commandReply() words the result.
 * The handler's own settings and sources are const, so the failure counter is what its calls
 * change between them.
 */
#include "web/webhandler.h"

#include "journal/journalreader.h"
#include "web/webcommands.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

constexpr char kJson[] = "application/json; charset=utf-8";

// Content-Type goes in ahead of the caller's headers, which keeps the order WebReply promises.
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
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when Outcome grows. Done shares the return after the switch.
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

// AlreadySo counts as success, because the state asked for holds; a client that needs the
// difference reads the outcome word in the body.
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

// The counter is held by reference and must outlive the handler. The sources run on whichever
// server thread asks, so they must bear being called from several at once.
WebHandler::WebHandler(WebPolicySettings settings, WebSources sources, KeyFailures& failures)
    : settings_(std::move(settings)), sources_(std::move(sources)), failures_(failures)
{
}

WebStep WebHandler::onHeaders(const WebRequest& request) const
{
    const WebDecision decision = decideRequest(request, settings_);
    // This comes before the general refusal because only a wrong key's answer carries the wait
    // that failed() gives for the peer. decideRequest() has to fill in the refusal whenever it
    // sets wrongKey, as it is read here without a test.
    if (decision.wrongKey)
        return answer(errorReply(decision.refusal->status, decision.refusal->reason,
                                 decision.refusal->headers),
                      failures_.failed(request.peer));
    // A matching key is reported even when the request is refused just below on other grounds.
    if (decision.keyMatched)
        failures_.succeeded(request.peer);
    if (decision.refusal)
        return answer(errorReply(decision.refusal->status, decision.refusal->reason,
                                 decision.refusal->headers));

    switch (decision.route) {
    case WebRoute::Status: {
        const QByteArray body = sources_.status ? sources_.status() : QByteArray();
        // An empty body, from a missing source or from the time before the first snapshot, fails
        // this test as well. The splice below needs the leading brace.
        if (!body.startsWith('{'))
            return answer(errorReply(503, QStringLiteral("the tracker has told nothing yet"),
                                     {{"Retry-After", "1"}}));
        // What the page may offer besides: the commands that move the panel,
        // the journal's days.
        const QByteArray web = QByteArrayLiteral("{\"web\":{\"control\":") +
                               (settings_.control ? "true" : "false") +
                               ",\"journal\":" + (sources_.journalDay ? "true" : "false") + "}";
        // The text in web is still an open object, and the status body loses its first brace, so
        // the two join into one: {"a":1} becomes {"web":{...},"a":1}. A bare {} has size 2 and
        // gets no comma, which would otherwise stand before the closing brace.
        return answer(jsonReply(200, web + (body.size() > 2 ? "," : "") + body.sliced(1)));
    }
    case WebRoute::JournalDay:
    case WebRoute::JournalCsv: {
        if (!sources_.journalDay)
            return answer(errorReply(404, QStringLiteral("this program keeps no journal "
                                                         "(--journal FOLDER)")));
        const QString path = sources_.journalDay(decision.day);
        if (decision.route == WebRoute::JournalDay)
            return answer(jsonReply(200, journalDayJson(path, sources_.journalRowLimit)));
        // The CSV route tells a day without a file (404) from a file that could not be read (500),
        // so found is tested before error.
        const JournalDayBytes file = readJournalDayBytes(path);
        if (!file.found)
            return answer(errorReply(404, QStringLiteral("the journal has no file of that day")));
        if (!file.error.isEmpty())
            return answer(errorReply(500, file.error));
        WebReply reply;
        reply.headers += HttpHeader{"Content-Type", "text/csv; charset=utf-8"};
        reply.headers += HttpHeader{"Content-Disposition",
                                    "attachment; filename=\"zenitra-" +
                                        decision.day.toString(Qt::ISODate).toLatin1() + ".csv\""};
        reply.body = file.bytes;
        return answer(std::move(reply));
    }
    case WebRoute::Page: {
        WebPageFile file = sources_.page ? sources_.page(decision.page) : WebPageFile{};
        // An empty content type means no page, whether the source is missing or builtInPageFile()
        // could not open its resource.
        if (file.contentType.isEmpty())
            return answer(errorReply(404, QStringLiteral("there is no such page")));
        WebReply reply;
        reply.headers += HttpHeader{"Content-Type", std::move(file.contentType)};
        reply.body = std::move(file.bytes);
        return answer(std::move(reply));
    }
    // A command is the one route that leaves the switch; the other cases return their answers
    // inside it.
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

WebPageFile builtInPageFile(WebPage page)
{
    struct Named
    {
        WebPage page;
        const char* resource;
        const char* contentType;
    };
    static constexpr Named kFiles[] = {
        {WebPage::Document, ":/zenitra-web/index.html", "text/html; charset=utf-8"},
        {WebPage::Script, ":/zenitra-web/zenitra.js", "text/javascript; charset=utf-8"},
        {WebPage::StyleSheet, ":/zenitra-web/zenitra.css", "text/css; charset=utf-8"},
    };
    for (const Named& named : kFiles) {
        if (named.page != page)
            continue;
        // A resource that does not open gives an empty WebPageFile, which onHeaders() answers with
        // 404.
        QFile file(QString::fromLatin1(named.resource));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return {named.contentType, file.readAll()};
    }
    return {};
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
    // Building the object through QJsonDocument escapes quotes and line breaks, so a reason may
    // hold text such as a file error as it stands.
    const QJsonObject object{{QStringLiteral("error"), reason}};
    return jsonReply(status, QJsonDocument(object).toJson(QJsonDocument::Compact), headers);
}

QString webOrigin(const NetAddress& peer)
{
    return QStringLiteral("web ") + peer.text();
}
