#pragma once

#include "web/apikey.h"
#include "web/netaddress.h"
#include "web/webcommand.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

// Who may ask the web interface what: a request's facts in, a refusal or
// the route out, with nothing of a server in between, so that the server
// and its fuzzer ask the same function.
//
// A command's route is allowed before its body is read; the body then goes
// through decideCommand(), which names the command or refuses it. Nothing
// acts on a command that decideCommand() has not named.

using HttpHeader = std::pair<QByteArray, QByteArray>;

// What a request says about itself.
struct WebRequest
{
    QByteArray method;
    QByteArray path;                 // as sent, before any decoding, without the query
    std::optional<QByteArray> query; // what followed a '?', empty when nothing did
    QList<HttpHeader> headers;       // as sent: names in any case, perhaps repeated
    qint64 bodySize = 0;             // declared, or read so far
    NetAddress peer;
    bool tls = false;
};

// A request target split at its first '?' into the path and the query.
std::pair<QByteArray, std::optional<QByteArray>> splitTarget(QByteArrayView target);

// What the server was started with.
struct WebPolicySettings
{
    ApiKey key;
    ListenAddress bound;
    QStringList names;      // --web-name: host names the server is reached by
    QList<Network> allowed; // --web-allow: networks plain HTTP is taken from
    bool control = false;   // --web-control: commands that move the panel
};

// The interface's answers, each at one path.
enum class WebRoute
{
    Status,     // GET /api/status
    JournalDay, // GET /api/journal/YYYY-MM-DD
    Command,    // POST /api/command
    Page,       // GET /, /zenitra.js, /zenitra.css: the page, read without a key
    JournalCsv, // GET /api/journal/YYYY-MM-DD.csv: the day's file as the journal keeps it
};

// The page's files.
enum class WebPage
{
    Document,   // "/"
    Script,     // "/zenitra.js"
    StyleSheet, // "/zenitra.css"
};

// An answer refused: its HTTP status, a short reason in English for the
// answer's {"error": ...} (never anything of the request's own), and the
// headers that status asks for (Allow, WWW-Authenticate).
struct WebRefusal
{
    int status = 400;
    QString reason;
    QList<HttpHeader> headers;
};

struct WebDecision
{
    std::optional<WebRefusal> refusal; // none: allowed
    WebRoute route = WebRoute::Status;
    QDate day;                                // JournalDay's and JournalCsv's
    WebPage page = WebPage::Document;         // Page's
    WebCommand command = WebCommand::StopAll; // decideCommand()'s
    // A key was offered and was not the key: the answer waits
    // (KeyFailures) and the refusal is counted.
    bool wrongKey = false;
    // The key was offered and was the key: the peer's wait starts afresh.
    bool keyMatched = false;

    bool allowed() const { return !refusal.has_value(); }
};

// The most a request's headers may hold, counted as on the wire (name, ": ",
// value, CRLF), and the most a command's body may.
inline constexpr qint64 kMostHeaderBytes = 8 * 1024;
inline constexpr qint64 kMostBodyBytes = 4 * 1024;

// Whether `request` may go on, and where.
WebDecision decideRequest(const WebRequest& request, const WebPolicySettings& settings);

// A command's body, {"command": "stop-all"}: the command, or a 400 refusal.
std::optional<WebCommand> parseCommand(QByteArrayView body, QString& refusal);

// A command's body as the settings allow it: the command, or a 400 for a
// body that names none, a 403 for one that moves the panel without --web-control.
WebDecision decideCommand(QByteArrayView body, const WebPolicySettings& settings);

// The headers every answer carries, whatever it says: nothing from
// elsewhere is loaded, sniffed, framed, told where it came from or kept.
// No cookie and no CORS header is ever sent.
inline constexpr std::array<std::pair<const char*, const char*>, 5> kAnswerHeaders = {{
    {"Content-Security-Policy", "default-src 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
}};
