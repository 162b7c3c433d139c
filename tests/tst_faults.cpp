// The simulated tracker's faults, run through the whole program: a second
// writer on the port, a stuck reed sensor, end switches stuck open or closed.

#include "app/Unit1.h"
#include "app/portchoice.h"
#include "port/lines.h"
#include "settings/ayar.h"
#include "support/faultrig.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"
#include "tracker/stopreports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <memory>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Time = FaultRig::Time;

namespace {

const QString kManualRunIdle = QStringLiteral("Manuel Çalıştır");
const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");
const QString kStop = QStringLiteral("Durdur");
const QString kForwardEnd = QStringLiteral("Motor İleri Sonda");
const QString kBackwardEnd = QStringLiteral("Motor Geri Sonda");

constexpr double kHome = 24.0;
// Close to the panel's start, so that every run reaches its end in a few
// seconds of the motor clock.
constexpr double kNearLimit = 40.0;
// Where a run that stopped on its own stands, against where it was meant to:
// the last tick's travel and one reed level beyond it.
constexpr double kStandTolerance = 0.2;

// The runs, each started the way the operator starts it.
enum class Run
{
    None,
    ManualForward,
    ManualBackward,
    Reset,
    JogForward,
    JogBackward,
    Automatic,            // at the rig's 14:30 the target is ahead: a forward move
    AutomaticNightReturn, // at 22:00 the first tick sends the panel home
};

// How a run that cannot end by itself is ended.
enum class Stop
{
    Button,        // its own "Durdur"
    AutomaticStop, // automatic run's "Durdur" (started first where it was off)
    Close,         // the close confirmation answered Yes, then what main() does
    MotorWatch,    // --motor-watch, switched on while the panel stands at its stop
};

SimulatorSettings panelAt(double angle, double forwardLimit = kNearLimit)
{
    SimulatorSettings settings;
    settings.forwardLimit = forwardLimit;
    settings.startAngle = angle;
    return settings;
}

QDateTime startOf(Run run)
{
    const QTime time = run == Run::AutomaticNightReturn ? QTime(22, 0) : QTime(14, 30);
    return QDateTime(QDate(2007, 6, 21), time);
}

// The rig with the panel where it stands and motoraci believing so, Ankara
// typed in for automatic run, and the manual runs' target.
std::unique_ptr<FaultRig> rigFor(Run run, double panel, const QString& target,
                                 double forwardLimit = kNearLimit, Time time = Time::Stepped)
{
    auto rig = std::make_unique<FaultRig>(panelAt(panel, forwardLimit), time, startOf(run));
    Tanaf& w = rig->main();
    w.engine().motoraci = panel;
    w.showMotorAngle();
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    w.saataciedit->setText(target);
    rig->dialogs.messages.clear(); // the start-up's own boxes are not the run's
    return rig;
}

void start(FaultRig& rig, Run run)
{
    Tanaf& w = rig.main();
    switch (run) {
    case Run::None:
        break;
    case Run::ManualForward:
    case Run::ManualBackward:
        w.manuelcalistirClick(w.manuelcalistir);
        break;
    case Run::Reset:
        w.resetbtnClick(w.resetbtn);
        break;
    case Run::JogForward:
        ayarf->ileribtnClick(ayarf->ileribtn);
        break;
    case Run::JogBackward:
        ayarf->geribtnClick(ayarf->geribtn);
        break;
    case Run::Automatic:
    case Run::AutomaticNightReturn:
        w.otomatikcalistirClick(w.otomatikcalistir);
        break;
    }
}

// The direction a run drives in: +1 forward, -1 backward.
int directionOf(Run run)
{
    switch (run) {
    case Run::ManualForward:
    case Run::JogForward:
    case Run::Automatic:
        return +1;
    case Run::ManualBackward:
    case Run::Reset:
    case Run::JogBackward:
    case Run::AutomaticNightReturn:
        return -1;
    case Run::None:
        break;
    }
    return 0;
}

// Whether exactly the run's own drive line is on.
bool drivingItsLine(const FaultRig& rig, Run run)
{
    const int direction = directionOf(run);
    return rig.tracker.forwardDrive() == (direction > 0) &&
           rig.tracker.backwardDrive() == (direction < 0);
}

bool isJog(Run run)
{
    return run == Run::JogForward || run == Run::JogBackward;
}

// Both drive lines found on by the monitor stop a jog, the one run that could
// have met a second drive of the program's own: it must have stopped with its
// line off. (A jog tick that came first put its own pattern back, and the jog
// goes on.) Started again, the next second writer meets it running too.
bool jogStoppedAndStartedAgain(FaultRig& rig, Run run)
{
    if (!isJog(run))
        return true;
    const bool seenByTheMonitor = rig.port.bothOn().back().monitorTicks > 0;
    if (!seenByTheMonitor)
        return anaf->engine().jog().running();
    if (anaf->engine().jog().running() || rig.tracker.forwardDrive() || rig.tracker.backwardDrive())
        return false;
    start(rig, run);
    return true;
}

// The timer that moves the panel for the run; while it is enabled the move is
// under way.
WindowTimer* moveTimerOf(const FaultRig& rig, Run run)
{
    Tanaf& w = rig.main();
    switch (run) {
    case Run::ManualForward:
    case Run::Automatic:
        return w.engine().ileritmr;
    case Run::ManualBackward:
        return w.engine().geritmr;
    case Run::Reset:
    case Run::AutomaticNightReturn:
        return w.engine().resettmr;
    case Run::JogForward:
        return anaf->engine().jog().ileritmr;
    case Run::JogBackward:
        return anaf->engine().jog().geritmr;
    case Run::None:
        break;
    }
    return nullptr;
}

// Every timer that could switch a drive line on.
QStringList runningDriveTimers(const FaultRig& rig)
{
    Tanaf& w = rig.main();
    QStringList running;
    for (WindowTimer* timer : {w.engine().ileritmr, w.engine().geritmr, w.engine().resettmr,
                               w.engine().otomatikcalistirtmr, anaf->engine().jog().ileritmr,
                               anaf->engine().jog().geritmr}) {
        if (timer->isEnabled())
            running << timer->objectName();
    }
    return running;
}

// The jog's buttons at rest.
// The journal's rows of the runs and the faults: its place and samples left out.
QStringList runRows(const FaultRig& rig)
{
    QStringList rows = rig.journalEvents();
    rows.removeIf([](const QString& row) {
        return row.startsWith(QLatin1String("place:")) || row == QLatin1String("sample");
    });
    return rows;
}

// "motor-watch: <its report>"
QString motorWatchRow()
{
    return QStringLiteral("motor-watch: ") + motorWatchStopText();
}

// The report of a jog that drove: once, at its first driving tick.
QString jogMovedRow()
{
    return QStringLiteral("report: ") + jogMovedText();
}

bool jogIdle()
{
    return ayarf->ileribtn->text() == QStringLiteral("İleri Al") &&
           ayarf->geribtn->text() == QStringLiteral("Geri Al") && ayarf->ileribtn->isEnabled() &&
           ayarf->geribtn->isEnabled();
}

// What one series of second-writer runs saw.
struct BothOnFigures
{
    int count = 0;
    int longestTicks = 0;
    std::chrono::nanoseconds longest{0};
    QMap<QString, int> endedBy;

