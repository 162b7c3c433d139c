// zenitra-service as systemd and an operator meet it: its word on a
// $NOTIFY_SOCKET of the test's own (READY, the watchdog's beats and none
// while the tracker's thread stands still, STOPPING), its refusal of a bad
// configuration in one line, a whole simulated day and its journal, a port
// another program holds, and what it links. The executable itself runs
// where no hook is needed; where one is (a stall of the tracker's thread,
// a clock that never synchronises), this test program is its own child and
// runs runService() as main() does.

#include "journal/journalreader.h"
#include "journal/journalrow.h"
#include "port/simulatedtracker.h"
#include "service/serviceconfig.h"
#include "service/serviceprogram.h"
#include "service/servicetracker.h"
#include "service/systemdnotify.h"
#include "support/childprocess.h"
#include "support/flakyppdev.h"
#include "support/notifylistener.h"
#include "support/simulatedday.h"
#include "support/unpluggablegpio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

const QString kService = QStringLiteral(ZENITRA_SERVICE_PATH);

// ---- The child: runService() with a test's hook. ----

// Once the run's first move has ended and the panel has stood still a
// second, the tracker's thread sleeps 2 s; the parent is told when the sleep
// begins and ends, on the steady clock they share.
void stallAfterTheFirstMove(ServiceTracker& tracker, SimulatedTracker& simulator)
{
    auto* watch = new QTimer(&tracker);
    auto moved = std::make_shared<bool>(false);
    auto stillSince = std::make_shared<std::optional<nanoseconds>>();
    QObject::connect(watch, &QTimer::timeout, &tracker, [=, &tracker, &simulator] {
        const bool driving = simulator.forwardDrive() || simulator.backwardDrive();
        *moved = *moved || simulator.forwardDrive();
        if (driving || !*moved) {
            stillSince->reset();
            return;
        }
        if (!*stillSince)
            *stillSince = steadyNow();
        if (steadyNow() - **stillSince < 1s)
            return;
        watch->stop();
        tracker.toEngine([] {
            tellParent("stall-begin=" + QByteArray::number(qint64(steadyNow().count())));
            std::this_thread::sleep_for(2s);
            tellParent("stall-end=" + QByteArray::number(qint64(steadyNow().count())));
        });
    });
    watch->start(10);
}

// A chip whose lines another program holds, as the kernel names its consumer.
class HeldGpio : public UnpluggableGpio
{
public:
    HeldGpio() : UnpluggableGpio(unplugged_, {0, 0, 0}) {}
    bool lineHeld(unsigned /*offset*/, QString& consumer) override
    {
        consumer = QStringLiteral("zenitra");
        return true;
    }

private:
    bool unplugged_ = false;
};

// A parallel port another program has claimed: the exclusive claim is refused.
class ClaimedPpdev : public FlakySystem
{
public:
    int ioctl(int fd, unsigned long request, void* arg) override
    {
        if (request == PPCLAIM) {
            errno = EBUSY;
            return -1;
        }
        return FlakySystem::ioctl(fd, request, arg);
    }
};

// The child's command line: --child MODE CONFIG. "stall" stalls the tracker's
// thread once; "held" finds its port held by another program; "hold" has a clock that never
// synchronises, so the service holds its port and never moves.
int childMain(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 64;
    const QByteArray mode = argv[2];
    const QString configPath = QString::fromLocal8Bit(argv[3]);
    const ServiceConfigResult read = readServiceConfig(configPath);
    if (!read.config) {
        serviceLine(read.error);
        return kServiceBadConfiguration;
    }
    ServiceHooks hooks;
    hooks.started = [mode](ServiceTracker& tracker, SimulatedTracker* simulator) {
        if (simulator != nullptr)
            tellParent("t0=" + QByteArray::number(qint64(simulator->startTime().count())));
        if (mode == "stall" && simulator != nullptr)
            stallAfterTheFirstMove(tracker, *simulator);
    };
    if (mode == "hold")
        hooks.clockSynchronised = [] { return false; };
    // "held": the port is another program's.
    ClaimedPpdev claimed;
    if (mode == "held") {
        hooks.ports.ppdev = &claimed;
        hooks.ports.gpio = [] { return std::make_unique<HeldGpio>(); };
    }
    return runService(*read.config, configPath, hooks);
}

