// The heartbeat and a hardware stop on it, end to end: the real program on
// the simulated tracker with --heartbeat d2, its whole process frozen by
// SIGSTOP for 2 s in a manual run. A freeze stands in for a kill (the
// simulated tracker ends with the program): with the simulator's watchdog the
// motor stops 50 ms after the last beat, without it the panel turns on for
// the whole freeze. The state log, which the simulator works out from time,
// tells how far.

#include "app/Unit1.h"
#include "port/simulatedtracker.h"
#include "support/programchild.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr const char* kChild = kChildArgument;
constexpr double kSpeed = 3.0;          // the simulated motor's default, degrees a second
constexpr double kHalfStep = 0.088125;  // the log's grain: a line at each reed change
constexpr nanoseconds kWatchdog = 50ms; // --sim-watchdog 0.05
constexpr nanoseconds kTick = 1ms;      // the monitor's, which beats
constexpr nanoseconds kFreeze = 2s;

// The child: the program with a manual run from home toward 150°.
int childMain(int argc, char* argv[])
{
    return runChildProgram(argc, argv, 1, [](Tanaf& w, SimulatedTracker&) {
        w.saataciedit->setText(QStringLiteral("150"));
        w.manuelcalistirClick(w.manuelcalistir);
    });
}

} // namespace

class TestHeartbeat : public QObject
{
    Q_OBJECT

private slots:
    void aFrozenProgramStopsTheMotor_data();
    void aFrozenProgramStopsTheMotor();
};

void TestHeartbeat::aFrozenProgramStopsTheMotor_data()
{
    QTest::addColumn<bool>("watchdog");
    QTest::newRow("with the watchdog") << true;
    // The same freeze without it: the panel turns for the whole of it, so
    // the bound above is the watchdog's doing.
    QTest::newRow("without the watchdog") << false;
}

void TestHeartbeat::aFrozenProgramStopsTheMotor()
{
    QFETCH(bool, watchdog);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("state.log"));
    QStringList arguments{QString::fromLatin1(kChild),
                          QStringLiteral("-platform"),
                          QStringLiteral("offscreen"),
                          QStringLiteral("--sim-log"),
                          logPath,
                          QStringLiteral("--sim-clock"),
                          QStringLiteral("2007-06-21T14:30:00"),
                          QStringLiteral("--heartbeat"),
                          QStringLiteral("d2")};
    if (watchdog)
        arguments << QStringLiteral("--sim-watchdog") << QStringLiteral("0.05");
    QFile places(dir.filePath(QStringLiteral("yerler.dat")));
    QVERIFY(places.open(QIODevice::WriteOnly));
    places.close();

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), arguments);
    const auto end = qScopeGuard([&program] {
        signalChild(program, SIGCONT);
        program.kill();
        program.waitForFinished();
    });
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForReadyRead(30000));
    const QByteArray said = program.readLine().trimmed();
    QVERIFY2(said.startsWith("t0="), said.constData());
    const nanoseconds t0(said.mid(3).toLongLong());

    // Driving a while, then frozen whole: the windows, the monitor's beat
    // and the drive guard alike.
    QTRY_VERIFY_WITH_TIMEOUT(drivingPast(logPath, t0, 25.0), 30000);
    std::this_thread::sleep_for(300ms);
    const auto [frozen, thawed] = freezeWhole(program, kFreeze);
    std::this_thread::sleep_for(300ms);
    signalChild(program, SIGTERM);
    QVERIFY(program.waitForFinished(20000));

    // The angle at the freeze: at least that of the last line before it (a
    // line comes at every half step). At the thaw: that of the last line up
    // to it, the crossings of the freeze included, worked out from time.
    const std::vector<StateLogLine> log = readStateLog(logPath, t0);
    std::optional<double> before;
    std::optional<double> atThaw;
    bool cut = false;
    for (const StateLogLine& line : log) {
        if (line.at < frozen)
            before = line.angle;
        if (line.at <= thawed + 20ms)
            atThaw = line.angle;
        cut = cut || (line.at > frozen && line.powerCut);
    }
    QVERIFY(before && atThaw);
    const double travel = *atThaw - *before;
    const double bound =
        kSpeed * std::chrono::duration<double>(kWatchdog + kTick + 20ms).count() + kHalfStep;
    const QByteArray figures = QStringLiteral("%1° during the freeze, bound %2°")
                                   .arg(travel, 0, 'f', 3)
                                   .arg(bound, 0, 'f', 3)
                                   .toUtf8();
    qInfo("%s", figures.constData());
    if (watchdog) {
        QVERIFY2(travel <= bound, figures.constData());
        QVERIFY(cut);
    } else {
        QVERIFY2(travel > kSpeed * 1.5, figures.constData());
        QVERIFY(!cut);
    }
}

int main(int argc, char* argv[])
{
    return childOrTests<TestHeartbeat>(argc, argv, childMain);
}

#include "tst_heartbeat.moc"