    QString describe() const
    {
        QStringList by;
        for (auto it = endedBy.begin(); it != endedBy.end(); ++it)
            by << QStringLiteral("%1 %2×").arg(it.key()).arg(it.value());
        return QStringLiteral("%1 times both on, at most %2 monitor tick(s) and %3 ms; "
                              "switched off by %4")
            .arg(count)
            .arg(longestTicks)
            .arg(std::chrono::duration<double, std::milli>(longest).count(), 0, 'f', 3)
            .arg(by.join(QStringLiteral(", ")));
    }
};

BothOnFigures figuresOf(const std::vector<WatchedPort::BothOn>& stretches, std::size_t from)
{
    BothOnFigures figures;
    for (std::size_t i = from; i < stretches.size(); ++i) {
        const WatchedPort::BothOn& s = stretches[i];
        ++figures.count;
        figures.longestTicks = std::max(figures.longestTicks, s.monitorTicks);
        figures.longest = std::max(figures.longest, s.length());
        ++figures.endedBy[s.endedBy];
    }
    return figures;
}

// The real program, started on the simulated tracker with its state log.
struct Launch
{
    QTemporaryDir dir;
    QProcess program;
    QString log;
};

QString programPath()
{
    return qEnvironmentVariable("ZENITRA_BUILD_DIR") + QStringLiteral("/app/zenitra");
}

QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

struct LoggedLine
{
    double seconds;
    bool d0;
    bool d1;
};

std::vector<LoggedLine> parsedLog(const QString& path)
{
    static const QRegularExpression pattern(QStringLiteral("^t=(\\S+) .* d0=(\\d) d1=(\\d) "));
    std::vector<LoggedLine> parsed;
    for (const QString& line : logLines(path)) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            parsed.push_back({match.captured(1).toDouble(), match.captured(2) == u"1",
                              match.captured(3) == u"1"});
    }
    return parsed;
}