// ---- The parent. ----

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Every row of every day file in the folder, the days in order; the rows
// where each file after the first begins in `fileStarts`.
QList<JournalRow> journalOf(const QString& folder, QList<qsizetype>* fileStarts = nullptr)
{
    QList<JournalRow> rows;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        if (fileStarts != nullptr && !rows.isEmpty())
            fileStarts->append(rows.size());
        rows += readJournalDay(dir.filePath(name)).rows;
    }
    return rows;
}

const JournalRow* firstRow(const QList<JournalRow>& rows, JournalEvent event)
{
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [event](const JournalRow& row) { return row.event == event; });
    return found == rows.end() ? nullptr : &*found;
}

QString eventNames(const QList<JournalRow>& rows)
{
    QStringList names;
    for (const JournalRow& row : rows)
        if (row.event != JournalEvent::Sample)
            names.append(QString::fromLatin1(journalEventName(row.event)));
    return names.join(u' ');
}

// The service's stderr lines, without the empty one after the last break.
QStringList stderrLines(QProcess& program)
{
    return QString::fromUtf8(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
}

// A datagram systemd would have read, and when it came.
struct Told
{
    QByteArray text;
    nanoseconds at{0};
    QDateTime realTime;
};

// Runs the executable to its end; false if it does not end by itself.
bool runToTheEnd(QProcess& program, const QStringList& arguments)
{
    program.start(kService, arguments);
    return program.waitForFinished(30'000) && program.exitStatus() == QProcess::NormalExit;
}

// [port] and [port.gpio] for a chip and a --gpio-lines map ("d0=17,...,s5=24:up").
QByteArray gpioPortTables(const QByteArray& chip, const QByteArray& map)
{
    QByteArray tables = "[port]\ndevice = \"gpio:" + chip + "\"\n[port.gpio]\n";
    for (const QByteArray& line : map.split(',')) {
        const QList<QByteArray> parts = line.split('=');
        if (parts.size() != 2)
            continue;
        bool number = false;
        parts[1].toUInt(&number);
        tables += parts[0] + " = " + (number ? parts[1] : '"' + parts[1] + '"') + '\n';
    }
    return tables;
}

} // namespace

class TestService : public QObject
{
    Q_OBJECT

private slots:
    void toldSystemd();
    void badConfigurationRefused_data();
    void badConfigurationRefused();
    void simulatedDay();
    void aPortAnotherProgramHoldsIsRefused_data();
    void aPortAnotherProgramHoldsIsRefused();
    void secondProgramOnOnePort_data();
    void secondProgramOnOnePort();
    void linksNoWidgetsNorGui();
};

// READY once the start's reset has begun, the watchdog's beats at their
// pace, none while the tracker's thread sleeps (systemd would restart the
// service), and a clean stop on SIGTERM with the lines off.
void TestService::toldSystemd()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NotifyListener listener(false);
    QVERIFY(listener.bound());
    const QString configPath = folder.filePath(QStringLiteral("service.toml"));
    const QString journalFolder = folder.filePath(QStringLiteral("journal"));
    const QString logPath = folder.filePath(QStringLiteral("state.log"));
    // Ankara at 09:00 of its summer clock: the target lies some 20 degrees
    // past home, so the start's reset is followed by a move of a few seconds.
    // These runs are not the web interface's (tst_webserver's are): without
    // it, two services at once, as the tsan and default runs may be, never
    // meet on its default port.
    QVERIFY(writeText(configPath, "motor_watch = 2\n"
                                  "clock_trusted = true\nweb = \"off\"\n"
                                  "[place]\nlatitude = 39.93\nlongitude = 32.86\n"
                                  "zone = \"+02\"\ndaylight_saving = 1\n"
                                  "[port]\ndevice = \"simulated\"\n"
                                  "[simulator]\nspeed = 8.0\nclock = 2026-06-21T09:00:00\n"
                                  "log = \"" +
                                      QFile::encodeName(logPath) +
                                      "\"\n"
                                      "[journal]\nfolder = \"" +
                                      QFile::encodeName(journalFolder) + "\"\n"));

    // The interval systemd would keep: the class promises a beat at least
    // every half of it.
    constexpr std::chrono::milliseconds kInterval = 1s;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(listener.name()));
    environment.insert(QStringLiteral("WATCHDOG_USEC"),
                       QString::number(std::chrono::microseconds(kInterval).count()));
    // Without a pid the interval is this process's, as libsystemd reads it.
    environment.remove(QStringLiteral("WATCHDOG_PID"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildArgument), QStringLiteral("stall"), configPath});
    QVERIFY(child.waitForStarted());
    const auto cleanUp = qScopeGuard([&child] { killChild(child); });

    std::vector<Told> told;
    const auto hear = [&listener, &told] {
        pollfd waiting{listener.fd(), POLLIN, 0};
        (void)::poll(&waiting, 1, 5);
        for (QByteArray& text : listener.take())
            told.push_back({std::move(text), steadyNow(), QDateTime::currentDateTimeUtc()});
    };
    std::optional<nanoseconds> t0, stallBegin, stallEnd;
    const auto take = [&](const QByteArray& line) {
        const auto value = [&line](const char* name) -> std::optional<nanoseconds> {
            if (!line.startsWith(name))
                return std::nullopt;
            return nanoseconds(line.mid(qsizetype(std::strlen(name))).toLongLong());
        };
        if (auto at = value("t0="))
            t0 = at;
        if (auto at = value("stall-begin="))
            stallBegin = at;
        if (auto at = value("stall-end="))
            stallEnd = at;
    };
    // The socket is heard between two looks at the child's lines.
    const bool stalled = listenToChild(
        child,
        [&] {
            hear();
            return stallEnd && steadyNow() > *stallEnd + 1500ms;
        },
        take, 40s);
    QVERIFY2(stalled, qPrintable(QStringLiteral("no stall of the tracker's thread (the run never "
                                                "moved?); the service said:\n") +
                                 stderrLines(child).join(u'\n')));
    const std::size_t toldBeforeStop = told.size();
    signalChild(child, SIGTERM);
    QVERIFY(child.waitForFinished(20'000));
    hear();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), kServiceStopped);

    const auto ready =
        std::find_if(told.begin(), told.end(), [](const Told& t) { return t.text == "READY=1"; });
    QVERIFY2(ready != told.end(), "no READY=1");
    QCOMPARE(
        std::count_if(told.begin(), told.end(), [](const Told& t) { return t.text == "READY=1"; }),
        1);
    // Its status names the place before it is ready.
    QVERIFY(std::any_of(told.begin(), ready, [](const Told& t) {
        return t.text.startsWith("STATUS=tracking ") && t.text.contains("39.93");
    }));

    const QList<JournalRow> journal = journalOf(journalFolder);
    const JournalRow* resetStart = firstRow(journal, JournalEvent::ResetStart);
    QVERIFY2(resetStart != nullptr, qPrintable(eventNames(journal)));
    // The reset is posted to the tracker's thread as READY goes out: its
    // row is there by then or a moment after.
    QVERIFY2(resetStart->realTime <= ready->realTime.addMSecs(2000),
             qPrintable(resetStart->realTime.toString(Qt::ISODateWithMs) + QStringLiteral(" ") +
                        ready->realTime.toString(Qt::ISODateWithMs)));

    // The beats from READY to the stall: at least two an interval, none
    // further apart than the interval, and not one a monitor tick either.
    std::vector<nanoseconds> beats;
    for (const Told& t : told)
        if (t.text == "WATCHDOG=1")
            beats.push_back(t.at);
    std::vector<nanoseconds> running;
    for (const nanoseconds at : beats)
        if (at > ready->at && at < *stallBegin)
            running.push_back(at);
    const double window = std::chrono::duration<double>(*stallBegin - ready->at) /
                          std::chrono::duration<double>(kInterval);
    const auto beatCount = double(running.size());
    QVERIFY2(window > 2, qPrintable(QString::number(window)));
    QVERIFY2(beatCount >= 2 * std::floor(window) - 1 &&
                 beatCount <= window * double(kInterval / kLongestBeatPeriod) + 2,
             qPrintable(QStringLiteral("%1 beats over %2 intervals").arg(beatCount).arg(window)));
    for (std::size_t i = 1; i < running.size(); ++i)
        QVERIFY2(running[i] - running[i - 1] < kInterval,
                 qPrintable(
                     QStringLiteral("%1 ms between two beats")
                         .arg(std::chrono::duration<double, std::milli>(running[i] - running[i - 1])
                                  .count())));
    // While the thread sleeps, nothing; a beat sent just before the sleep
    // may be read a moment after it began.
    const auto inStall = std::count_if(beats.begin(), beats.end(), [&](nanoseconds at) {
        return at > *stallBegin + 100ms && at <= *stallEnd;
    });
    QCOMPARE(inStall, 0);
    // The thread awake again beats again.
    QVERIFY(std::any_of(beats.begin(), beats.end(),
                        [&](nanoseconds at) { return at > *stallEnd && at < *stallEnd + 1500ms; }));

    // SIGTERM: STOPPING, the program's end in the journal, the lines off.
    QVERIFY(std::any_of(told.begin() + qsizetype(toldBeforeStop), told.end(),
                        [](const Told& t) { return t.text == "STOPPING=1"; }));
    const QList<JournalRow> ended = journalOf(journalFolder);
    QVERIFY(!ended.isEmpty());
    QCOMPARE(QString::fromLatin1(journalEventName(ended.last().event)),
             QStringLiteral("program-end"));
    QVERIFY(t0);
    const std::vector<StateLogLine> log = readStateLog(logPath, *t0);
    QVERIFY(!log.empty());
    QVERIFY(std::any_of(log.begin(), log.end(), [](const StateLogLine& l) { return l.forward; }));
    QVERIFY(!log.back().driving);
}

