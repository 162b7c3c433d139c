// The real program on the simulated tracker, run as a separate process.

#include "journal/journalrow.h"
#include "support/xserver.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <optional>

namespace {

// The program reads its places from its working folder and reports a missing
// file in a box at start; an empty file starts it quietly.
void writeEmptyPlacesFile(const QTemporaryDir& dir)
{
    QFile file(dir.filePath(QStringLiteral("yerler.dat")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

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

// Whether the signal is in one of the process's signal masks in /proc
// ("SigCgt:" caught, "SigIgn:" ignored).
bool inMask(qint64 pid, const QByteArray& field, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const unsigned long long mask =
                line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1U;
        }
    }
    return false;
}

// The lines of a state log as it stands on disk.
QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The t= seconds and the clock= time of a state-log line.
QRegularExpressionMatch stamps(const QString& line)
{
    static const QRegularExpression stamp(QStringLiteral("^t=(\\S+) clock=(\\S*) "));
    return stamp.match(line);
}

double secondsOf(const QString& line)
{
    return stamps(line).captured(1).toDouble();
}

QDateTime clockOf(const QString& line)
{
    return QDateTime::fromString(stamps(line).captured(2), Qt::ISODate);
}

// Whether the process catches the signal yet, so the test never races the
// program's start-up, however slow the machine.
bool catches(qint64 pid, int signalNumber)
{
    return inMask(pid, "SigCgt:", signalNumber);
}

// Waits for the program's end and reads what it wrote to standard error into
// `errors`; says how the end differs from a normal one with `status`, or
// nothing when it does not. A sanitizer's report on the way out (a leak)
// changes how the program ends, and the report is in what it wrote.
QString unlikeAnEndWith(QProcess& program, int status, QString& errors)
{
    if (!program.waitForFinished(10000))
        return QStringLiteral("did not end");
    errors = QString::fromUtf8(program.readAllStandardError());
    if (program.exitStatus() == QProcess::NormalExit && program.exitCode() == status)
        return {};
    return QStringLiteral("ended with status %1, not %2:\n%3")
        .arg(program.exitCode())
        .arg(status)
        .arg(errors);
}

// The program as started after a plain ssh login, where no screen is named,
// and then with the NAME=VALUE entries given; in a folder of its own with an
// empty places file, and without a core file should Qt abort.
struct ScreenlessRun
{
    explicit ScreenlessRun(const QStringList& entries)
    {
        writeEmptyPlacesFile(dir);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        for (const QString& entry : entries)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(dir.path());
        program.setChildProcessModifier([] {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
        });
    }

    QTemporaryDir dir;
    QProcess program;
};

const QString kNoScreen = QStringLiteral("zenitra: ekran yok (");

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void signalSwitchesTheDriveLinesOff_data();
    void signalSwitchesTheDriveLinesOff();
    void hangUpIgnoredAtStartIsKept();
    void refusedStarts_data();
    void refusedStarts();
    void stateLogIsOnDiskAsItHappens_data();
    void stateLogIsOnDiskAsItHappens();
    void helpMakesNoJournalFolder();
    void answersWithoutAScreen_data();
    void answersWithoutAScreen();
    void leavesANamedScreenToQt_data();
    void leavesANamedScreenToQt();
    void startsOnTheScreenItIsGiven_data();
    void startsOnTheScreenItIsGiven();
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
    writeEmptyPlacesFile(dir);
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

void TestEndToEnd::hangUpIgnoredAtStartIsKept()
{
    QTemporaryDir dir;
    writeEmptyPlacesFile(dir);
    const QString log = dir.filePath(QStringLiteral("state.log"));
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As nohup starts it: the hang-up ignored from the first instruction on.
    program.setChildProcessModifier([] { std::signal(SIGHUP, SIG_IGN); });
    program.start(programPath(), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                  QStringLiteral("--sim-log"), log, QStringLiteral("--sim-fault"),
                                  QStringLiteral("second-writer")});
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    QTRY_VERIFY_WITH_TIMEOUT(catches(pid, SIGTERM), 30000);
    QVERIFY(inMask(pid, "SigIgn:", SIGHUP));
    QVERIFY(!catches(pid, SIGHUP));

    ::kill(static_cast<pid_t>(pid), SIGHUP);
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    // Had the hang-up been acted on, it would have ended the program first
    // and the status would be SIGHUP's.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);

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
    // A pipe or a device could block the windows' thread on every write.
    QTest::newRow("state log that is the terminal's pipe")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--sim-log"), QStringLiteral("/dev/stdout")}
        << 1
        << QStringLiteral(
               "cannot write the state log '/dev/stdout': /dev/stdout is no regular file");
    QTest::newRow("journal folder that cannot be made")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--journal"), QStringLiteral("/dev/null/journal")}
        << 2 << QStringLiteral("Günlük klasörü kullanılamıyor: /dev/null/journal");
    QTest::newRow("state log that is a device")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("--sim-log"), QStringLiteral("/dev/null")}
        << 1
        << QStringLiteral("cannot write the state log '/dev/null': /dev/null is no regular file");
}

