// The windows' thread stops answering while a run has its drive line on: the
// program's windows on the simulated tracker in real time, behind the drive
// guard as the program wires it, and a handler of the test that blocks the
// windows' thread (as a file on a hung mount, a stalled disk or any slow call
// would). Only this test program can block it so: the program offers no way.

#include "app/Unit1.h"
#include "app/startup.h"
#include "port/driveguard.h"
#include "port/lines.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "settings/ayar.h"
#include "support/placesfolder.h"
#include "support/realtime.h"
#include "support/scripted.h"
#include "toolkit/statuspanels.h"
#include "tracker/calibrationjog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr auto kGenerous = 30000ms;
// How much later than the guard time the lines may go off.
constexpr auto kMargin = 50ms;

double seconds(nanoseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The program's windows on the simulated tracker in real time, behind a drive
// guard, as runProgram() wires them; the tracker logs every write.
struct GuardedProgram
{
    GuardedProgram(double startAngle, nanoseconds guardTime)
        : clock(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0))), tracker(settings(startAngle)),
          guard(tracker, guardTime), services{dialogs, clock, guard, {}, steadyMonotonicClock()}
    {
        tracker.setLog(&log);
        services.guard = &guard;
        windows = std::make_unique<ProgramWindows>(services);
    }

    static SimulatorSettings settings(double startAngle)
    {
        SimulatorSettings s;
        s.startAngle = startAngle;
        return s;
    }

    Tanaf& main() const { return windows->main(); }

    // The log's lines as (t, angle, d0, d1); taken under the tracker's lock,
    // so that what the guard's thread wrote is all there.
    struct Line
    {
        double t;
        double angle;
        bool driving;
    };
    std::vector<Line> lines()
    {
        tracker.trueAngle();
        std::vector<Line> result;
        static const QRegularExpression form(
            QStringLiteral(R"(^t=(\S+) clock=\S* angle=(\S+) d0=(\d) d1=(\d) )"));
        std::istringstream in(log.str());
        for (std::string text; std::getline(in, text);) {
            const QRegularExpressionMatch m = form.match(QString::fromStdString(text));
            if (m.hasMatch())
                result.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                                  m.captured(3) == u'1' || m.captured(4) == u'1'});
        }
        return result;
    }

    bool driving() const { return tracker.forwardDrive() || tracker.backwardDrive(); }

    PlacesFolder places; // first: the windows load their places at creation
    ScriptedDialogs dialogs;
    ScriptedClock clock;
    std::ostringstream log;
    SimulatedTracker tracker;
    DriveGuard guard;
    Services services;
    std::unique_ptr<ProgramWindows> windows;
};

struct Run
{
    const char* name;
    double panel;
    void (*start)(Tanaf& w);
};

const std::array kRuns{
    Run{"manual run", 30.0, [](Tanaf& w) { w.manuelcalistirClick(w.manuelcalistir); }},
    Run{"reset", 150.0, [](Tanaf& w) { w.resetbtnClick(w.resetbtn); }},
    Run{"automatic run", 30.0, [](Tanaf& w) { w.otomatikcalistirClick(w.otomatikcalistir); }},
    Run{"jog", 30.0, [](Tanaf&) { ayarf->ileribtnClick(ayarf->ileribtn); }},
};

} // namespace

class TestStall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRunStopsAndStaysStopped_data();
    void everyRunStopsAndStaysStopped();
    void aShortPauseIsNoStall();
};

void TestStall::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestStall::everyRunStopsAndStaysStopped_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<int>("guardMs");
    QTest::addColumn<int>("blockMs");
    QTest::addColumn<bool>("unattended");
    // The manual run with the default guard time; the others shorter.
    QTest::newRow("manual run, 0.5 s guard, 2 s block") << 0 << 500 << 2000 << false;
    for (std::size_t run = 1; run < kRuns.size(); ++run)
        QTest::addRow("%s, 0.2 s guard, 1 s block", kRuns[run].name)
            << int(run) << 200 << 1000 << false;
    // Left alone, automatic run would carry on by itself: not after a stall.
    QTest::newRow("automatic run, unattended, 0.2 s guard, 1 s block") << 2 << 200 << 1000 << true;
}