void TestService::badConfigurationRefused_data()
{
    QTest::addColumn<QByteArray>("text"); // @FOLDER@ is the test's folder; empty: no file
    QTest::addColumn<int>("line");        // the line named, 0 for none
    QTest::addColumn<QString>("key");

    const QByteArray head = "motor_watch = 1\nclock_trusted = true\n";
    const QByteArray place = "[place]\nlatitude = 39.93\nlongitude = 32.86\n";
    const QByteArray port = "[port]\ndevice = \"simulated\"\n";
    const QByteArray journal = "[journal]\nfolder = \"@FOLDER@/journal\"\n";
    const QByteArray gpio = "[port]\ndevice = \"gpio:gpiochip0\"\n[port.gpio]\n"
                            "d0 = 17\nd1 = 27\ns3 = 22\ns4 = 23\n";

    QTest::newRow("no file") << QByteArray() << 0 << QString();
    QTest::newRow("an unknown key") << head + place + port + journal + "days_kept = 3\n"
                                    << 10 << QStringLiteral("journal.days_kept");
    QTest::newRow("a key twice") << head + "motor_watch = 2\n" + place + port + journal << 3
                                 << QStringLiteral("motor_watch");
    QTest::newRow("a latitude past the pole")
        << head + "[place]\nlatitude = 95\nlongitude = 32.86\n" + port + journal << 4
        << QStringLiteral("place.latitude");
    QTest::newRow("a zone the system does not know")
        << head + place + "zone = \"Mars/Olympus\"\n" + port + journal << 6
        << QStringLiteral("place.zone");
    QTest::newRow("a GPIO map without s5")
        << head + place + gpio + journal << 8 << QStringLiteral("port.gpio");
    QTest::newRow("a GPIO line with an unknown flag")
        << head + place + gpio + "s5 = \"24:sideways\"\n" + journal << 13
        << QStringLiteral("port.gpio");
    QTest::newRow("two GPIO lines on one offset")
        << head + place + gpio + "s5 = 17\n" + journal << 13 << QStringLiteral("port.gpio");
    QTest::newRow("no port") << head + place + journal << 0 << QStringLiteral("port.device");
    QTest::newRow("a port without its device")
        << head + place + "[port]\n" + journal << 6 << QStringLiteral("port.device");
    QTest::newRow("a journal folder under a regular file")
        << head + place + port + "[journal]\nfolder = \"@FOLDER@/plain/journal\"\n"
        << 0 << QStringLiteral("journal.folder");
    QTest::newRow("a place the places file does not hold")
        << head + "[place]\nname = \"ANKARA\"\nplaces = \"@FOLDER@/yerler.dat\"\n" + port + journal
        << 0 << QStringLiteral("place.name");
}