void TestEndToEnd::refusedStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QProcess program;
    program.start(programPath(), arguments);
    QString errors;
    const QString unlike = unlikeAnEndWith(program, status, errors);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

void TestEndToEnd::stateLogIsOnDiskAsItHappens_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGKILL") << SIGKILL; // nothing at all runs on the way out
    QTest::newRow("SIGTERM") << SIGTERM; // the way out writes lines of its own
}

void TestEndToEnd::stateLogIsOnDiskAsItHappens()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    writeEmptyPlacesFile(dir);
    const QString log = dir.filePath(QStringLiteral("state.log"));
    const QString journal = dir.filePath(QStringLiteral("journal"));
    const QString journalDay = QDir(journal).filePath(QStringLiteral("2007-06-21.csv"));
    const QDateTime clockStart(QDate(2007, 6, 21), QTime(5, 0, 0));
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The home switch sticks open as the program starts: a status change at
    // once, on a clock that runs a minute a second.
    program.start(programPath(),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                   QStringLiteral("--sim-log"), log, QStringLiteral("--sim-clock"),
                   clockStart.toString(Qt::ISODate), QStringLiteral("--sim-clock-rate"),
                   QStringLiteral("60"), QStringLiteral("--sim-fault"),
                   QStringLiteral("home-stuck-open"), QStringLiteral("--journal"), journal});
    QVERIFY(program.waitForStarted());
    // It catches signals only once the simulator and its log are set up.
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), SIGTERM), 30000);

    QStringList running = logLines(log);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(!running.isEmpty());
    const QString first = running.first();
    QVERIFY2(first.contains(QLatin1String(" s4=0 ")), qPrintable(first));
    QVERIFY2(clockOf(first) >= clockStart, qPrintable(first));

    // A minute and a half later on the program's clock, the line still holds
    // the moment it was made.
    QTest::qWait(1500);
    QCOMPARE(program.state(), QProcess::Running);
    // What the start wrote (the creation switches both drive lines off) is all
    // there by now; anything after it is the way out's.
    running = logLines(log);
    QCOMPARE(running.first(), first);
    // So is the journal's every row, each whole.
    const QStringList journalRunning = logLines(journalDay);
    QVERIFY(journalRunning.size() >= 2); // the header, the start
    for (const QString& row : journalRunning.mid(1))
        QVERIFY2(parseJournalRow(row.toUtf8()), qPrintable(row));
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(10000));

    const QStringList after = logLines(log);
    QCOMPARE(after.mid(0, running.size()), running); // nothing lost, nothing rewritten
    const QStringList journalAfter = logLines(journalDay);
    QCOMPARE(journalAfter.mid(0, journalRunning.size()), journalRunning);
    if (signalNumber == SIGKILL) {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(journalAfter, journalRunning); // no end row: nothing runs on the way out
        return;
    }
    QVERIFY2(journalAfter.last().contains(QLatin1String(",program-end,")),
             qPrintable(journalAfter.last()));
    // The way out ran to its end, the sanitizers' leak check included.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signalNumber);
    // The lines of the way out carry their own, later moment.
    QVERIFY(after.size() > running.size());
    for (const QString& line : after.mid(running.size())) {
        QVERIFY2(secondsOf(line) >= secondsOf(first) + 1.5, qPrintable(line));
        QVERIFY2(clockOf(first).secsTo(clockOf(line)) >= 60 * 1.5 - 1, qPrintable(line));
    }
}

// The folder is made when the program starts running, not to answer --help.
void TestEndToEnd::helpMakesNoJournalFolder()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("state/journal"));
    QProcess program;
    program.start(programPath(), {QStringLiteral("--journal"), journal, QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("state"))));
}

