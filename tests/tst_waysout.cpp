// Every way the program can end or stop while a run has its drive line on,
// each in a manual run and in automatic run, on the real program: this test
// starts itself as a child that runs the whole program on the simulated
// tracker (exactly as main() does, through runProgram), starts the run as
// the operator would, and, for the ways out that come from inside, does what
// ends it (the operator's "Çıkış" among them, with every other window open).
// From outside, this test sends the signal, kills the display, and judges
// the child's state log.
//
// ZENITRA_WAYS_OUT_REPEAT=N repeats every row N times and prints, for each,
// how many runs ended with a drive line on and how long the lines took to go
// off after the event (median and worst): the figures of docs/reliability.md.

#include "app/Unit1.h"
#include "journal/journalreader.h"
#include "port/simulatedtracker.h"
#include "support/programchild.h"
#include "support/xserver.h"
#include "toolkit/statuspanels.h"
#include "views/daychart.h"
#include "views/resim.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr const char* kChild = "--child";

// ---- The child: the program, a run, and the way out from inside. ----

// What the child does to itself once its run has had its line on a while.
enum class Inside
{
    Nothing,
    Exit,       // exit(1), as a library that ends the program would
    Block,      // the windows' thread blocks for good
    ShortBlock, // the windows' thread blocks for 2 s, then goes on
    Close,      // the graph window, the day chart and the simulator window
                // opened, then "Çıkış" answered "Evet"
};

Inside insideOf(const QByteArray& name)
{
    if (name == "exit")
        return Inside::Exit;
    if (name == "block")
        return Inside::Block;
    if (name == "short-block")
        return Inside::ShortBlock;
    if (name == "close")
        return Inside::Close;
    return Inside::Nothing;
}

// Every window the operator can open beside the main window, shown; then the
// main window closed as the operator closes it, the question answered "Evet"
// once its box is there.
void closeWithEveryWindowOpen(Tanaf& w)
{
    w.grafikbtnClick(w.grafikbtn);
    resimf->gungrafigiClick(resimf->gungrafigi);
    w.findChild<QPushButton*>(QStringLiteral("simulasyonbtn"))->click();
    closeAsTheOperator(w);
}

// Tells the parent, on standard output, the moment the log's t counts from,
// every text of status panel 1, and the moment of its own way out.
void startRun(Tanaf& w, SimulatedTracker* simulator, bool automatic, Inside inside)
{
    tellParent("t0=" + QByteArray::number(qint64(simulator->startTime().count())));
    // Ankara on the longest day at 14:30: automatic run's target lies near 110.
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    if (automatic) {
        w.otomatikcalistirClick(w.otomatikcalistir);
    } else {
        w.saataciedit->setText(QStringLiteral("150"));
        w.manuelcalistirClick(w.manuelcalistir);
    }
    auto* watch = new QTimer(&w);
    auto panel = std::make_shared<QString>();
    auto drivingSince = std::make_shared<std::optional<nanoseconds>>();
    auto cameOut = std::make_shared<bool>(false); // the way out comes once
    QObject::connect(watch, &QTimer::timeout, &w, [=, &w] {
        if (w.Durum->panelText(1) != *panel) {
            *panel = w.Durum->panelText(1);
            tellParent("panel1=" + panel->toUtf8());
        }
        if (*cameOut || inside == Inside::Nothing || !simulator->forwardDrive())
            return;
        if (!*drivingSince)
            *drivingSince = steadyNow();
        if (steadyNow() - **drivingSince < 150ms)
            return;
        watch->stop();
        *cameOut = true;
        tellParent("event=" + QByteArray::number(qint64(steadyNow().count())));
        switch (inside) {
        case Inside::Exit:
            std::exit(1);
        case Inside::Block:
            std::this_thread::sleep_for(60s);
            break;
        case Inside::ShortBlock:
            std::this_thread::sleep_for(2s);
            watch->start();
            break;
        case Inside::Close:
            closeWithEveryWindowOpen(w);
            break;
        case Inside::Nothing:
            break;
        }
    });
    watch->start(5);
}

// argv: the test program, --child, manual|automatic, what it does inside,
// then the program's own arguments.
int childMain(int argc, char* argv[])
{
    const bool automatic = std::strcmp(argv[2], "automatic") == 0;
    const Inside inside = insideOf(argv[3]);

    ProgramArguments arguments(argc, argv, 3);
    ZenitraApplication app(arguments.argc(), arguments.argv());
    QApplication::setApplicationName(QStringLiteral("Zenitra"));
    ProgramHooks hooks;
    hooks.started = [=](Tanaf& w, SimulatedTracker* simulator) {
        startRun(w, simulator, automatic, inside);
    };
    return runChildProgram(app, hooks);
}