// Status 2, which systemd does not restart, and one line naming the file,
// the line where there is one, and the key.
void TestService::badConfigurationRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, key);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeText(folder.filePath(QStringLiteral("plain")), "not a folder\n"));
    // A places file that holds another place.
    QVERIFY(writeText(folder.filePath(QStringLiteral("yerler.dat")), "İZMİR\n"));
    const QString path = folder.filePath(QStringLiteral("service.toml"));
    if (!text.isEmpty())
        QVERIFY(writeText(path, text.replace("@FOLDER@", QFile::encodeName(folder.path()))));

    QProcess service;
    QVERIFY(runToTheEnd(service, {QStringLiteral("--config"), path}));
    const QStringList lines = stderrLines(service);
    QCOMPARE(service.exitCode(), kServiceBadConfiguration);
    QCOMPARE(lines.size(), 1);
    const QString named = QStringLiteral("zenitra-service: ") + path +
                          (line > 0 ? QStringLiteral(":%1: ").arg(line) : QStringLiteral(": "));
    QVERIFY2(lines.first().startsWith(named), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(key), qPrintable(lines.first()));
    // Nothing of a run began: no journal was written.
    QVERIFY(!QDir(folder.filePath(QStringLiteral("journal"))).exists() ||
            QDir(folder.filePath(QStringLiteral("journal"))).isEmpty());
}

