// The windows' thread blocked for 3 s while a run has its drive line on, on
// the real program: the tracker's ticks run on a thread of their own, so the
// run goes on through the block, ends where it would have ended, and the
// drive guard, which watches the tracker's ticks, has nothing to stop. This
// test starts itself as a child that runs the whole program on the simulated
// tracker, starts the run as the operator would, and blocks its own windows'
// thread once (as a hung mount or any slow call would); from outside it
// judges the state log, status panel 1 and the journal.

#include "app/Unit1.h"
#include "journal/journalreader.h"
#include "port/mechanics.h"
#include "port/simulatedtracker.h"
#include "solar/sunfeed.h"
#include "support/programchild.h"
#include "toolkit/numbers.h"
#include "toolkit/statuspanels.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

enum class Run
{
    Manual,    // from home to kManualTarget
    Reset,     // home from kResetFrom, where a manual run took the panel
    Automatic, // the sun followed at ten minutes of program clock a second
};

constexpr std::chrono::seconds kBlock{3};
constexpr double kHome = mechanics::kHomeAngle;
constexpr double kStep = mechanics::kStepAngle;
// What one reed change adds to the count: half the single-precision step.
constexpr long double kHalfStepCounted = static_cast<long double>(mechanics::kStepAngle) / 2;
constexpr double kManualTarget = 60.0;
constexpr double kResetFrom = 33.0;
// A manual run or a reset is blocked this far from its end, a second of the
// motor's travel at 3° a second: the end falls inside the block.
constexpr double kBlockLead = 3.0;
// How far from its target a manual run may leave the panel. The reed line's
// changes lie on a grid of their own, off the counts by part of a half step,
// and the count that stops the run comes up to a half step past the target;
// the motor runs on to the tick that sees it, and a late tick on a loaded
// machine adds a little more.
constexpr double kPastTarget = kStep + 0.1;

// Automatic run on the longest day in Ankara from 09:30, ten minutes of
// program clock a second: the target climbs 2° a second; the motor, at 6° a
// second, catches it up in about 6 s and then moves about once a second.
const QString kAutomaticFrom = QStringLiteral("2007-06-21T09:30:00");
constexpr double kClockRate = 600;
constexpr double kMotorSpeed = 6;
const QString kLatitude = QStringLiteral("39.93");
const QString kLongitude = QStringLiteral("32.86");
constexpr int kZoneMinutes = 120; // the window's zone and daylight saving at start
constexpr int kDaylightSavingMinutes = 60;
constexpr double kTolerance = 2.0; // the settings window's hassasiyet at start
// How far past the tolerance the panel may fall behind the target, and how
// far ahead of it it may stand: what the target climbs while a move gets
// going on a loaded machine, the half step by which the count runs ahead of
// the panel, and a few reed changes that a late tick misses at 6° a second.
constexpr double kAllowance = 1.0;

// Generous: a child under a sanitizer on a loaded machine.
constexpr auto kGenerous = 60s;
// How soon after the block the windows show the tracker's values again.
constexpr auto kAMoment = 300ms;

const char* nameOf(Run run)
{
    switch (run) {
    case Run::Manual:
        return "manual";
    case Run::Reset:
        return "reset";
    case Run::Automatic:
        return "automatic";
    }
    return "";
}