// ---- The parent. ----

constexpr bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// ThreadSanitizer's own work at the end (its reports, its shadow memory)
// takes a second or more of its own after the guard has ended the program.
constexpr std::chrono::seconds kEndLimit
{
#if defined(__SANITIZE_THREAD__)
    5
#else
    2
#endif
};

enum class Kind
{
    Terminate,    // exit status 128 + N
    DefaultCrash, // ends by its own signal (a core, were cores allowed)
    TerminalStop, // stops; after SIGCONT nothing resumes
    Ignored,      // nothing happens; the run goes on
    FileTooLarge, // the state log reaches the file size limit: it ends, the program goes on
    Exit,         // exit(1) inside
    DisplayLost,  // the X server dies
    Blocked,      // a termination signal while the windows' thread is blocked for good
    Stalled,      // the windows' thread blocks for 2 s: the drive runs on; SIGTERM ends it
    Closed,       // "Çıkış", "Evet", with the other windows open: status 0
};

struct WayOut
{
    const char* name;
    Kind kind;
    int signalNumber = 0;
};

std::vector<WayOut> waysOut()
{
    std::vector<WayOut> ways;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF})
        ways.push_back({nullptr, Kind::Terminate, s});
    for (int s : {SIGQUIT, SIGXCPU, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ways.push_back({nullptr, Kind::DefaultCrash, s});
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU})
        ways.push_back({nullptr, Kind::TerminalStop, s});
    ways.push_back({nullptr, Kind::Ignored, SIGPIPE});
    ways.push_back({"SIGXFSZ: the state log at the file size limit", Kind::FileTooLarge, SIGXFSZ});
    ways.push_back({"exit() inside", Kind::Exit});
    ways.push_back({"the display server dies", Kind::DisplayLost});
    ways.push_back({"SIGTERM, the windows' thread blocked", Kind::Blocked, SIGTERM});
    ways.push_back({"the windows' thread blocked for 2 s", Kind::Stalled});
    ways.push_back({"Çıkış with the other windows open", Kind::Closed});
    return ways;
}

QString nameOf(const WayOut& way)
{
    if (way.name != nullptr)
        return QString::fromUtf8(way.name);
    return QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(way.signalNumber));
}

QByteArray insideFor(Kind kind)
{
    switch (kind) {
    case Kind::Exit:
        return "exit";
    case Kind::Blocked:
        return "block";
    case Kind::Stalled:
        return "short-block";
    case Kind::Closed:
        return "close";
    default:
        return "none";
    }
}

bool stopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "T";
}

// What one run of a row found.
struct Outcome
{
    bool endedWithALineOn = false;
    std::optional<nanoseconds> offAfter; // from the event to the first off write after it
};

