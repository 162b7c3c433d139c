// The web interface of the desktop program: the executable itself, on the
// simulated tracker with no screen (Qt's offscreen platform), served with
// --web and asked over a socket; its key shown and made anew by --show-key
// and --new-key; and an address it cannot listen on told once, on stderr,
// while tracking goes on.

#include "support/childprocess.h"
#include "support/httpask.h"
#include "web/apikey.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kProgram = QStringLiteral(ZENITRA_PROGRAM_PATH);

// The desktop program with a state folder and a state log of its own.
class Program
{
public:
    Program()
    {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.insert(QStringLiteral("XDG_STATE_HOME"), folder_.filePath("state"));
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath("config"));
        child_.setProcessEnvironment(environment_);
        // The windows read their places from the working folder: an empty
        // list, and no box about a missing one.
        QFile places(folder_.filePath(QStringLiteral("yerler.dat")));
        if (places.open(QIODevice::WriteOnly))
            places.close();
        child_.setWorkingDirectory(folder_.path());
    }
    ~Program() { killChild(child_); }

    void start(const QStringList& arguments)
    {
        child_.start(kProgram, arguments + QStringList{QStringLiteral("--sim-log"), logPath()});
    }
    // A start that prints and ends: its status and stdout.
    std::pair<int, QByteArray> runToTheEnd(const QStringList& arguments)
    {
        QProcess once;
        once.setProcessEnvironment(environment_);
        once.setWorkingDirectory(folder_.path());
        once.start(kProgram, arguments);
        once.waitForFinished(20000);
        return {once.exitCode(), once.readAllStandardOutput()};
    }
    bool stop()
    {
        signalChild(child_, SIGTERM);
        const bool ended = child_.waitForFinished(15000);
        stderr_ += child_.readAllStandardError();
        return ended && child_.exitStatus() == QProcess::NormalExit;
    }
    QByteArray standardError()
    {
        stderr_ += child_.readAllStandardError();
        return stderr_;
    }
    QByteArray key() const
    {
        QFile file(QDir(folder_.filePath("state/zenitra")).filePath(kApiKeyFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    QString logPath() const { return folder_.filePath(QStringLiteral("state.log")); }
    bool running() const { return child_.state() == QProcess::Running; }

private:
    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QProcess child_;
    QByteArray stderr_;
};

// Ankara on a June morning: automatic run moves the panel soon after its
// start's reset.
const QStringList kTracking{QStringLiteral("--automatic"),
                            QStringLiteral("--lat"),
                            QStringLiteral("39.93"),
                            QStringLiteral("--lon"),
                            QStringLiteral("32.86"),
                            QStringLiteral("--zone"),
                            QStringLiteral("+3"),
                            QStringLiteral("--dst"),
                            QStringLiteral("0"),
                            QStringLiteral("--sim-speed"),
                            QStringLiteral("8"),
                            QStringLiteral("--sim-clock"),
                            QStringLiteral("2026-06-21T09:00:00")};

bool drivenAtSomeTime(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = log.readAll();
    return text.contains("d0=1") || text.contains("d1=1");
}

} // namespace

class TestWebProgram : public QObject
{
    Q_OBJECT

private slots:
    void servesAndTakesCommands();
    void showsAndRenewsTheKey();
    void anAddressInUseIsToldOnce();
};

void TestWebProgram::servesAndTakesCommands()
{
    Program program;
    const std::uint16_t port = freeTcpPort();
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    program.start(kTracking + QStringList{QStringLiteral("--web"), QString::fromLatin1(host)});
    HttpAnswer status;
    QTRY_VERIFY_WITH_TIMEOUT(
        (status = askHttp("127.0.0.1", port, httpRequest("GET", "/api/status", host))).status ==
            200,
        20000);
    const QJsonObject object = QJsonDocument::fromJson(status.body).object();
    QCOMPARE(object.value(QStringLiteral("place"))
                 .toObject()
                 .value(QStringLiteral("latitudeDeg"))
                 .toDouble(),
             39.93);
    QCOMPARE(program.key().size(), ApiKey::kLength);

    // Once the panel has moved, the web stops everything, and the program
    // says so on stderr with where the stop came from.
    QTRY_VERIFY_WITH_TIMEOUT(drivenAtSomeTime(program.logPath()), 20000);
    const HttpAnswer stopped =
        askHttp("127.0.0.1", port,
                httpRequest("POST", "/api/command", host, {"X-Api-Key: " + program.key()},
                            R"({"command": "stop-all"})"));
    QCOMPARE(stopped.status, 200);
    QTRY_VERIFY(program.standardError().contains("zenitra: web 127.0.0.1: stop-all: "));
    // The snapshot follows within a tenth of a second.
    const auto automaticAndLines = [&] {
        const QJsonObject after =
            QJsonDocument::fromJson(
                askHttp("127.0.0.1", port, httpRequest("GET", "/api/status", host)).body)
                .object();
        const QJsonObject lines = after.value(QStringLiteral("lines")).toObject();
        return after.value(QStringLiteral("runs"))
                   .toObject()
                   .value(QStringLiteral("automatic"))
                   .toString() +
               (lines.value(QStringLiteral("d0")).toBool() ||
                        lines.value(QStringLiteral("d1")).toBool()
                    ? QStringLiteral(" driving")
                    : QStringLiteral(" off"));
    };
    QTRY_COMPARE(automaticAndLines(), QStringLiteral("idle off"));
    QVERIFY(program.stop());
}

void TestWebProgram::showsAndRenewsTheKey()
{
    Program program;
    // The first --show-key makes the key; the next shows the same one; a
    // --new-key replaces it, and the file holds what it printed.
    const auto [shownStatus, shown] = program.runToTheEnd({QStringLiteral("--show-key")});
    QCOMPARE(shownStatus, 0);
    QCOMPARE(shown.trimmed(), "web key: " + program.key());
    QCOMPARE(program.runToTheEnd({QStringLiteral("--show-key")}).second, shown);
    const auto [renewedStatus, renewed] = program.runToTheEnd({QStringLiteral("--new-key")});
    QCOMPARE(renewedStatus, 0);
    QVERIFY(renewed != shown);
    QCOMPARE(renewed.trimmed(), "web key: " + program.key());
}

void TestWebProgram::anAddressInUseIsToldOnce()
{
    // Another program holds the port.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(holder, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const QString web = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));

    Program program;
    program.start(kTracking + QStringList{QStringLiteral("--web"), web});
    // Tracking goes on: the panel moves.
    QTRY_VERIFY_WITH_TIMEOUT(drivenAtSomeTime(program.logPath()), 30000);
    QVERIFY(program.running());
    QVERIFY(program.stop());
    ::close(holder);
    const QByteArray told = "Web arayüzü açılamadı: cannot listen on " + web.toUtf8() +
                            ": Address already in use; takip sürüyor";
    QCOMPARE(program.standardError().count(told), 1);
}

QTEST_GUILESS_MAIN(TestWebProgram)
#include "tst_webprogram.moc"