QString typed(const QString& number)
{
    return QString(number).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// ---- The child: the program, a run, and the block. ----

// Whether the windows' thread blocks now: once the run's drive line is on
// and its end is near (the second of automatic run's moves, the first being
// the catch-up).
bool blockNow(Run run, const SimulatedTracker& simulator, int forwardMoves)
{
    switch (run) {
    case Run::Manual:
        return simulator.forwardDrive() && simulator.trueAngle() >= kManualTarget - kBlockLead;
    case Run::Reset:
        return simulator.backwardDrive() && simulator.trueAngle() <= kHome + kBlockLead;
    case Run::Automatic:
        return simulator.forwardDrive() && forwardMoves >= 2;
    }
    return false;
}

// Watches the run on the windows' thread: tells the parent every text of
// status panel 1, clicks "Reset" once a manual run has taken the panel out,
// blocks once, and a moment after the block, with no drive line on, tells
// the motor-angle label and the panel's angle.
void watchAndBlock(Tanaf& w, SimulatedTracker& simulator, Run run)
{
    struct Seen
    {
        QString panel;
        bool forward = false;
        int forwardMoves = 0;
        std::optional<nanoseconds> idleSince;
        std::optional<nanoseconds> drivingSince;
        bool resetClicked = false;
        std::optional<nanoseconds> unblocked;
        bool shown = false;
    };
    auto seen = std::make_shared<Seen>();
    auto* watch = new QTimer(&w);
    QObject::connect(watch, &QTimer::timeout, &w, [=, &w, &simulator] {
        Seen& s = *seen;
        if (w.Durum->panelText(1) != s.panel) {
            s.panel = w.Durum->panelText(1);
            tellParent("panel1=" + s.panel.toUtf8());
        }
        const nanoseconds now = steadyNow();
        if (simulator.forwardDrive() || simulator.backwardDrive()) {
            s.idleSince.reset();
            if (!s.drivingSince)
                s.drivingSince = now;
        } else {
            s.drivingSince.reset();
            if (!s.idleSince)
                s.idleSince = now;
        }
        if (simulator.forwardDrive() && !s.forward)
            ++s.forwardMoves;
        s.forward = simulator.forwardDrive();
        const bool idleAWhile = s.idleSince && now - *s.idleSince >= 200ms;

        if (!s.unblocked) {
            if (run == Run::Reset && !s.resetClicked && idleAWhile &&
                simulator.trueAngle() > kResetFrom - 1) {
                s.resetClicked = true;
                w.resetbtnClick(w.resetbtn);
            }
            // On a while: the state log, to the millisecond, has it on before the block.
            if (!s.drivingSince || now - *s.drivingSince < 50ms ||
                !blockNow(run, simulator, s.forwardMoves))
                return;
            tellParent("block=" + QByteArray::number(qint64(steadyNow().count())));
            std::this_thread::sleep_for(kBlock);
            s.unblocked = steadyNow();
            tellParent("unblocked=" + QByteArray::number(qint64(s.unblocked->count())));
            return;
        }
        if (s.shown || now - *s.unblocked < kAMoment || !idleAWhile)
            return;
        s.shown = true;
        tellParent("label=" + w.motoracilbl->text().toUtf8());
        tellParent("angle=" + QByteArray::number(simulator.trueAngle(), 'f', 4));
    });
    watch->start(5);
}

// argv: the test program, --child, the run, then the program's own arguments.
int childMain(int argc, char* argv[])
{
    const QByteArray name = argv[2];
    const Run run = name == "reset"       ? Run::Reset
                    : name == "automatic" ? Run::Automatic
                                          : Run::Manual;
    return runChildProgram(argc, argv, 2, [run](Tanaf& w, SimulatedTracker& simulator) {
        w.enlemedit->setText(typed(kLatitude));
        w.boylamedit->setText(typed(kLongitude));
        watchAndBlock(w, simulator, run);
        if (run == Run::Automatic) {
            w.otomatikcalistirClick(w.otomatikcalistir);
            return;
        }
        const double target = run == Run::Manual ? kManualTarget : kResetFrom;
        w.saataciedit->setText(typed(QString::number(target, 'f', 1)));
        w.manuelcalistirClick(w.manuelcalistir);
    });
}

// ---- The parent. ----

// Automatic run's target for Ankara at a moment of the program's clock, as
// its tick calculates it.
double targetAt(const QDateTime& when)
{
    return automaticTargetAt(sunPlaceAt(kLatitude.toDouble(), kLongitude.toDouble(), kZoneMinutes,
                                        kDaylightSavingMinutes),
                             when);
}

double seconds(nanoseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The child's run, and what it told.
class StalledChild
{
public:
    StalledChild(Run run, const QTemporaryDir& dir)
        : log_(dir.filePath(QStringLiteral("state.log"))),
          journal_(dir.filePath(QStringLiteral("journal")))
    {
        QStringList arguments{QString::fromLatin1(kChildArgument), QString::fromLatin1(nameOf(run)),
                              QStringLiteral("-platform"),         QStringLiteral("offscreen"),
                              QStringLiteral("--sim-log"),         log_,
                              QStringLiteral("--journal"),         journal_};
        if (run == Run::Automatic)
            arguments << QStringLiteral("--sim-clock") << kAutomaticFrom
                      << QStringLiteral("--sim-clock-rate") << QString::number(kClockRate)
                      << QStringLiteral("--sim-speed") << QString::number(kMotorSpeed);
        else
            arguments << QStringLiteral("--sim-clock") << QStringLiteral("2007-06-21T14:30:00");
        // No places file: the place is the one typed in.
        QFile places(dir.filePath(QStringLiteral("yerler.dat")));
        places.open(QIODevice::WriteOnly);
        program_.setWorkingDirectory(dir.path());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QCoreApplication::applicationFilePath(), arguments);
    }

    ~StalledChild() { killChild(program_); }

    QProcess& process() { return program_; }

    // Reads what the child has said, until `done` or the limit.
    template <typename Done> bool listenUntil(Done done, std::chrono::milliseconds limit)
    {
        return listenToChild(
            program_, done, [this](const QByteArray& line) { take(line); }, limit);
    }

    std::vector<StateLogLine> log() const
    {
        return t0 ? readStateLog(log_, *t0) : std::vector<StateLogLine>{};
    }

    // Every row of every day file.
    QList<JournalRow> journal() const
    {
        QList<JournalRow> rows;
        const QDir folder(journal_);
        for (const QString& name : folder.entryList({QStringLiteral("*.csv")}, QDir::Files))
            rows += readJournalDay(folder.filePath(name)).rows;
        return rows;
    }

    std::optional<nanoseconds> t0;
    std::optional<nanoseconds> block;
    std::optional<nanoseconds> unblocked;
    std::optional<QString> label;
    std::optional<double> angle;
    QStringList panels;

private:
    // "name=value".
    void take(const QByteArray& line)
    {
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (name == "t0")
            t0 = nanoseconds(value.toLongLong());
        else if (name == "block")
            block = nanoseconds(value.toLongLong());
        else if (name == "unblocked")
            unblocked = nanoseconds(value.toLongLong());
        else if (name == "label")
            label = QString::fromUtf8(value);
        else if (name == "angle")
            angle = value.toDouble();
        else if (name == "panel1")
            panels.append(QString::fromUtf8(value));
    }

    QString log_;
    QString journal_;
    QProcess program_;
};

double labelAngle(const QString& label)
{
    return QString(label).replace(QLocale().decimalPoint(), QStringLiteral(".")).toDouble();
}

// The first line at or after `from` with both drive lines off.
const StateLogLine* firstOffFrom(const std::vector<StateLogLine>& log, nanoseconds from)
{
    for (const StateLogLine& line : log) {
        if (line.at >= from && !line.driving)
            return &line;
    }
    return nullptr;
}

QString describe(const StateLogLine& line, nanoseconds block)
{
    return QStringLiteral("%1° at %2 s into the block (lines %3)")
        .arg(line.angle, 0, 'f', 4)
        .arg(seconds(line.at - block), 0, 'f', 3)
        .arg(line.driving ? QStringLiteral("on") : QStringLiteral("off"));
}

} // namespace