class Child
{
public:
    Child(bool automatic, const WayOut& way, const QTemporaryDir& dir, const QString& display)
        : way_(way), log_(dir.filePath(QStringLiteral("state.log"))),
          journal_(dir.filePath(QStringLiteral("journal")))
    {
        QStringList arguments{QString::fromLatin1(kChild),
                              automatic ? QStringLiteral("automatic") : QStringLiteral("manual"),
                              QString::fromLatin1(insideFor(way.kind))};
        if (way.kind == Kind::DisplayLost)
            arguments << QStringLiteral("-platform") << QStringLiteral("xcb");
        else
            arguments << QStringLiteral("-platform") << QStringLiteral("offscreen");
        arguments << QStringLiteral("--sim-log") << log_ << QStringLiteral("--sim-clock")
                  << QStringLiteral("2007-06-21T14:30:00") << QStringLiteral("--journal")
                  << journal_;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (sanitized()) {
            QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
            // The sanitizer's own handlers off for the signals the program
            // handles itself, and no leak check where the program ends
            // without destroying its windows.
            asan += QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                                   "handle_sigill=0:handle_abort=0:allow_user_segv_handler=1");
            if (way.kind == Kind::DefaultCrash || way.kind == Kind::Exit ||
                way.kind == Kind::DisplayLost || way.kind == Kind::Blocked)
                asan += QStringLiteral(":detect_leaks=0");
            environment.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        }
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(dir.path());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Under the file size limit, what it says goes nowhere: a standard
        // error that is a large file would be refused its writes.
        if (way.kind == Kind::FileTooLarge)
            program_.setStandardErrorFile(QProcess::nullDevice());
        program_.setChildProcessModifier([] {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // A process group of its own, with its parent outside it: a
            // terminal stop then stops it (in an orphaned group the kernel
            // would drop the signal).
            ::setpgid(0, 0);
        });
        QFile places(dir.filePath(QStringLiteral("yerler.dat")));
        places.open(QIODevice::WriteOnly);
        program_.start(QCoreApplication::applicationFilePath(), arguments);
    }

    ~Child()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
    }

    QProcess& process() { return program_; }
    qint64 pid() const { return program_.processId(); }

    // Reads what the child said so far; false once it has ended.
    void listen()
    {
        program_.waitForReadyRead(5);
        while (program_.canReadLine()) {
            const QByteArray line = program_.readLine().trimmed();
            if (line.startsWith("t0="))
                t0_ = nanoseconds(line.mid(3).toLongLong());
            else if (line.startsWith("panel1="))
                panels_.append(QString::fromUtf8(line.mid(7)));
            else if (line.startsWith("event="))
                event_ = nanoseconds(line.mid(6).toLongLong());
        }
    }

    template <typename Done> bool waitUntil(Done done, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            listen();
        }
        return true;
    }

    std::vector<StateLogLine> log() const
    {
        return t0_ ? readStateLog(log_, *t0_) : std::vector<StateLogLine>{};
    }
    bool driving() const
    {
        const std::vector<StateLogLine> lines = log();
        return !lines.empty() && lines.back().driving;
    }
    bool told(const QString& part) const
    {
        return std::any_of(panels_.begin(), panels_.end(),
                           [&](const QString& text) { return text.contains(part); });
    }
    std::optional<nanoseconds> event() const { return event_; }
    bool started() const { return t0_.has_value(); }

    // The journal's last row, "event: text".
    QString lastJournalRow() const
    {
        const JournalDay day = readJournalDay(journalDayPath(journal_, QDate(2007, 6, 21)));
        if (day.rows.isEmpty())
            return QStringLiteral("(no journal)");
        return QString::fromLatin1(journalEventName(day.rows.last().event)) + QStringLiteral(": ") +
               day.rows.last().text;
    }

private:
    WayOut way_;
    QString log_;
    QString journal_;
    QProcess program_;
    std::optional<nanoseconds> t0_;
    std::optional<nanoseconds> event_;
    QStringList panels_;
};

// The log gives its moments to the millisecond, rounded: a line within this
// of the event may have been written just before it or just after.
constexpr nanoseconds kLogResolution = 1ms;

// The event at `at`: the last write before it had a drive line on (else the
// row was mistimed and proves nothing), the first off write after it.
Outcome judge(const std::vector<StateLogLine>& log, nanoseconds at)
{
    Outcome outcome;
    outcome.endedWithALineOn = log.empty() || log.back().driving;
    for (const StateLogLine& line : log) {
        if (line.at >= at - kLogResolution && !line.driving) {
            outcome.offAfter = std::max(line.at - at, nanoseconds::zero());
            break;
        }
    }
    return outcome;
}

bool drivingBefore(const std::vector<StateLogLine>& log, nanoseconds at)
{
    std::optional<bool> last;
    for (const StateLogLine& line : log) {
        if (line.at < at - kLogResolution)
            last = line.driving;
    }
    return last.value_or(false);
}

double ms(nanoseconds duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

int repetitions()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZENITRA_WAYS_OUT_REPEAT", &ok);
    return ok && n > 0 ? n : 1;
}

} // namespace

class TestWaysOut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theLinesGoOff_data();
    void theLinesGoOff();

private:
    std::optional<Outcome> runOnce(bool automatic, const WayOut& way, int repetition);
};

void TestWaysOut::initTestCase()
{
    if (sanitized())
        qInfo("sanitized build: the crash rows run with AddressSanitizer's own handlers off "
              "(handle_segv=0 and the like), so the program's handlers meet the signals");
}

void TestWaysOut::theLinesGoOff_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("way");
    const std::vector<WayOut> ways = waysOut();
    for (bool automatic : {false, true}) {
        for (std::size_t i = 0; i < ways.size(); ++i)
            QTest::addRow("%s, %s", automatic ? "automatic run" : "manual run",
                          qPrintable(nameOf(ways[i])))
                << automatic << int(i);
    }
}