// From the first line with both drive lines on to the first after it with
// them not both on; negative when the log has no such pair.
double bothOnSeconds(const std::vector<LoggedLine>& log)
{
    const auto on = std::find_if(log.begin(), log.end(),
                                 [](const LoggedLine& line) { return line.d0 && line.d1; });
    if (on == log.end())
        return -1;
    const auto off =
        std::find_if(on, log.end(), [](const LoggedLine& line) { return !(line.d0 && line.d1); });
    if (off == log.end())
        return -1;
    return off->seconds - on->seconds;
}

} // namespace

Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Stop)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void secondWriterByHand_data();
    void secondWriterByHand();
    void secondWriterInRealTime_data();
    void secondWriterInRealTime();
    void secondWriterInTheRealProgram();
    void reedStuck_data();
    void reedStuck();
    void endSwitchStuckClosed_data();
    void endSwitchStuckClosed();
    void endSwitchStuckOpen_data();
    void endSwitchStuckOpen();

private:
    void secondWriterRows();
};

// Each run from where it has room to go on for the whole series.
void TestFaults::secondWriterRows()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<double>("panel");
    QTest::addColumn<QString>("target");

    QTest::newRow("idle") << Run::None << kHome << QStringLiteral("0");
    QTest::newRow("manual run") << Run::ManualForward << 30.0 << QStringLiteral("150");
    QTest::newRow("reset") << Run::Reset << 150.0 << QStringLiteral("0");
    QTest::newRow("jog") << Run::JogForward << 30.0 << QStringLiteral("0");
    // The one reader that writes nothing: what it finds waits for the next writer.
    QTest::newRow("automatic run") << Run::Automatic << 30.0 << QStringLiteral("0");
}

void TestFaults::secondWriterByHand_data()
{
    secondWriterRows();
}

// The timers run by hand at their intervals; the second writer comes at a
// different moment of their cycle each time, and the ticks that fall due
// together run in a different order.
void TestFaults::secondWriterByHand()
{
    QFETCH(Run, run);
    QFETCH(double, panel);
    QFETCH(QString, target);
    constexpr int kRepetitions = 200;

    const auto rig = rigFor(run, panel, target, 156.0);
    Tanaf& w = rig->main();
    start(*rig, run);
    if (run != Run::None)
        QVERIFY(rig->runTimersUntil([&] { return drivingItsLine(*rig, run); }, 1000ms));

    // Every other time the second writer comes just after a monitor tick, the
    // worst moment: the monitor has just looked.
    bool afterNextMonitorTick = false;
    QObject::connect(w.engine().guvenliktmr, &WindowTimer::tick, w.engine().guvenliktmr, [&] {
        if (std::exchange(afterNextMonitorTick, false))
            rig->tracker.injectSecondWriter();
    });
    const std::size_t before = rig->port.bothOn().size();
    for (int i = 0; i < kRepetitions; ++i) {
        rig->rotation = i % 8;
        rig->runTimers(std::chrono::milliseconds(i % 7));
        if (i % 2 == 0)
            rig->tracker.injectSecondWriter();
        else
            afterNextMonitorTick = true;
        QVERIFY(rig->runTimersUntil(
            [&] {
                return !rig->tracker.secondWriterPending() &&
                       rig->port.bothOn().size() > before + std::size_t(i) &&
                       rig->port.bothOn().back().ended;
            },
            100ms));
        QVERIFY(jogStoppedAndStartedAgain(*rig, run));
    }

    const std::vector<WatchedPort::BothOn>& stretches = rig->port.bothOn();
    QCOMPARE(stretches.size(), before + kRepetitions);
    for (std::size_t i = before; i < stretches.size(); ++i) {
        // The monitor's first look switches them off, whatever else runs.
        QVERIFY2(stretches[i].monitorTicks <= 1, qPrintable(stretches[i].endedBy));
        QVERIFY(stretches[i].length() <= w.engine().guvenliktmr->interval());
    }
    // The journal: a row when the monitor finds them on, one when a tick
    // finds them off again, with the ticks they were found on (second writers
    // on ticks in a row make one spell).
    const auto seenByTheMonitor =
        std::count_if(stretches.begin() + std::ptrdiff_t(before), stretches.end(),
                      [](const WatchedPort::BothOn& stretch) { return stretch.monitorTicks > 0; });
    rig->runTimers(2ms); // the monitor's next look ends the last spell
    const QStringList journal = runRows(*rig);
    const qsizetype spells = journal.count(
        QStringLiteral("both-lines-on: İki sürüş hattı birden açık bulundu, ikisi de kapatıldı"));
    static const QRegularExpression end(QStringLiteral("^both-lines-on-end: ([0-9]+) tik sürdü$"));
    int ticks = 0;
    qsizetype ends = 0;
    for (const QString& row : journal) {
        if (const QRegularExpressionMatch match = end.match(row); match.hasMatch()) {
            ticks += match.captured(1).toInt();
            ++ends;
        }
    }
    QCOMPARE(ends, spells);
    QVERIFY(spells > kRepetitions / 2);
    QCOMPARE(ticks, seenByTheMonitor);
    const BothOnFigures figures = figuresOf(stretches, before);
    qInfo("by hand, %s: %s", QTest::currentDataTag(), qPrintable(figures.describe()));
    if (run == Run::None) {
        QCOMPARE(figures.endedBy.keys(), QStringList{QStringLiteral("anaf.guvenliktmr")});
    } else {
        // The run goes on (the jog, started again): its next tick switches its
        // own line on again.
        QVERIFY(moveTimerOf(*rig, run)->isEnabled());
        QVERIFY(rig->runTimersUntil([&] { return drivingItsLine(*rig, run); }, 100ms));
    }
    QVERIFY(rig->dialogs.messages.isEmpty());
}

