// The real program on the simulated tracker, run as a separate process.

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString programPath()
{
    return qEnvironmentVariable("ZENITRA_BUILD_DIR") + QStringLiteral("/app/zenitra");
}

// The data-port writes of a state log, as (d0, d1) pairs.
QList<QPair<int, int>> loggedWrites(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QPair<int, int>> writes;
    static const QRegularExpression line(QStringLiteral(" d0=(\\d) d1=(\\d) "));
    for (const QByteArray& text : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(text));
        if (match.hasMatch())
            writes.append({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    return writes;
}

// Whether the process catches the signal yet (the SigCgt mask in /proc), so the
// test never races the program's start-up, however slow the machine.
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            const unsigned long long mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1U;
        }
    }
    return false;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void signalSwitchesTheDriveLinesOff_data();
    void signalSwitchesTheDriveLinesOff();
    void refusedStarts_data();
    void refusedStarts();
};

void TestEndToEnd::signalSwitchesTheDriveLinesOff_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("settleMs"); // how long the program runs before the signal
    QTest::newRow("SIGTERM during start-up") << SIGTERM << 0;
    QTest::newRow("SIGTERM while running") << SIGTERM << 1000;
    QTest::newRow("SIGINT") << SIGINT << 300;
    QTest::newRow("SIGHUP") << SIGHUP << 300;
}

void TestEndToEnd::signalSwitchesTheDriveLinesOff()
{
    QFETCH(int, signalNumber);
    QFETCH(int, settleMs);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("state.log"));
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Another writer on the port switches both drive lines on behind our back.
    program.start(programPath(), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                  QStringLiteral("--sim-log"), log, QStringLiteral("--sim-fault"),
                                  QStringLiteral("second-writer")});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signalNumber), 30000);
    QTest::qWait(settleMs);
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signalNumber);

    const QList<QPair<int, int>> writes = loggedWrites(log);
    QVERIFY2(writes.contains(QPair<int, int>(1, 1)), "no drive line was ever on");
    QCOMPARE(writes.last(), (QPair<int, int>(0, 0)));
}

void TestEndToEnd::refusedStarts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus")} << 2 << QStringLiteral("--bogus");
    QTest::newRow("simulation option with a real port")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/parport0"),
                       QStringLiteral("--sim-speed"), QStringLiteral("5")}
        << 2 << QStringLiteral("--sim-speed cannot be used with --port");
    QTest::newRow("port that does not exist")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--port"), QStringLiteral("/dev/parport-missing")}
        << 1 << QStringLiteral("/dev/parport-missing");
    QTest::newRow("state log that cannot be written")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--sim-log"), QStringLiteral("/nonexistent/dir/state.log")}
        << 1 << QStringLiteral("/nonexistent/dir/state.log");
}

void TestEndToEnd::refusedStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QProcess program;
    program.start(programPath(), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), status);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
