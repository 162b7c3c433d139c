#pragma once

#include "web/journaljson.h"
#include "web/keyfailures.h"
#include "web/requestpolicy.h"
#include "web/webcommand.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

struct WebCommandAnswer;

// What the server says to one request, beyond the headers every answer
// carries (kAnswerHeaders): always a JSON body.
struct WebReply
{
    int status = 200;
    QList<HttpHeader> headers; // Content-Type first, then what the status asks for
    QByteArray body;
};

// One of the page's files, as it is sent.
struct WebPageFile
{
    QByteArray contentType;
    QByteArray bytes;
};

// Where the answers come from, so that the handling is the same over the
// engine's snapshot or a fixed one.
struct WebSources
{
    // The page's files (the program's own, built in).
    std::function<WebPageFile(WebPage page)> page;
    // The latest GET /api/status body, empty before the first snapshot.
    std::function<QByteArray()> status;
    // The journal's file of a day, which may be missing; none where the
    // program keeps no journal.
    std::function<QString(QDate day)> journalDay;
    qsizetype journalRowLimit = kJournalDayRowLimit;
};

// What the server does next with a request.
struct WebStep
{
    enum class Kind
    {
        Answer,     // send `reply`, after `wait`
        ReadBody,   // a command's headers passed: read its body, then onBody()
        RunCommand, // run `command`, then send commandReply() of its answer
    };
    Kind kind = Kind::Answer;
    WebReply reply;
    // A wrong key's answer waits, the connection suspended meanwhile.
    std::chrono::milliseconds wait{0};
    WebCommand command = WebCommand::StopAll;
};

// The server's handling of one request, from its facts to its answer, with
// no socket in between: the server asks it at the request's headers and
// again at its body, and the fuzzer asks it the same way. Every call may come
// on any of the server's threads at once.
class WebHandler
{
public:
    WebHandler(WebPolicySettings settings, WebSources sources, KeyFailures& failures);

    // The request's headers are in.
    WebStep onHeaders(const WebRequest& request) const;
    // A command's body is in, whole: `request` is the one onHeaders() passed.
    WebStep onBody(const WebRequest& request, QByteArrayView body) const;

private:
    const WebPolicySettings settings_;
    const WebSources sources_;
    KeyFailures& failures_;
};

// The page's files as the program holds them (built in, read once).
WebPageFile builtInPageFile(WebPage page);

// A command's answer as the server sends it: 200 for done and already so,
// 409 for refused, 503 for no answer from the tracker, with
// {"command", "outcome" ("done", "already-so", "refused", "no-answer"), "text"}.
WebReply commandReply(const WebCommandAnswer& answer);

// {"error": reason} with `status`; the headers a refusal asks for.
WebReply errorReply(int status, const QString& reason, const QList<HttpHeader>& headers = {});

// "web 192.168.1.20": who asked, for the journal.
QString webOrigin(const NetAddress& peer);