void TestFaults::secondWriterInRealTime_data()
{
    secondWriterRows();
}

// The timers and the event loop running on the steady clock, the panel moving
// in real time: the milliseconds printed are real ones, on this machine under
// its present load. Only what holds on any machine is asserted.
void TestFaults::secondWriterInRealTime()
{
    QFETCH(Run, run);
    QFETCH(double, panel);
    QFETCH(QString, target);
    constexpr int kRepetitions = 200;
    constexpr auto kGenerous = 30000ms;

    const auto rig = rigFor(run, panel, target, 156.0, Time::Real);
    start(*rig, run);
    if (run != Run::None)
        QVERIFY(processEventsUntil([&] { return drivingItsLine(*rig, run); }, kGenerous));

    const std::size_t before = rig->port.bothOn().size();
    for (int i = 0; i < kRepetitions; ++i) {
        // A varied moment of the timers' cycle.
        QElapsedTimer pause;
        pause.start();
        processEventsUntil([&] { return pause.nsecsElapsed() > (i % 5) * 700'000; }, kGenerous);
        rig->tracker.injectSecondWriter();
        QVERIFY(processEventsUntil(
            [&] {
                return !rig->tracker.secondWriterPending() &&
                       rig->port.bothOn().size() > before + std::size_t(i) &&
                       rig->port.bothOn().back().ended;
            },
            kGenerous));
        QVERIFY(jogStoppedAndStartedAgain(*rig, run));
    }

    const std::vector<WatchedPort::BothOn>& stretches = rig->port.bothOn();
    QCOMPARE(stretches.size(), before + kRepetitions);
    for (std::size_t i = before; i < stretches.size(); ++i)
        QVERIFY2(stretches[i].monitorTicks <= 1, qPrintable(stretches[i].endedBy));
    qInfo("real time, %s: %s", QTest::currentDataTag(),
          qPrintable(figuresOf(stretches, before).describe()));
    if (run != Run::None) {
        QVERIFY(moveTimerOf(*rig, run)->isEnabled());
        QVERIFY(processEventsUntil([&] { return drivingItsLine(*rig, run); }, kGenerous));
    }
    QVERIFY(rig->dialogs.messages.isEmpty());
}

// The program itself, as `--sim-fault second-writer` starts it: the second
// writer acts at the program's first port access, the creation's read, and
// the creation's own write switches both lines off. The state log stamps
// lines to the millisecond.
void TestFaults::secondWriterInTheRealProgram()
{
    constexpr int kRuns = 200;
    constexpr int kAtOnce = 10;
    QMap<int, int> stampsApart; // milliseconds between the two lines: runs
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::unique_ptr<Launch>> batch;
        for (int i = 0; i < kAtOnce; ++i) {
            auto launch = std::make_unique<Launch>();
            QFile places(launch->dir.filePath(QStringLiteral("yerler.dat")));
            QVERIFY(places.open(QIODevice::WriteOnly));
            places.close();
            launch->log = launch->dir.filePath(QStringLiteral("state.log"));
            launch->program.setWorkingDirectory(launch->dir.path());
            launch->program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            launch->program.start(programPath(),
                                  {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                   QStringLiteral("--sim-log"), launch->log,
                                   QStringLiteral("--sim-fault"), QStringLiteral("second-writer")});
            batch.push_back(std::move(launch));
        }
        for (const auto& launch : batch) {
            QVERIFY(launch->program.waitForStarted());
            // Signals are caught before the windows are made, so once the
            // creation has written, SIGTERM ends the program in order.
            QTRY_VERIFY_WITH_TIMEOUT(bothOnSeconds(parsedLog(launch->log)) >= 0, 60000);
            ::kill(static_cast<pid_t>(launch->program.processId()), SIGTERM);
        }
        for (const auto& launch : batch) {
            // It may have ended already, while the event loop ran for another.
            if (launch->program.state() != QProcess::NotRunning)
                QVERIFY(launch->program.waitForFinished(60000));
            QCOMPARE(launch->program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(launch->program.exitCode(), 128 + SIGTERM);
            const std::vector<LoggedLine> log = parsedLog(launch->log);
            QVERIFY(!log.empty());
            QVERIFY(!log.back().d0 && !log.back().d1);
            ++stampsApart[int(std::lround(bothOnSeconds(log) * 1000))];
        }
    }
    QStringList apart;
    for (auto it = stampsApart.begin(); it != stampsApart.end(); ++it)
        apart << QStringLiteral("%1 ms apart in %2").arg(it.key()).arg(it.value());
    qInfo("real program, idle at start-up: %d runs, the both-on and the off line stamped %s "
          "(the log stamps to the millisecond)",
          kRuns, qPrintable(apart.join(QStringLiteral(", "))));
}

void TestFaults::reedStuck_data()
{
    QTest::addColumn<Run>("forward");
    QTest::addColumn<Run>("backward");
    QTest::addColumn<QStringList>("journal");
    QTest::newRow("manual run") << Run::ManualForward << Run::ManualBackward
                                << QStringList{"manual-start: İleri",
                                               "forward-end-switch",
                                               "manual-end: İleri uç anahtarı kapandı",
                                               "manual-start: Geri",
                                               "manual-end: Ev uç anahtarı kapandı",
                                               "reset-start",
                                               "reset-end: Ev konumuna ulaşıldı"};
    QTest::newRow("jog") << Run::JogForward << Run::JogBackward
                         << QStringList{"jog-start",          jogMovedRow(),
                                        "forward-end-switch", "jog-end",
                                        "jog-start",          "jog-end",
                                        "reset-start",        "reset-end: Ev konumuna ulaşıldı"};
}

// With no level change to count, a run forward cannot reach its target: it
// drives on until the forward end switch, which stops it like any other.
void TestFaults::reedStuck()
{
    QFETCH(Run, forward);
    QFETCH(Run, backward);
    QFETCH(QStringList, journal);
    const auto rig = rigFor(forward, 30.0, QStringLiteral("35"));
    Tanaf& w = rig->main();
    const QString angleLabel = w.motoracilbl->text();
    applySimFault(rig->tracker, QStringLiteral("reed-stuck"));
    const bool jog = forward == Run::JogForward;

    start(*rig, forward);
    QVERIFY(rig->runTimersUntil([&] { return !moveTimerOf(*rig, forward)->isEnabled(); }, 20s));
    QVERIFY2(std::fabs(rig->tracker.trueAngle() - kNearLimit) < kStandTolerance,
             qPrintable(QString::number(rig->tracker.trueAngle())));
    QVERIFY(rig->driveLinesOff());
    QCOMPARE(w.engine().motoraci, 30.0L);
    QCOMPARE(w.motoracilbl->text(), angleLabel);
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    if (jog)
        QVERIFY(jogIdle());
    rig->runTimers(5ms);
    QCOMPARE(w.Durum->panelText(0), kForwardEnd);

    // The way back works to the home switch.
    w.saataciedit->setText(QStringLiteral("0"));
    start(*rig, backward);
    QVERIFY(rig->runTimersUntil([&] { return !moveTimerOf(*rig, backward)->isEnabled(); }, 30s));
    QCOMPARE(rig->tracker.trueAngle(), kHome);
    QVERIFY(rig->driveLinesOff());
    QCOMPARE(w.engine().motoraci, 30.0L);
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    if (jog) {
        QVERIFY(jogIdle());
        // Only the first look of the first jog counts, having seen no level before.
        QVERIFY(anaf->engine().jog().darbesayac <= 1);
        QCOMPARE(ayarf->ilerilbl->text(), QStringLiteral("000"));
        QCOMPARE(ayarf->gerilbl->text(), QStringLiteral("000"));
    }
    rig->runTimers(5ms);
    QCOMPARE(w.Durum->panelText(0), kBackwardEnd);

    // A reset gives the count back from the home switch.
    w.resetbtnClick(w.resetbtn);
    rig->runTimers(10ms);
    QCOMPARE(w.engine().motoraci, 24.0L);
    QVERIFY(!w.engine().resettmr->isEnabled());
    QVERIFY(rig->driveLinesOff());
    QVERIFY(rig->dialogs.messages.isEmpty());
    QCOMPARE(runRows(*rig), journal);
}

void TestFaults::endSwitchStuckClosed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Run>("run");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("toward"); // the run drives toward the stuck switch
    QTest::addColumn<double>("panelAfter");
    QTest::addColumn<double>("motoraciAfter");
    QTest::addColumn<QString>("monitor"); // status panel 0 while it runs, or once it stopped
    QTest::addColumn<QStringList>("journal");

    // The panel and motoraci start at 30, between home at 24 and the forward
    // end at 40.
    const QString home = QStringLiteral("home-stuck-closed");
    const QString far = QStringLiteral("forward-stuck-closed");
    const QString kRefusedMoves = QStringLiteral(
        "report: İleri uç anahtarı kapalı: ileri hareketler başlar başlamaz duruyor");
    QTest::newRow("home closed, manual run back")
        << home << Run::ManualBackward << "27" << true << 30.0 << 30.0 << kBackwardEnd
        << QStringList{"manual-start: Geri", "manual-end: Ev uç anahtarı kapandı"};
    // The reset takes the closed switch for home: motoraci 24, the panel at 30.
    QTest::newRow("home closed, reset")
        << home << Run::Reset << "0" << true << 30.0 << 24.0 << kBackwardEnd
        << QStringList{"reset-start", "reset-end: Ev konumuna ulaşıldı"};
    QTest::newRow("home closed, jog back")
        << home << Run::JogBackward << "0" << true << 30.0 << 30.0 << kBackwardEnd
        << QStringList{"jog-start", "jog-end"};
    // Away from it the runs move, and the monitor names the home end all along.
    QTest::newRow("home closed, manual run forward")
        << home << Run::ManualForward << "33" << false << 33.0 << 33.0 << kBackwardEnd
        << QStringList{"manual-start: İleri", "manual-end: Hedefe ulaşıldı"};
    QTest::newRow("home closed, jog forward")
        << home << Run::JogForward << "0" << false << kNearLimit << 30.0 << kBackwardEnd
        << QStringList{"jog-start", jogMovedRow(), "forward-end-switch", "jog-end"};
    QTest::newRow("home closed, automatic run")
        << home << Run::Automatic << "0" << false << kNearLimit << kNearLimit << kBackwardEnd
        << QStringList{"automatic-start", "move-start", "forward-end-switch",
                       "move-end: İleri uç anahtarı kapandı", kRefusedMoves};

    QTest::newRow("forward closed, manual run forward")
        << far << Run::ManualForward << "33" << true << 30.0 << 30.0 << kForwardEnd
        << QStringList{"manual-start: İleri", "forward-end-switch",
                       "manual-end: İleri uç anahtarı kapandı"};
    QTest::newRow("forward closed, jog forward")
        << far << Run::JogForward << "0" << true << 30.0 << 30.0 << kForwardEnd
        << QStringList{"jog-start", "forward-end-switch", "jog-end"};
    // Every automatic tick starts the forward drive again; each first tick stops it.
    QTest::newRow("forward closed, automatic run")
        << far << Run::Automatic << "0" << true << 30.0 << 30.0 << kForwardEnd
        << QStringList{"automatic-start", "forward-end-switch", kRefusedMoves};
    QTest::newRow("forward closed, manual run back")
        << far << Run::ManualBackward << "27" << false << 27.0 << 27.0 << kForwardEnd
        << QStringList{"manual-start: Geri", "forward-end-switch", "manual-end: Hedefe ulaşıldı"};
    QTest::newRow("forward closed, reset")
        << far << Run::Reset << "0" << false << kHome << 24.0 << kForwardEnd
        << QStringList{"reset-start", "forward-end-switch", "reset-end: Ev konumuna ulaşıldı"};
    QTest::newRow("forward closed, jog back")
        << far << Run::JogBackward << "0" << false << kHome << 30.0 << kForwardEnd
        << QStringList{"jog-start", "forward-end-switch", jogMovedRow(), "jog-end"};
}

void TestFaults::endSwitchStuckClosed()
{
    QFETCH(QString, fault);
    QFETCH(Run, run);
    QFETCH(QString, target);
    QFETCH(bool, toward);
    QFETCH(double, panelAfter);
    QFETCH(double, motoraciAfter);
    QFETCH(QString, monitor);
    QFETCH(QStringList, journal);

    const auto rig = rigFor(run, 30.0, target);
    Tanaf& w = rig->main();
    applySimFault(rig->tracker, fault);
    const std::size_t writesBefore = rig->port.writes().size();
    start(*rig, run);

    if (toward) {
        rig->runTimers(200ms);
        QVERIFY2(!rig->port.driveWrittenOnSince(writesBefore), "a drive line went on");
        QCOMPARE(w.Durum->panelText(0), monitor);
        if (run != Run::Automatic)
            QCOMPARE(runningDriveTimers(*rig), QStringList());
    } else {
        QVERIFY(rig->runTimersUntil([&] { return drivingItsLine(*rig, run); }, 100ms));
        rig->runTimers(20ms);
        QCOMPARE(w.Durum->panelText(0), monitor);
        QVERIFY(rig->runTimersUntil([&] { return !moveTimerOf(*rig, run)->isEnabled(); }, 20s));
    }
    QVERIFY(rig->driveLinesOff());
    QVERIFY2(std::fabs(rig->tracker.trueAngle() - panelAfter) < kStandTolerance,
             qPrintable(QString::number(rig->tracker.trueAngle())));
    QVERIFY2(std::fabs(double(w.engine().motoraci) - motoraciAfter) < kStandTolerance,
             qPrintable(QString::number(double(w.engine().motoraci))));
    QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QVERIFY(jogIdle());
    QVERIFY(rig->dialogs.messages.isEmpty());
    rig->runTimers(2ms); // the monitor's next tick sees the jog's end
    QCOMPARE(runRows(*rig), journal);
}

void TestFaults::endSwitchStuckOpen_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Run>("run");
    QTest::addColumn<double>("panel");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<QStringList>("journal");

    // Each panel starts a few degrees short of the end it runs to, and the
    // manual runs' targets lie beyond that end.
    const QString far = QStringLiteral("forward-stuck-open");
    const QString home = QStringLiteral("home-stuck-open");
    const auto row = [](const char* name, const QString& fault, Run run, Stop stop,
                        const QStringList& journal) {
        const bool forward = directionOf(run) > 0;
        QTest::newRow(name) << fault << run << (forward ? 37.0 : 27.0)
                            << (forward ? QStringLiteral("60") : QStringLiteral("0")) << stop
                            << journal;
    };
    const QString button = QStringLiteral("Durdur düğmesiyle durduruldu");
    const QString all = QStringLiteral("Tüm çalışmalar durduruldu");
    const QStringList jog{"jog-start", jogMovedRow(), "jog-end"};
    const QStringList jogWatched{"jog-start", jogMovedRow(), motorWatchRow(), "jog-end"};
    row("forward open, manual run, its button", far, Run::ManualForward, Stop::Button,
        QStringList{"manual-start: İleri", "manual-end: " + button});
    row("forward open, manual run, close", far, Run::ManualForward, Stop::Close,
        QStringList{"manual-start: İleri", "manual-end: " + all});
    row("forward open, manual run, motor watch", far, Run::ManualForward, Stop::MotorWatch,
        QStringList{"manual-start: İleri", motorWatchRow(), "manual-end: " + all});
    row("forward open, jog, its button", far, Run::JogForward, Stop::Button, jog);
    row("forward open, jog, close", far, Run::JogForward, Stop::Close, jog);
    row("forward open, jog, motor watch", far, Run::JogForward, Stop::MotorWatch, jogWatched);
    row("forward open, automatic run, its stop", far, Run::Automatic, Stop::AutomaticStop,
        QStringList{"automatic-start", "move-start", "move-end", "automatic-stop: " + button});
    row("forward open, automatic run, close", far, Run::Automatic, Stop::Close,
        QStringList{"automatic-start", "move-start", "move-end", "automatic-stop: " + all});
    row("forward open, automatic run, motor watch", far, Run::Automatic, Stop::MotorWatch,
        QStringList{"automatic-start", "move-start", motorWatchRow(), "move-end",
                    "automatic-stop: " + all});

    row("home open, manual run back, its button", home, Run::ManualBackward, Stop::Button,
        QStringList{"manual-start: Geri", "manual-end: " + button});
    row("home open, manual run back, close", home, Run::ManualBackward, Stop::Close,
        QStringList{"manual-start: Geri", "manual-end: " + all});
    // A reset has no button of its own: automatic run's stop abandons it.
    row("home open, reset, automatic run's stop", home, Run::Reset, Stop::AutomaticStop,
        QStringList{"reset-start", "automatic-start", "automatic-halted: Reset",
                    "reset-end: Durduruldu", "automatic-stop: " + button});
    row("home open, reset, close", home, Run::Reset, Stop::Close,
        QStringList{"reset-start", "reset-end: Durduruldu"});
    row("home open, reset, motor watch", home, Run::Reset, Stop::MotorWatch,
        QStringList{"reset-start", motorWatchRow(), "reset-end: Durduruldu"});
    row("home open, jog back, its button", home, Run::JogBackward, Stop::Button, jog);
    row("home open, jog back, close", home, Run::JogBackward, Stop::Close, jog);
    row("home open, night return, automatic run's stop", home, Run::AutomaticNightReturn,
        Stop::AutomaticStop,
        QStringList{"automatic-start", "night-return", "automatic-halted: Gece dönüşü",
                    "reset-end: Durduruldu", "automatic-stop: " + button});
    row("home open, night return, close", home, Run::AutomaticNightReturn, Stop::Close,
        QStringList{"automatic-start", "night-return", "automatic-halted: Gece dönüşü",
                    "reset-end: Durduruldu", "automatic-stop: " + all});
}

