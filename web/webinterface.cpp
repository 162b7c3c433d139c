/*
 * Puts the web server together and joins it to the engine. start() obtains the key and, with TLS,
 * the certificate, then builds the handler and the server on them; a failure on the way goes to
 * fail(), which keeps its text and reports it. The server's commands pass through runCommand(),
 * which waits for the engine's answer and, where stops are kept, writes or removes a mark file in
 * the state folder. Lines for the operator go through tell(), which posts them to the engine's
 * thread under a cause that sorts them by kind.
 */
#include "web/webinterface.h"

#include "journal/journalrow.h"
#include "toolkit/statusreports.h"
#include "tracker/enginehost.h"
#include "web/statusjson.h"
#include "web/tlscertificate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::chrono::minutes kRefusedKeysEvery{1};

QString stopMarkPath(const QString& folder)
{
    return QDir(folder).filePath(QString::fromLatin1(kWebStopFileName));
}

// The mark of a stop from the web, on the disk before the answer goes: a
// restart after a power cut keeps it.
QString writeStopMark(const QString& folder, const QString& origin)
{
    const QString path = stopMarkPath(folder);
    const QByteArray name = QFile::encodeName(path);
    // O_TRUNC replaces an earlier mark, O_NOFOLLOW makes the open fail if the path is a symbolic
    // link, and 0600 leaves the file to its owner.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray text = QStringLiteral("stopped from the %1 at %2\n")
                                .arg(origin, QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                                .toUtf8();
    // The mark counts as written only when the whole text went out and fsync() succeeded; a failed
    // or short write skips the fsync().
    const bool written =
        ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size() &&
        ::fsync(fd) == 0;
    // Saved first, because close() may change errno before the message is made.
    const int error = errno;
    ::close(fd);
    if (!written)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    return QString();
}

QString removeStopMark(const QString& folder)
{
    const QString path = stopMarkPath(folder);
    // A mark that does not exist is no error: its absence is what was asked for.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

bool stops(WebCommand command)
{
    return command == WebCommand::StopAll || command == WebCommand::AutomaticStop;
}

// The names and addresses a certificate is made for: the ones the server
// is reached by.
QList<NetAddress> certificateAddresses(const WebOptions& options)
{
    // Both loopback addresses are in the list whatever the options say. The listening address
    // joins them only if it names one host: the two wildcard forms, which url() also replaces, are
    // left out, and so is a repeated loopback.
    QList<NetAddress> addresses{NetAddress::fromIpv4(0x7f000001u), *NetAddress::parse(u"::1")};
    if (options.listen && options.listen->address != NetAddress{} &&
        options.listen->address != NetAddress::fromIpv4(0) &&
        !addresses.contains(options.listen->address))
        addresses += options.listen->address;
    return addresses;
}

QStringList certificateNames(const WebOptions& options)
{
    QStringList names{QStringLiteral("localhost")};
    for (const QString& name : options.names) {
        if (!names.contains(name))
            names += name;
    }
    return names;
}

// start() and webKeyLines() both come through here, so with the same options they ask for a
// certificate with the same names and addresses.
TlsCredentialsResult credentialsOf(const QString& folder, const WebOptions& options)
{
    return loadOrCreateTlsCredentials(folder, certificateNames(options),
                                      certificateAddresses(options));
}

} // namespace

// The publisher is made here and not in start(), so it can follow the engine from its set-up on,
// whether or not a server ever opens.
WebInterface::WebInterface(EngineHost& host, WebSetup setup, MonotonicClock monotonic)
    : host_(host), setup_(std::move(setup)), failures_(monotonic),
      publisher_(std::make_unique<SnapshotPublisher>(host, monotonic))
{
    // The waiter calls this on the engine's thread, once the command has run or been dropped. The
    // addresses of the cause members serve as keys for the reports.
    waiter_ = std::make_unique<CommandWaiter>(
        host, [this](const QString& line) { tell(&commandsCause_, line); });
    // Refused keys are told in batches, so a row of wrong keys does not raise a report for each
    // request. The timer runs only once start() has succeeded.
    refusedKeys_.setInterval(kRefusedKeysEvery);
    connect(&refusedKeys_, &QTimer::timeout, this, [this] { tellRefusedKeys(); });
}

WebInterface::~WebInterface()
{
    stop();
}

bool WebInterface::start()
{
    if (!setup_.options.listen)
        return false;
    const ListenAddress address = *setup_.options.listen;
    // The key comes before everything else: without one no server is built.
    const ApiKeyResult key = loadOrCreateApiKey(setup_.stateFolder);
    if (!key.key) {
        fail(key.error);
        return false;
    }
    WebServerSettings serverSettings;
    serverSettings.address = address;
    if (setup_.options.tls) {
        const TlsCredentialsResult tls = credentialsOf(setup_.stateFolder, setup_.options);
        if (!tls.credentials) {
            fail(tls.error);
            return false;
        }
        fingerprint_ = tls.credentials->fingerprint;
        serverSettings.tlsCertificate = tls.credentials->certificatePem;
        serverSettings.tlsPrivateKey = tls.credentials->privateKeyPem;
    }

    WebPolicySettings policy{*key.key, address, setup_.options.names, setup_.options.allowed,
                             setup_.options.control};
    WebSources sources;
    // The shared pointer keeps the snapshot alive while it is turned into JSON, even if a newer
    // one is published meanwhile. No snapshot gives an empty body, which the handler answers with
    // 503.
    sources.status = [this] {
        const std::shared_ptr<const TrackerSnapshot> snapshot = publisher_->latest();
        return snapshot ? statusJson(*snapshot) : QByteArray();
    };
    sources.page = builtInPageFile;
    // Without a journal the source stays empty; the handler then answers the journal routes with
    // 404 and tells the page there is none.
    if (const std::optional<QString> journal = setup_.journal)
        sources.journalDay = [folder = *journal](QDate day) { return journalDayPath(folder, day); };
    handler_ = std::make_unique<WebHandler>(std::move(policy), std::move(sources), failures_);
    server_ =
        std::make_unique<WebServer>(*handler_, [this](WebCommand command, const QString& origin) {
            return runCommand(command, origin);
        });
    if (const QString error = server_->start(serverSettings); !error.isEmpty()) {
        // The server was built on a reference to the handler, so it goes first.
        server_.reset();
        handler_.reset();
        fail(error);
        return false;
    }
    refusedKeys_.start();
    return true;
}

void WebInterface::stop()
{
    refusedKeys_.stop();
    if (server_)
        server_->stop();
    // After the server has stopped, so that refusals counted since the timer's last tick are still
    // told.
    tellRefusedKeys();
}

QString WebInterface::url() const
{
    if (!setup_.options.listen)
        return QString();
    // A wildcard address cannot be opened in a browser as a destination, so the loopback address
    // of the same family is shown in its place.
    ListenAddress shown = *setup_.options.listen;
    if (shown.address == NetAddress{})
        shown.address = *NetAddress::parse(u"::1");
    else if (shown.address == NetAddress::fromIpv4(0))
        shown.address = NetAddress::fromIpv4(0x7f000001u);
    if (server_)
        shown.port = server_->port();
    return (setup_.options.tls ? QStringLiteral("https://") : QStringLiteral("http://")) +
           shown.text() + u'/';
}

bool WebInterface::stoppedFromWeb() const
{
    // The file's existence is the whole test; its text is for people. With keepStop off, a mark
    // left in the folder is ignored.
    return setup_.keepStop && QFile::exists(stopMarkPath(setup_.stateFolder));
}

WebCommandAnswer WebInterface::runCommand(WebCommand command, const QString& origin)
{
    // Blocks the calling server thread until the answer comes or the waiter's limit runs out, so
    // it must not be called on the engine's thread.
    WebCommandAnswer answer = waiter_->run(command, origin);
    if (!setup_.keepStop)
        return answer;
    using Outcome = WebCommandAnswer::Outcome;
    QString error;
    // AlreadySo leaves a mark too: a stop asked for while nothing ran should still hold after a
    // restart.
    if (stops(command) && (answer.outcome == Outcome::Done || answer.outcome == Outcome::AlreadySo))
        error = writeStopMark(setup_.stateFolder, origin);
    else if (command == WebCommand::AutomaticStart && answer.outcome == Outcome::Done) {
        // Only a start that was carried out lifts the mark; a refused one leaves it in place.
        error = removeStopMark(setup_.stateFolder);
        EngineHost& host = host_;
        // The same key under which tellStopKept() raised its line, so that the waiting notice goes
        // once automatic run has started.
        const void* cause = &stopKeptCause_;
        host.toEngine([&host, cause] { host.statusReports().clear(cause); });
    }
    if (!error.isEmpty())
        tell(&failureCause_, QStringLiteral("Web'den durdurma kaydı yazılamadı: %1").arg(error));
    return answer;
}

void WebInterface::tellStopKept()
{
    tell(&stopKeptCause_, QStringLiteral("Web'den durduruldu; takip, web'den otomatik çalışma "
                                         "başlatılana kadar bekliyor"));
}

void WebInterface::tell(const void* cause, const QString& line)
{
    if (setup_.echo) {
        std::fprintf(stderr, "zenitra: %s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
    // The posted work captures the host and a copy of the line, not this object, so it does not
    // depend on the interface or the caller's string still being there when it runs.
    EngineHost& host = host_;
    host.toEngine([&host, cause, line] { host.statusReports().raise(cause, line); });
}

void WebInterface::tellRefusedKeys()
{
    for (const QString& line : failures_.takeCounts())
        tell(&keysCause_, line);
}

void WebInterface::fail(const QString& why)
{
    // The text is kept as well as reported, and tracking goes on without the web.
    failure_ = QStringLiteral("Web arayüzü açılamadı: %1; takip sürüyor").arg(why);
    tell(&failureCause_, failure_);
}

WebKeyLines webKeyLines(const QString& folder, WebKeyAction action, const WebOptions& options)
{
    // Renew replaces the key; any other action shows the one there is, or makes the first.
    const ApiKeyResult key =
        action == WebKeyAction::Renew ? renewApiKey(folder) : loadOrCreateApiKey(folder);
    if (!key.key)
        return {{}, key.error};
    WebKeyLines told;
    // This line holds the key itself in plain text, so whoever prints it must treat the output as
    // secret.
    told.lines += QStringLiteral("web key: ") + QString::fromLatin1(key.key->revealed());
    if (options.tls) {
        const TlsCredentialsResult tls = credentialsOf(folder, options);
        // A certificate error returns no lines, not even the key's, so the caller gets either the
        // full set or a reason.
        if (!tls.credentials)
            return {{}, tls.error};
        told.lines += QStringLiteral("certificate SHA-256: ") + tls.credentials->fingerprint;
        told.lines += QStringLiteral("public key pin (curl --pinnedpubkey): ") +
                      tls.credentials->publicKeyPin;
    }
    return told;
}