// The desktop program's simulated day (tst_simulatedday: its place, clock,
// rate, motor and tolerance) run by the service, judged by the same bounds
// from its state log, and its journal's events those of that day but for
// what the service does otherwise on purpose: its start drives home first,
// and at night its run waits for the morning instead of halting.
void TestService::simulatedDay()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString configPath = folder.filePath(QStringLiteral("day.toml"));
    const QString journalFolder = folder.filePath(QStringLiteral("journal"));
    const QString logPath = folder.filePath(QStringLiteral("state.log"));
    const QByteArray config =
        "motor_watch = " + kMotorWatchSeconds.toLatin1() +
        "\nheartbeat = \"d2\"\nclock_trusted = true\nweb = \"off\"\n"
        "[place]\nlatitude = " +
        kLatitude.toLatin1() + "\nlongitude = " + kLongitude.toLatin1() + "\nzone = \"" +
        kZone.toLatin1() + "\"\ndaylight_saving = " + kDaylightSaving.toLatin1() +
        "\ntolerance = " + QByteArray::number(int(kTolerance)) +
        "\n[port]\ndevice = \"simulated\"\n"
        "[simulator]\nspeed = " +
        QByteArray::number(kMotorSpeed) + "\nclock = " + kDayStart.toLatin1() +
        "\nclock_rate = " + QByteArray::number(kClockRate) + "\nlog = \"" +
        QFile::encodeName(logPath) + "\"\nwatchdog = 0.05\n[journal]\nfolder = \"" +
        QFile::encodeName(journalFolder) + "\"\n";
    QVERIFY(writeText(configPath, config));

    QProcess service;
    service.start(kService, {QStringLiteral("--config"), configPath});
    QVERIFY(service.waitForStarted());
    const auto cleanUp = qScopeGuard([&service] { killChild(service); });
    // The day is over once the night return has brought the panel home.
    QStringList said;
    bool nightReturn = false;
    bool homeAgain = false;
    const auto deadline = std::chrono::steady_clock::now() + kDayDeadline;
    service.setReadChannel(QProcess::StandardError);
    while (!homeAgain && std::chrono::steady_clock::now() < deadline &&
           service.state() != QProcess::NotRunning) {
        service.waitForReadyRead(20);
        while (service.canReadLine()) {
            const QString line = QString::fromUtf8(service.readLine()).trimmed();
            said.append(line);
            nightReturn =
                nightReturn || line.startsWith(QLatin1String("zenitra-service: night-return"));
            homeAgain = nightReturn && line.startsWith(QLatin1String("zenitra-service: reset-end"));
        }
    }
    QVERIFY2(homeAgain, qPrintable(QStringLiteral("the day did not end at home; the service "
                                                  "said:\n") +
                                   said.join(u'\n') + QStringLiteral("\nthe log's last line: ") +
                                   lastLineOf(logPath)));
    signalChild(service, SIGTERM);
    QVERIFY(service.waitForFinished(20'000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), kServiceStopped);

    // Its journal: the events in order, a day's place row in the next day's
    // file skipped, moves left out and a row's repeats taken once.
    QList<qsizetype> fileStarts;
    const QList<JournalRow> journal = journalOf(journalFolder, &fileStarts);
    QStringList events;
    int moves = 0;
    for (qsizetype i = 0; i < journal.size(); ++i) {
        const JournalRow& row = journal[i];
        moves += row.event == JournalEvent::MoveStart ? 1 : 0;
        if (fileStarts.contains(i) && row.event == JournalEvent::Place)
            continue;
        const QString name = QString::fromLatin1(journalEventName(row.event));
        if (row.event != JournalEvent::Sample && row.event != JournalEvent::MoveStart &&
            row.event != JournalEvent::MoveEnd && (events.isEmpty() || events.last() != name))
            events.append(name);
    }
    // The desktop program's day with its start from home (reset-start,
    // reset-end) and unattended nights (waiting-for-morning for
    // automatic-halted); SIGTERM stops every run.
    const QStringList expected{"program-start",   "place",
                               "automatic-start", "reset-start",
                               "reset-end",       "forward-end-switch",
                               "report",          "waiting-for-morning",
                               "report-end",      "night-return",
                               "reset-end",       "automatic-stop",
                               "program-end"};
    QCOMPARE(events, expected);
    QVERIFY2(moves > 20 && moves < 300, qPrintable(QString::number(moves)));
    // Every row of the journal echoed on stderr, the samples alone not.
    const qsizetype echoed = std::count_if(said.begin(), said.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("zenitra-service: move-start"));
    });
    QCOMPARE(echoed, qsizetype(moves));

    QStringList unreadable;
    const QList<StateLine> log = readDayLog(logPath, unreadable);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u'\n')));
    QVERIFY(!log.isEmpty());
    const DayEvents day = eventsOf(log);
    QVERIFY2(day.trackingFrom >= 0, "the target never passed home plus the tolerance");
    QVERIFY2(day.forwardEnd > day.trackingFrom,
             "the forward end switch did not close after the tracking began");
    const QString early = firstFault(log, 0, day.trackingFrom, [](const StateLine& line) {
        return line.angle > kHomeAngle + kStepAngle ? QStringLiteral("left home early") : QString();
    });
    QVERIFY2(early.isEmpty(), qPrintable(early));
    const QString tracking =
        firstFault(log, day.trackingFrom, day.forwardEnd, [](const StateLine& line) {
            const long double target = sunAt(line.clock).hedefaci;
            if (target - line.angle > kTolerance + kLagAllowance)
                return QStringLiteral("fell behind");
            if (line.angle - target > kStepAngle)
                return QStringLiteral("ran ahead");
            return QString();
        });
    QVERIFY2(tracking.isEmpty(), qPrintable(tracking));
    const QString both = firstFault(log, 0, log.size(), [](const StateLine& line) {
        return line.d0 && line.d1 ? QStringLiteral("both drive lines on") : QString();
    });
    QVERIFY2(both.isEmpty(), qPrintable(both));

    // Home after sunset, soon, with nothing forward on the way.
    QVERIFY2(day.returnFrom > day.forwardEnd,
             "the panel went backward before reaching the forward end");
    const StateLine& leaving = log[day.returnFrom];
    const QTime sunset = shownSunset(leaving.clock.date());
    QVERIFY2(leaving.clock.time() > sunset &&
                 leaving.clock.time() <= sunset.addSecs(kReturnWithinSeconds),
             qPrintable(sunset.toString() + QStringLiteral(": ") + leaving.text));
    QVERIFY2(day.homeAgain > day.returnFrom, "the backward end switch never closed");
    const QString forward =
        firstFault(log, day.returnFrom, day.homeAgain + 1, [](const StateLine& line) {
            return line.d0 ? QStringLiteral("forward drive on") : QString();
        });
    QVERIFY2(forward.isEmpty(), qPrintable(forward));
    QVERIFY2(!log.last().d0 && !log.last().d1, qPrintable(log.last().text));
}