void TestStall::everyRunStopsAndStaysStopped()
{
    QFETCH(int, run);
    QFETCH(int, guardMs);
    QFETCH(int, blockMs);
    QFETCH(bool, unattended);
    const Run& r = kRuns[std::size_t(run)];
    const nanoseconds guardTime = std::chrono::milliseconds(guardMs);
    GuardedProgram program(r.panel, guardTime);
    program.services.run.unattended = unattended;
    Tanaf& w = program.main();
    w.engine().motoraci = r.panel;
    w.showMotorAngle();
    // Ankara at 14:30 on the longest day: automatic run's target lies near 110.
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    w.saataciedit->setText(QStringLiteral("150"));
    r.start(w);
    QVERIFY(processEventsUntil([&] { return program.driving(); }, kGenerous));
    QVERIFY(processEventsUntil([] { return false; }, 100ms) == false); // running a while

    // The windows' thread blocks inside a handler, its drive line on.
    double blockedAt = 0;
    double angleAtBlock = 0;
    QTimer::singleShot(0, &w, [&] {
        angleAtBlock = program.tracker.trueAngle();
        blockedAt = seconds(steadyMonotonicClock()() - program.tracker.startTime());
        std::this_thread::sleep_for(std::chrono::milliseconds(blockMs));
    });
    QVERIFY(processEventsUntil([&] { return blockedAt > 0; }, kGenerous));
    // The pass that ran the block comes back; the next monitor tick notes the hold.
    QVERIFY(processEventsUntil([&] { return !w.engine().runUnderWay(); }, kGenerous));
    processEventsUntil([] { return false; }, 300ms);

    // The first line after the block began with both drive lines off, and
    // none on after it. (The status changes the panel made before the off
    // write are logged with it, at their own moments, with the line on.)
    std::optional<GuardedProgram::Line> off;
    std::optional<GuardedProgram::Line> onAgain;
    for (const GuardedProgram::Line& line : program.lines()) {
        if (!off && line.t >= blockedAt && !line.driving)
            off = line;
        else if (off && line.driving && !onAgain)
            onAgain = line;
    }
    QVERIFY2(off, "the lines never went off after the block began");
    QVERIFY2(!onAgain, qPrintable(QStringLiteral("a drive line on at t=%1").arg(onAgain->t)));
    const double limit = seconds(guardTime + kMargin);
    QVERIFY2(off->t - blockedAt <= limit,
             qPrintable(QStringLiteral("off %1 s after the block began").arg(off->t - blockedAt)));
    QVERIFY2(std::abs(off->angle - angleAtBlock) <= program.tracker.settings().speed * limit,
             qPrintable(
                 QStringLiteral("the panel went from %1 to %2").arg(angleAtBlock).arg(off->angle)));
    QCOMPARE(program.guard.trips(), 1);

    // Every run has stopped, nothing resumes, and status panel 1 says why.
    QVERIFY(!program.driving());
    QCOMPARE(w.manuelcalistir->text(), QStringLiteral("Manuel Çalıştır"));
    QCOMPARE(w.otomatikcalistir->text(), QStringLiteral("Otomatik Çalıştır"));
    QVERIFY(!anaf->engine().jog().running());
    // It names how long the program did not answer: the block, and a tick or two.
    const QString said = w.Durum->panelText(1);
    static const QRegularExpression form(
        QStringLiteral("^Program (\\S+) sn yanıtsız: motor durdu; açı Reset'e dek yanlış "
                       "olabilir\\.$"));
    const QRegularExpressionMatch told = form.match(said);
    QVERIFY2(told.hasMatch(), qPrintable(said));
    const double silence = QLocale().toDouble(told.captured(1));
    QVERIFY2(silence >= blockMs / 1000.0 - 0.05 && silence <= blockMs / 1000.0 + 0.2,
             qPrintable(said));
    // The panel shows it whole.
    QVERIFY(w.Durum->showsWhole(1));

    // The message stays until a run next starts, and nothing starts one.
    processEventsUntil([] { return false; }, 500ms);
    QCOMPARE(w.Durum->panelText(1), said);
    QVERIFY(!w.engine().runUnderWay());
    QVERIFY(!program.driving());
    w.saataciedit->setText(QStringLiteral("100"));
    w.manuelcalistirClick(w.manuelcalistir);
    QVERIFY(processEventsUntil([&] { return w.Durum->panelText(1) != said; }, kGenerous));
    QVERIFY(processEventsUntil([&] { return program.driving(); }, kGenerous));
    w.engine().stopEveryRun();
    driveLinesOff(program.guard);
    QVERIFY(program.dialogs.messages.isEmpty());
}

// A handler that keeps the thread a little while, well inside the guard
// time, moves nothing and stops nothing.
void TestStall::aShortPauseIsNoStall()
{
    GuardedProgram program(30.0, 500ms);
    Tanaf& w = program.main();
    w.saataciedit->setText(QStringLiteral("150"));
    w.manuelcalistirClick(w.manuelcalistir);
    QVERIFY(processEventsUntil([&] { return program.driving(); }, kGenerous));
    for (int i = 0; i < 5; ++i) {
        bool done = false;
        QTimer::singleShot(0, &w, [&] {
            std::this_thread::sleep_for(150ms);
            done = true;
        });
        QVERIFY(processEventsUntil([&] { return done; }, kGenerous));
        processEventsUntil([] { return false; }, 50ms);
    }
    QCOMPARE(program.guard.trips(), 0);
    QVERIFY(program.driving());
    QVERIFY(w.engine().runUnderWay());
    w.engine().stopEveryRun();
    driveLinesOff(program.guard);
}

QTEST_MAIN(TestStall)
#include "tst_stall.moc"
