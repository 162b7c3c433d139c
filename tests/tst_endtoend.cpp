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
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestEndToEnd::signalSwitchesTheDriveLinesOff()
{
    QFETCH(int, signalNumber);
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
    // Give the window time to come up, so the signal meets the running event loop.
    QTest::qWait(1500);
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
