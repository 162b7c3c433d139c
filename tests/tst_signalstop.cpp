// A termination signal while the panel is being driven: the windows on the
// simulated tracker in real time, the program's own TerminationStop, and an
// event loop that ends the way main()'s does.

#include "app/Unit1.h"
#include "app/terminationstop.h"
#include "port/lines.h"
#include "settings/ayar.h"
#include "support/faultrig.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr auto kGenerous = 30000ms;

// A run as the operator starts it, where the panel starts for it, and the
// drive line it switches on.
struct Run
{
    const char* name;
    double panel;
    void (*start)(Tanaf& w);
    bool forward;
};

const std::array kRuns{
    Run{"manual run", 30.0, [](Tanaf& w) { w.manuelcalistirClick(w.manuelcalistir); }, true},
    Run{"reset", 150.0, [](Tanaf& w) { w.resetbtnClick(w.resetbtn); }, false},
    Run{"automatic run", 30.0, [](Tanaf& w) { w.otomatikcalistirClick(w.otomatikcalistir); }, true},
    Run{"jog", 30.0, [](Tanaf&) { ayarf->ileribtnClick(ayarf->ileribtn); }, true},
};

bool drivingItsLine(const FaultRig& rig, const Run& run)
{
    return rig.tracker.forwardDrive() == run.forward && rig.tracker.backwardDrive() == !run.forward;
}

const char* signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "?";
    }
}

} // namespace

class TestSignalStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void lastWriteIsOff_data();
    void lastWriteIsOff();

private:
    // What the test framework had installed, put back after each test.
    std::array<struct sigaction, TerminationSignals::kSignals.size()> framework_{};
    int signalsSent_ = 0;
    int leftOn_ = 0;
};

void TestSignalStop::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestSignalStop::init()
{
    for (std::size_t i = 0; i < framework_.size(); ++i) {
        ::sigaction(TerminationSignals::kSignals[i], nullptr, &framework_[i]);
        // A hang-up ignored by whoever started the tests would stay ignored
        // (the program keeps nohup's ignore); here it is to be caught.
        if (framework_[i].sa_handler == SIG_IGN)
            std::signal(TerminationSignals::kSignals[i], SIG_DFL);
    }
}

void TestSignalStop::cleanup()
{
    for (std::size_t i = 0; i < framework_.size(); ++i)
        ::sigaction(TerminationSignals::kSignals[i], &framework_[i], nullptr);
}

void TestSignalStop::cleanupTestCase()
{
    qInfo("%d signals in all, each while a run had its drive line on; a drive line on again "
          "where the event loop ended after %d of them",
          signalsSent_, leftOn_);
}

void TestSignalStop::lastWriteIsOff_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<int>("signalNumber");
    for (std::size_t run = 0; run < kRuns.size(); ++run) {
        for (int signalNumber : TerminationSignals::kSignals)
            QTest::addRow("%s, %s", kRuns[run].name, signalName(signalNumber))
                << int(run) << signalNumber;
    }
}

void TestSignalStop::lastWriteIsOff()
{
    QFETCH(int, run);
    QFETCH(int, signalNumber);
    const Run& r = kRuns[std::size_t(run)];
    constexpr int kRepetitions = 50;

    SimulatorSettings settings;
    settings.startAngle = r.panel;
    FaultRig rig(settings, FaultRig::Time::Real);
    Tanaf& w = rig.main();
    w.engine().motoraci = r.panel;
    w.showMotorAngle();
    // Ankara at 14:30 on the longest day: automatic run's target lies near 110.
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    w.saataciedit->setText(QStringLiteral("150"));
    r.start(w);

    int leftOn = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        // The run has its line on, started again after the last signal stopped
        // every run, and the signal comes at a different moment of the
        // timers' cycle each time.
        if (i > 0)
            r.start(w);
        QVERIFY(processEventsUntil([&] { return drivingItsLine(rig, r); }, kGenerous));
        QElapsedTimer pause;
        pause.start();
        const qint64 pauseNs = (i * 397'000) % 6'000'000;
        processEventsUntil([&] { return pause.nsecsElapsed() >= pauseNs; }, kGenerous);

        QEventLoop loop;
        std::optional<int> exitStatus;
        std::size_t writesAtExit = 0;
        TerminationStop stop(rig.port, [&](int status) {
            exitStatus = status;
            writesAtExit = rig.port.writes().size();
            loop.exit(status); // as QCoreApplication::exit ends main()'s exec
        });
        stop.setStopRuns([&w] { w.engine().stopEveryRun(); }); // as main() sets it
        QTimer::singleShot(kGenerous, &loop, [&loop] { loop.exit(-1); });
        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        ++signalsSent_;
        // Now and then the loop comes to the signal late, as after a long
        // handler on a loaded machine: every drive tick is overdue and falls
        // due in the same pass of the loop as the signal's stop.
        if (i % 5 == 4)
            std::this_thread::sleep_for(6ms);
        const int returned = loop.exec();

        QCOMPARE(returned, 128 + signalNumber);
        QCOMPARE(exitStatus, std::optional<int>(128 + signalNumber));
        // The stop's own write, the last before it asked for the exit.
        QVERIFY(writesAtExit > 0);
        QCOMPARE(rig.port.writes()[writesAtExit - 1].value & lines::kDriveMask, 0);
        // Where the event loop has ended, as main()'s exec returns.
        if (!rig.driveLinesOff() || (rig.port.writes().back().value & lines::kDriveMask) != 0)
            ++leftOn;
    }
    leftOn_ += leftOn;
    qInfo("%s: %d signals; a drive line on again where the event loop ended after %d",
          QTest::currentDataTag(), kRepetitions, leftOn);
    // The ticks that fall due in the pass of the loop that delivers the signal
    // still run: only with their timers stopped do they leave the lines off.
    QVERIFY2(leftOn == 0, "a tick switched a drive line on again before the event loop ended");
    QVERIFY(rig.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestSignalStop)
#include "tst_signalstop.moc"