void TestEndToEnd::answersWithoutAScreen_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errors"); // how standard error begins, in one line
    QTest::addColumn<QString>("output"); // how standard output begins

    const QStringList none;
    QTest::newRow("nothing named") << none << none << 2 << kNoScreen << QString();
    QTest::newRow("each named but empty")
        << QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY="),
                       QStringLiteral("QT_QPA_PLATFORM=")}
        << none << 2 << kNoScreen << QString();
    // Qt's own options other than the platform's give no screen either.
    QTest::newRow("Qt's style option")
        << none << QStringList{QStringLiteral("-style"), QStringLiteral("fusion")} << 2 << kNoScreen
        << QString();
    QTest::newRow("--help") << none << QStringList{QStringLiteral("--help")} << 0 << QString()
                            << QStringLiteral("Usage: zenitra ");
    // What is wrong with the line is the first thing to mend.
    QTest::newRow("a bad line") << none << QStringList{QStringLiteral("--bogus")} << 2
                                << QStringLiteral("zenitra: unknown option '--bogus'") << QString();
}

void TestEndToEnd::answersWithoutAScreen()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, errors);
    QFETCH(QString, output);
    ScreenlessRun run(environment);
    QProcess& program = run.program;
    // The answer comes before anything is made: no journal folder either.
    const QString journal = run.dir.filePath(QStringLiteral("journal"));
    program.start(programPath(), arguments + QStringList{QStringLiteral("--journal"), journal});
    QString said;
    const QString unlike = unlikeAnEndWith(program, status, said);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    const QStringList lines = said.split(u'\n', Qt::SkipEmptyParts);
    if (errors.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(said));
    } else {
        QVERIFY2(lines.value(0).startsWith(errors), qPrintable(said));
        if (errors == kNoScreen) {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(QLatin1String("QT_QPA_PLATFORM=")), qPrintable(said));
        }
    }
    QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).startsWith(output));
    QVERIFY(!QFileInfo::exists(journal));
}

void TestEndToEnd::leavesANamedScreenToQt_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    // Screens that are named but not there: Qt's own start fails on them,
    // and the program does not answer for it.
    QTest::newRow("WAYLAND_DISPLAY")
        << QStringList{QStringLiteral("WAYLAND_DISPLAY=zenitra-nowhere")} << QStringList();
    QTest::newRow("DISPLAY") << QStringList{QStringLiteral("DISPLAY=:zenitra-nowhere")}
                             << QStringList();
    QTest::newRow("-display") << QStringList()
                              << QStringList{QStringLiteral("-display"),
                                             QStringLiteral(":zenitra-nowhere")};
}

void TestEndToEnd::leavesANamedScreenToQt()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    ScreenlessRun run(environment);
    QProcess& program = run.program;
    program.start(programPath(), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(!said.contains(kNoScreen), qPrintable(said));
    QVERIFY2(program.exitStatus() != QProcess::NormalExit || program.exitCode() != 2,
             qPrintable(said));
}

void TestEndToEnd::startsOnTheScreenItIsGiven_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onX"); // on a private X server, named by DISPLAY

    // The tests' and the install check's way.
    QTest::newRow("QT_QPA_PLATFORM")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} << QStringList() << false;
    QTest::newRow("-platform") << QStringList()
                               << QStringList{QStringLiteral("-platform"),
                                              QStringLiteral("offscreen")}
                               << false;
    QTest::newRow("DISPLAY") << QStringList() << QStringList() << true;
}

void TestEndToEnd::startsOnTheScreenItIsGiven()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, onX);
    if (onX && !XServer::available())
        QSKIP("no Xvfb to give the program a display of its own");
    std::optional<XServer> x;
    if (onX) {
        x.emplace();
        QVERIFY2(!x->display().isEmpty(), "the X server did not start");
        environment.append(QStringLiteral("DISPLAY=") + x->display());
    }
    ScreenlessRun run(environment);
    QProcess& program = run.program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programPath(), arguments);
    QVERIFY(program.waitForStarted());
    // It catches signals once it is set up, past the platform's start.
    QTRY_VERIFY_WITH_TIMEOUT(
        program.state() == QProcess::NotRunning || catches(program.processId(), SIGTERM), 30000);
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
