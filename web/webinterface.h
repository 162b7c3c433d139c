#pragma once

#include "toolkit/clock.h"
#include "web/apikey.h"
#include "web/keyfailures.h"
#include "web/trackersnapshot.h"
#include "web/webcommands.h"
#include "web/webhandler.h"
#include "web/weboptions.h"
#include "web/webserver.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class EngineHost;

// What a program gives its web interface.
struct WebSetup
{
    WebOptions options;
    QString stateFolder;            // the key, the certificate and the web stop's mark
    std::optional<QString> journal; // the journal's folder, where it keeps one
    // A stop from the web is kept in the state folder (the service's way):
    // a start after a restart waits for a start from the web.
    bool keepStop = false;
    // Each line also goes to stderr (the desktop program's way; the
    // service's stderr hears its journal's rows already).
    bool echo = false;
};

// A program's web interface: the key, the snapshot the engine publishes,
// the server and the commands it passes on, and what it tells the operator
// (status panel 1, and so the journal; stderr). Made on the host's thread
// once the engine runs there; stop() before the engine's thread retires, and
// the object goes only after it has.
class WebInterface : public QObject
{
public:
    WebInterface(EngineHost& host, WebSetup setup,
                 MonotonicClock monotonic = steadyMonotonicClock());
    ~WebInterface() override;

    // Listens, if the options ask for it: false, told once in status panel 1
    // and on stderr, when it cannot (no key, no certificate, no address);
    // tracking goes on either way.
    bool start();
    // Closes the server and its connections, answering the suspended ones.
    void stop();

    // The port listened on, 0 before start().
    std::uint16_t port() const { return server_ ? server_->port() : 0; }
    // A start from the web ended a web stop kept in the state folder, or no
    // stop is kept: whether the service's start may track.
    bool stoppedFromWeb() const;
    // Says in status panel 1 that the start found that stop, until a start
    // from the web ends it.
    void tellStopKept();

    // Why the server did not start, in status panel 1's words; empty once it has.
    const QString& failure() const { return failure_; }
    // Where the operator's browser finds it: "http://127.0.0.1:8780/", the
    // loopback address for a server on every address.
    QString url() const;
    // The certificate's SHA-256 where it serves HTTPS, else empty.
    const QString& fingerprint() const { return fingerprint_; }

private:
    WebCommandAnswer runCommand(WebCommand command, const QString& origin);
    void tell(const void* cause, const QString& line);
    void tellRefusedKeys();
    void fail(const QString& why);

    EngineHost& host_;
    const WebSetup setup_;
    KeyFailures failures_;
    std::unique_ptr<SnapshotPublisher> publisher_;
    std::unique_ptr<CommandWaiter> waiter_;
    std::unique_ptr<WebHandler> handler_;
    std::unique_ptr<WebServer> server_;
    QTimer refusedKeys_;
    QString failure_;
    QString fingerprint_;
    // The report causes: one for the commands, one for the refused keys, one
    // for the server's failure to start, one for a stop kept over a start.
    char commandsCause_ = 0;
    char keysCause_ = 0;
    char failureCause_ = 0;
    char stopKeptCause_ = 0;
};

// The web stop's mark in the state folder.
inline constexpr char kWebStopFileName[] = "web-stopped";

// --show-key and --new-key: the key of `folder` (made new for Renew), and,
// with TLS asked for, the certificate's fingerprint and pin, as lines to
// print; or one line saying why there is none. Exit status: 0 or 1.
struct WebKeyLines
{
    QStringList lines;
    QString error;
};
WebKeyLines webKeyLines(const QString& folder, WebKeyAction action, const WebOptions& options);