void TestService::aPortAnotherProgramHoldsIsRefused_data()
{
    QTest::addColumn<QByteArray>("portTables");
    QTest::addColumn<QStringList>("named"); // what the refusal names

    QTest::newRow("GPIO") << gpioPortTables("gpiochip0", "d0=17,d1=27,s3=22,s4=23,s5=24")
                          << QStringList{QStringLiteral("gpiochip0"),
                                         QStringLiteral("\"zenitra\"")};
    QTest::newRow("ppdev") << QByteArray("[port]\ndevice = \"/dev/parport0\"\n")
                           << QStringList{QStringLiteral("/dev/parport0")};
}

// The ports' own seams hold the port for another program: the GPIO chip's
// line in use, with its consumer, and ppdev's exclusive claim refused. The
// start is refused in one line naming the port (and the holder), status 1,
// before anything moves.
void TestService::aPortAnotherProgramHoldsIsRefused()
{
    QFETCH(QByteArray, portTables);
    QFETCH(QStringList, named);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("service.toml"));
    QVERIFY(writeText(config,
                      "motor_watch = 2\nclock_trusted = true\nweb = \"off\"\n[place]\nlatitude = "
                      "39.93\nlongitude = 32.86\n" +
                          portTables + "[journal]\nfolder = \"" +
                          QFile::encodeName(folder.filePath(QStringLiteral("journal"))) + "\"\n"));
    QProcess refused;
    refused.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(kChildArgument), QStringLiteral("held"), config});
    QVERIFY(refused.waitForFinished(30'000));
    const QStringList said =
        QString::fromUtf8(refused.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(refused.exitCode(), kServicePortRefused);
    QCOMPARE(said.size(), 1);
    for (const QString& name : named)
        QVERIFY2(said.first().contains(name), qPrintable(said.first()));
}

// A board's GPIO chip or a parallel port, given by the environment as
// tst_gpio's and tst_ppdev's checks on a board take them.
void TestService::secondProgramOnOnePort_data()
{
    QTest::addColumn<QByteArray>("portTables");
    QTest::addColumn<QString>("portName"); // what the refusal names

    const QByteArray chip = qgetenv("ZENITRA_TEST_GPIOCHIP");
    const QByteArray map = qgetenv("ZENITRA_TEST_GPIO_LINES");
    const QByteArray parport = qgetenv("ZENITRA_TEST_PARPORT");
    QTest::newRow("GPIO") << (chip.isEmpty() || map.isEmpty() ? QByteArray()
                                                              : gpioPortTables(chip, map))
                          << QString::fromLocal8Bit(chip);
    QTest::newRow("ppdev") << (parport.isEmpty() ? QByteArray()
                                                 : "[port]\ndevice = \"" + parport + "\"\n")
                           << QString::fromLocal8Bit(parport);
}

// The first service holds the port (its clock never synchronises, so it
// never moves); a second one on it is refused, naming the port, status 1:
// the kernel's own refusal, where a board gives a real chip or port.
void TestService::secondProgramOnOnePort()
{
    QFETCH(QByteArray, portTables);
    QFETCH(QString, portName);
    if (portTables.isEmpty())
        QSKIP("set ZENITRA_TEST_GPIOCHIP and ZENITRA_TEST_GPIO_LINES, or ZENITRA_TEST_PARPORT, "
              "on a board: the stand-ins are aPortAnotherProgramHoldsIsRefused's");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto configOf = [&](const QString& name) {
        const QString path = folder.filePath(name + QStringLiteral(".toml"));
        const QByteArray text =
            "motor_watch = 2\nweb = \"off\"\n[place]\nlatitude = 39.93\nlongitude = 32.86\n" +
            portTables + "[journal]\nfolder = \"" + QFile::encodeName(folder.filePath(name)) +
            "\"\n";
        return writeText(path, text) ? path : QString();
    };
    const QString first = configOf(QStringLiteral("first"));
    const QString second = configOf(QStringLiteral("second"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kChildArgument), QStringLiteral("hold"), first});
    QVERIFY(holder.waitForStarted());
    const auto cleanUp = qScopeGuard([&holder] { killChild(holder); });
    QByteArray held;
    QTRY_VERIFY_WITH_TIMEOUT((held += holder.readAllStandardError()).contains("program-start"),
                             20'000);

    QProcess refused;
    QVERIFY(runToTheEnd(refused, {QStringLiteral("--config"), second}));
    const QString said = QString::fromUtf8(refused.readAllStandardError());
    QCOMPARE(refused.exitCode(), kServicePortRefused);
    QVERIFY2(said.contains(portName), qPrintable(said));

    signalChild(holder, SIGTERM);
    QVERIFY(holder.waitForFinished(20'000));
    QCOMPARE(holder.exitCode(), kServiceStopped);
}

// The service runs on a board with no screen: the executable needs QtCore
// and not the widget or GUI libraries, as its dynamic section names them.
void TestService::linksNoWidgetsNorGui()
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (readelf.isEmpty())
        QSKIP("no readelf here to read the executable's dynamic section");
    QProcess read;
    read.start(readelf, {QStringLiteral("--dynamic"), kService});
    QVERIFY(read.waitForFinished(30'000));
    QCOMPARE(read.exitCode(), 0);
    QStringList needed;
    for (const QByteArray& line : read.readAllStandardOutput().split('\n'))
        if (line.contains("(NEEDED)"))
            needed.append(QString::fromLatin1(line.mid(line.indexOf('[') + 1).chopped(1)));
    QVERIFY2(
        std::any_of(needed.begin(), needed.end(),
                    [](const QString& l) { return l.startsWith(QLatin1String("libQt6Core")); }),
        qPrintable(needed.join(u' ')));
    for (const QString& library : std::as_const(needed))
        QVERIFY2(!library.startsWith(QLatin1String("libQt6Widgets")) &&
                     !library.startsWith(QLatin1String("libQt6Gui")),
                 qPrintable(needed.join(u' ')));
}

int main(int argc, char* argv[])
{
    return childOrTests<TestService>(argc, argv, childMain);
}

#include "tst_service.moc"