void TestWaysOut::theLinesGoOff()
{
    QFETCH(bool, automatic);
    QFETCH(int, way);
    const WayOut w = waysOut()[std::size_t(way)];
    if (w.kind == Kind::DisplayLost && !XServer::available())
        QSKIP("no Xvfb to give the program a display of its own");
    const int runs = repetitions();
    int leftOn = 0;
    std::vector<nanoseconds> offTimes;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Outcome> outcome = runOnce(automatic, w, i);
        if (QTest::currentTestFailed())
            return;
        if (!outcome)
            continue;
        leftOn += outcome->endedWithALineOn ? 1 : 0;
        if (outcome->offAfter)
            offTimes.push_back(*outcome->offAfter);
    }
    if (runs > 1 && !offTimes.empty()) {
        std::sort(offTimes.begin(), offTimes.end());
        qInfo("%s: %d runs, %d ended with a drive line on; lines off %.1f ms after the event "
              "(median), %.1f ms (worst)",
              QTest::currentDataTag(), runs, leftOn, ms(offTimes[offTimes.size() / 2]),
              ms(offTimes.back()));
    } else if (runs > 1) {
        qInfo("%s: %d runs, each as the row asks", QTest::currentDataTag(), runs);
    }
    QCOMPARE(leftOn, 0);
}