// The switch that should end the run never closes: the run drives on against
// the panel's stop until something else ends it, and then nothing switches a
// line on again.
void TestFaults::endSwitchStuckOpen()
{
    QFETCH(QString, fault);
    QFETCH(Run, run);
    QFETCH(double, panel);
    QFETCH(QString, target);
    QFETCH(Stop, stop);
    QFETCH(QStringList, journal);

    const auto rig = rigFor(run, panel, target);
    Tanaf& w = rig->main();
    applySimFault(rig->tracker, fault);
    const double end = directionOf(run) > 0 ? kNearLimit : kHome;

    start(*rig, run);
    QVERIFY(rig->runTimersUntil([&] { return rig->tracker.trueAngle() == end; }, 10s));
    rig->runTimers(2s);
    QVERIFY2(drivingItsLine(*rig, run), "the run stopped by itself");
    QVERIFY(moveTimerOf(*rig, run)->isEnabled());
    // The panel stands, and the monitor sees only a motor that runs.
    QCOMPARE(w.Durum->panelText(0), directionOf(run) > 0 ? QStringLiteral("Motor İleri Sarıyor")
                                                         : QStringLiteral("Motor Geri Sarıyor"));

    switch (stop) {
    case Stop::Button:
        if (run == Run::JogForward || run == Run::JogBackward)
            start(*rig, run); // the running button reads "Durdur"
        else
            w.manuelcalistirClick(w.manuelcalistir);
        break;
    case Stop::AutomaticStop:
        if (w.otomatikcalistir->text() == kAutomaticRunIdle) {
            w.otomatikcalistirClick(w.otomatikcalistir);
            rig->runTimers(10ms);
        }
        QCOMPARE(w.otomatikcalistir->text(), kStop);
        w.otomatikcalistirClick(w.otomatikcalistir);
        QCOMPARE(w.otomatikcalistir->text(), kAutomaticRunIdle);
        break;
    case Stop::Close: {
        rig->dialogs.queueAnswer(true);
        QVERIFY(w.close());
        // Nothing is left that could switch a line on before the event loop ends.
        QCOMPARE(runningDriveTimers(*rig), QStringList());
        // What main() does once the event loop has returned.
        driveLinesOff(rig->port);
        break;
    }
    case Stop::MotorWatch:
        rig->services.run.motorWatch = 300ms;
        QVERIFY(rig->runTimersUntil([&] { return rig->driveLinesOff(); }, 2s));
        break;
    }
    QVERIFY(rig->driveLinesOff());
    if (stop != Stop::Close) // a closed window's captions are no one's concern
        QCOMPARE(w.manuelcalistir->text(), kManualRunIdle);
    QVERIFY(jogIdle());

    const std::size_t stoppedAt = rig->port.writes().size();
    rig->runTimers(2s);
    QVERIFY2(!rig->port.driveWrittenOnSince(stoppedAt), "a tick switched a drive line on again");
    QCOMPARE(runningDriveTimers(*rig), QStringList());
    QVERIFY(rig->driveLinesOff());
    QVERIFY(rig->dialogs.messages.isEmpty());
    QCOMPARE(runRows(*rig), journal);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