class TestWindowsStall : public QObject
{
    Q_OBJECT

private slots:
    void theRunGoesOnThroughTheBlock_data();
    void theRunGoesOnThroughTheBlock();

private:
    void manualRunStopsAtItsTarget(const StalledChild& child, const std::vector<StateLogLine>& log);
    void resetReachesHome(const StalledChild& child, const std::vector<StateLogLine>& log);
    void automaticRunKeepsToTheSun(const StalledChild& child, const std::vector<StateLogLine>& log);
};

void TestWindowsStall::theRunGoesOnThroughTheBlock_data()
{
    QTest::addColumn<Run>("run");
    QTest::newRow("manual run") << Run::Manual;
    QTest::newRow("reset") << Run::Reset;
    QTest::newRow("automatic run") << Run::Automatic;
}

void TestWindowsStall::theRunGoesOnThroughTheBlock()
{
    QFETCH(Run, run);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    StalledChild child(run, dir);
    QProcess& program = child.process();
    QVERIFY(program.waitForStarted());
    QVERIFY2(child.listenUntil([&] { return child.block.has_value(); }, kGenerous),
             "the run never came to its block");
    QVERIFY2(child.listenUntil([&] { return child.angle.has_value(); }, kGenerous),
             "the windows never told their values after the block");
    // Whatever the block left to tell in status panel 1 is there by now.
    child.listenUntil([] { return false; }, 300ms);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(int(std::chrono::milliseconds(kGenerous).count())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);

    const std::vector<StateLogLine> log = child.log();
    const nanoseconds block = *child.block;
    // The block began with the drive line on, or the row proves nothing.
    std::optional<bool> drivingAtBlock;
    for (const StateLogLine& line : log) {
        if (line.at <= block)
            drivingAtBlock = line.driving;
    }
    QVERIFY2(drivingAtBlock.value_or(false), "no drive line was on when the block began");

    switch (run) {
    case Run::Manual:
        manualRunStopsAtItsTarget(child, log);
        break;
    case Run::Reset:
        resetReachesHome(child, log);
        break;
    case Run::Automatic:
        automaticRunKeepsToTheSun(child, log);
        break;
    }

    // No trip: the drive guard told nothing, in status panel 1 or the journal.
    for (const QString& text : std::as_const(child.panels))
        QVERIFY2(!text.contains(QStringLiteral("sn yanıtsız")), qPrintable(text));
    for (const JournalRow& row : child.journal())
        QVERIFY2(row.event != JournalEvent::DriveGuard,
                 qPrintable(QStringLiteral("drive-guard: ") + row.text));
}