std::optional<Outcome> TestWaysOut::runOnce(bool automatic, const WayOut& way, int repetition)
{
    std::optional<XServer> x;
    if (way.kind == Kind::DisplayLost) {
        x.emplace();
        if (x->display().isEmpty()) {
            QTest::qFail("the X server did not start", __FILE__, __LINE__);
            return std::nullopt;
        }
    }
    QTemporaryDir dir;
    Child child(automatic, way, dir, x ? x->display() : QString());
    const auto fail = [&](const char* what) {
        QTest::qFail(qPrintable(QStringLiteral("%1 (log: %2 lines)")
                                    .arg(QLatin1String(what))
                                    .arg(child.log().size())),
                     __FILE__, __LINE__);
        return std::nullopt;
    };
    QProcess& program = child.process();
    [&] { QVERIFY(program.waitForStarted()); }();
    if (QTest::currentTestFailed())
        return std::nullopt;

    if (!child.waitUntil([&] { return child.started() && child.driving(); }, 30s))
        return fail("the run never switched its drive line on");
    // The event comes at a different moment of the timers' cycle each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + (repetition * 37) % 200));

    nanoseconds at{0};
    const auto send = [&](int signalNumber) {
        at = steadyNow();
        ::kill(pid_t(child.pid()), signalNumber);
    };
    switch (way.kind) {
    case Kind::Terminate:
    case Kind::DefaultCrash:
    case Kind::TerminalStop:
    case Kind::Ignored:
        send(way.signalNumber);
        break;
    case Kind::DisplayLost:
        at = steadyNow();
        x->die();
        break;
    case Kind::FileTooLarge: {
        // Set from here once the program runs, with its handlers in place:
        // set at the start, the limit would end it by SIGXFSZ in the first
        // write of any larger file (a font cache) before it has them. Each
        // write of a running drive logs a line or more: the limit comes soon.
        const auto limit =
            rlim_t(QFileInfo(dir.filePath(QStringLiteral("state.log"))).size() + 16 * 1024);
        const rlimit small{limit, limit};
        if (::prlimit(pid_t(child.pid()), RLIMIT_FSIZE, &small, nullptr) != 0)
            return fail("the file size limit could not be set");
        if (!child.waitUntil(
                [&] { return child.told(QStringLiteral("Benzetim kaydı yazılamadı")); }, 60s))
            return fail("the program never said that its state log ended");
        std::this_thread::sleep_for(300ms);
        if (program.state() != QProcess::Running)
            return fail("the program did not go on after its log ended");
        send(SIGTERM);
        break;
    }
    case Kind::Exit:
    case Kind::Blocked:
    case Kind::Stalled:
    case Kind::Closed:
        if (!child.waitUntil([&] { return child.event().has_value(); }, 30s))
            return fail("the child never came to its way out");
        at = *child.event();
        if (way.kind == Kind::Blocked) {
            // Well inside the guard time: the signal, not the guard, stops it.
            std::this_thread::sleep_for(100ms);
            send(way.signalNumber);
        }
        break;
    }

    if (way.kind == Kind::TerminalStop) {
        if (!child.waitUntil([&] { return stopped(child.pid()); }, 10s))
            return fail("the program did not stop");
        const std::vector<StateLogLine> atStop = child.log();
        if (atStop.empty() || atStop.back().driving)
            return fail("stopped with a drive line on");
        ::kill(pid_t(child.pid()), SIGCONT);
        const QString why = QStringLiteral("Uçbirimden durduruldu (SIG%1)")
                                .arg(QString::fromLatin1(sigabbrev_np(way.signalNumber)));
        if (!child.waitUntil([&] { return child.told(why); }, 10s))
            return fail("status panel 1 did not say why the runs stopped");
        std::this_thread::sleep_for(300ms);
        if (child.driving())
            return fail("a run resumed after SIGCONT");
        ::kill(pid_t(child.pid()), SIGTERM);
    }
    if (way.kind == Kind::Ignored) {
        std::this_thread::sleep_for(300ms);
        if (program.state() != QProcess::Running || !child.driving())
            return fail("the ignored signal ended or stopped the run");
        ::kill(pid_t(child.pid()), SIGTERM);
    }
    if (way.kind == Kind::Stalled) {
        // The tracker has a thread of its own: the drive runs on through the
        // block, and the drive guard has nothing to stop.
        std::this_thread::sleep_for(2500ms);
        const std::optional<nanoseconds> stoppedAfter = judge(child.log(), at).offAfter;
        if (stoppedAfter && *stoppedAfter < 2s)
            return fail("the drive stopped while the windows' thread was blocked");
        if (child.told(QStringLiteral("sn yanıtsız")))
            return fail("the drive guard tripped while the windows' thread was blocked");
        send(SIGTERM);
    }

    const auto ending = std::chrono::steady_clock::now();
    if (!child.waitUntil([&] { return program.state() == QProcess::NotRunning; }, 20s))
        return fail("the program did not end");
    const auto endedAfter = std::chrono::steady_clock::now() - ending;
    const std::vector<StateLogLine> log = child.log();

    // The way out it was: how it ended.
    switch (way.kind) {
    case Kind::DefaultCrash:
        [&] {
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
            QCOMPARE(program.exitCode(), way.signalNumber);
        }();
        break;
    case Kind::Exit:
        [&] {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 1);
        }();
        break;
    case Kind::DisplayLost:
        [&] { QVERIFY(program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0); }();
        break;
    case Kind::Terminate:
        [&] {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 128 + way.signalNumber);
        }();
        break;
    case Kind::Closed:
        [&] {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
        }();
        break;
    default:
        [&] {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 128 + SIGTERM);
        }();
        break;
    }
    if (QTest::currentTestFailed())
        return std::nullopt;

    // The journal's end row: how it ended, where the program could still write one.
    [&] {
        const QString last = child.lastJournalRow();
        const auto endedBy = [](int signalNumber) {
            return QStringLiteral("program-end: SIG%1 sinyaliyle sona erdi")
                .arg(QLatin1String(sigabbrev_np(signalNumber)));
        };
        switch (way.kind) {
        case Kind::Terminate:
            QCOMPARE(last, endedBy(way.signalNumber));
            break;
        case Kind::DefaultCrash: // a crash handler writes nothing but the off byte
        case Kind::Blocked:      // the drive guard ends it; the windows' thread never returns
            QVERIFY2(!last.startsWith(QLatin1String("program-end")), qPrintable(last));
            break;
        case Kind::Exit:
        case Kind::DisplayLost:
            QVERIFY2(last.startsWith(QLatin1String("program-end: exit() ile sona erdi")),
                     qPrintable(last));
            break;
        case Kind::Closed:
            QCOMPARE(last, QStringLiteral("program-end: Kapatıldı"));
            break;
        default:
            QCOMPARE(last, endedBy(SIGTERM));
            break;
        }
    }();
    if (QTest::currentTestFailed())
        return std::nullopt;

    // A mistimed row proves nothing: the drive line was on before the event.
    // (The file size limit ends the log itself.)
    if (way.kind == Kind::FileTooLarge)
        return Outcome{};
    if (!drivingBefore(log, at))
        return fail("no drive line was on before the event");
    const Outcome outcome = judge(log, at);
    if (!outcome.offAfter)
        return fail("the lines never went off after the event");
    if (way.kind == Kind::Blocked) {
        [&] {
            QVERIFY2(*outcome.offAfter <= 50ms,
                     qPrintable(
                         QStringLiteral("off %1 ms after the signal").arg(ms(*outcome.offAfter))));
            QVERIFY2(endedAfter <= kEndLimit, "the program took too long to end");
        }();
    }
    return outcome;
}

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], kChild) == 0)
        return childMain(argc, argv);
    // Repeated, a row outlasts QtTest's five minutes for a test function.
    if (repetitions() > 1 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QCoreApplication app(argc, argv);
    TestWaysOut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waysout.moc"