void TestWindowsStall::manualRunStopsAtItsTarget(const StalledChild& child,
                                                 const std::vector<StateLogLine>& log)
{
    const nanoseconds block = *child.block;
    // Stopped by its own tick once the count reached the target, while the
    // windows' thread was still blocked or just after.
    const StateLogLine* off = firstOffFrom(log, block);
    QVERIFY2(off, "the drive never went off");
    QVERIFY2(off->angle >= kManualTarget - kStep / 2,
             qPrintable(QStringLiteral("stopped short of %1°: %2")
                            .arg(kManualTarget)
                            .arg(describe(*off, block))));
    QVERIFY2(off->at <= *child.unblocked + 1s, qPrintable(describe(*off, block)));
    qInfo("stopped at %s", qPrintable(describe(*off, block)));
    // And stayed off, the panel a little past its target.
    QVERIFY2(!log.back().driving, qPrintable(describe(log.back(), block)));
    QVERIFY2(std::abs(log.back().angle - kManualTarget) <= kPastTarget,
             qPrintable(describe(log.back(), block)));

    // The label shows the count at the stop: the first past the target.
    const auto changes = std::ceil((kManualTarget - kHome) / kHalfStepCounted);
    QCOMPARE(*child.label, zenitra::formatFixed3(kHome + changes * kHalfStepCounted));
    QVERIFY2(std::abs(labelAngle(*child.label) - *child.angle) <= kStep,
             qPrintable(QStringLiteral("the label shows %1, the panel stands at %2°")
                            .arg(*child.label)
                            .arg(*child.angle)));
}

void TestWindowsStall::resetReachesHome(const StalledChild& child,
                                        const std::vector<StateLogLine>& log)
{
    const nanoseconds block = *child.block;
    const StateLogLine* off = firstOffFrom(log, block);
    QVERIFY2(off, "the backward drive never went off");
    QVERIFY2(off->backwardEnd,
             qPrintable(QStringLiteral("stopped short of home: ") + describe(*off, block)));
    QVERIFY2(off->at <= *child.unblocked + 1s, qPrintable(describe(*off, block)));
    qInfo("home at %s", qPrintable(describe(*off, block)));
    QVERIFY2(!log.back().driving && log.back().backwardEnd,
             qPrintable(describe(log.back(), block)));
    // Home gives the count back.
    QCOMPARE(*child.label, zenitra::formatFixed3(kHome));
}

void TestWindowsStall::automaticRunKeepsToTheSun(const StalledChild& child,
                                                 const std::vector<StateLogLine>& log)
{
    const nanoseconds block = *child.block;
    const nanoseconds unblocked = *child.unblocked;
    // Its moves went on in the block: the one it began in ended, another began.
    int started = 0;
    int ended = 0;
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].at <= block || log[i].at >= unblocked)
            continue;
        started += log[i].forward && !log[i - 1].forward ? 1 : 0;
        ended += !log[i].forward && log[i - 1].forward ? 1 : 0;
    }
    QVERIFY2(
        started >= 1 && ended >= 1,
        qPrintable(
            QStringLiteral("%1 moves began and %2 ended in the block").arg(started).arg(ended)));

    // Within the tolerance of the target from the end of the catch-up on,
    // through the block and after it, until the program ended.
    std::size_t from = 0;
    while (from < log.size() && !log[from].forward)
        ++from;
    while (from < log.size() && log[from].forward)
        ++from;
    QVERIFY2(from < log.size(), "the first move never ended");
    QVERIFY2(log[from].at < block, "the block began in the catch-up");
    double worstBehind = 0;
    double worstAhead = 0;
    for (std::size_t i = from; i < log.size(); ++i) {
        const StateLogLine& line = log[i];
        if (!line.clock.isValid())
            continue;
        const double target = targetAt(line.clock);
        worstBehind = std::max(worstBehind, target - line.angle);
        worstAhead = std::max(worstAhead, line.angle - target);
        QVERIFY2(target - line.angle <= kTolerance + kAllowance &&
                     line.angle - target <= kAllowance,
                 qPrintable(QStringLiteral("%1, target %2° at %3")
                                .arg(describe(line, block))
                                .arg(target, 0, 'f', 4)
                                .arg(line.clock.toString(Qt::ISODate))));
    }
    qInfo("%d moves began and %d ended in the block; at most %.3f° behind and %.3f° ahead of "
          "the target",
          started, ended, worstBehind, worstAhead);

    // Between moves after the block, the label shows the panel's angle.
    QVERIFY2(std::abs(labelAngle(*child.label) - *child.angle) <= kAllowance / 2,
             qPrintable(QStringLiteral("the label shows %1, the panel stands at %2°")
                            .arg(*child.label)
                            .arg(*child.angle)));
}

int main(int argc, char* argv[])
{
    return childOrTests<TestWindowsStall>(argc, argv, childMain);
}

#include "tst_windowsstall.moc"
