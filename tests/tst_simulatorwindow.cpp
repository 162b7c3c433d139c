/*
 * Checks the simulator's window through its child widgets, which are looked up by object name and
 * compared with the SimulatedTracker beneath. The tests go through the ports, the clock variable
 * or the widgets, then either wait for the window's own timer or call refresh() before they read a
 * label. The simulator takes its time from now, so the angle changes only when a test moves that
 * variable. init() builds a new simulator and window for each test, and cleanup() takes them down
 * again.
 */
#include "port/portbackend.h"
#include "port/simulatedtracker.h"
#include "port/simulatorwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <sstream>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// The window over a simulator whose monotonic clock only the test moves.
class TestSimulatorWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheTrueStateAndFollowsIt();
    void faultSwitchesSetTheFaults();
    void refreshingIsNoPortAccess();
    void showsTheHeartbeatAndTheWatchdogsCuts();

private:
    template <class T> T* child(const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        // qFatal ends the program, so callers can use the returned pointer without a null check.
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QString line(const char* name) { return child<QLabel>(name)->text(); }

    // The simulator's clock reads now and the window is built over *sim, so the members are
    // declared in that order and destroyed in reverse.
    nanoseconds now{};
    std::unique_ptr<SimulatedTracker> sim;
    std::unique_ptr<SimulatorWindow> window;
};

void TestSimulatorWindow::init()
{
    // Set before the window exists, because the labels are compared with a decimal comma, as in
    // 24,000.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    now = 0ns;
    sim = std::make_unique<SimulatedTracker>(SimulatorSettings{}, [this] { return now; });
    window = std::make_unique<SimulatorWindow>(*sim);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestSimulatorWindow::showsTheHeartbeatAndTheWatchdogsCuts()
{
    SimulatorSettings settings;
    // Bit 2 is the 0x04 in 0x85 and is clear in 0x81, so going from one byte to the other is a
    // beat.
    settings.heartbeatBit = 2;
    settings.watchdog = 50ms;
    auto beating = std::make_unique<SimulatedTracker>(settings, [this] { return now; });
    SimulatorWindow shown(*beating);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const auto text = [&shown](const char* name) {
        return shown.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };

    beating->writeByte(kDataPort, 0x85); // forward, the heartbeat's first beat
    QTRY_COMPARE(text("heartbeatLabel"), QStringLiteral("atıyor"));
    QCOMPARE(text("watchdogLabel"), QStringLiteral("motorda güç var, 0 kesinti"));
    // 60 ms against a limit of 50 ms gives one cut, and the count stays at 1 once the power is
    // back.
    now += 60ms; // no beat for longer than the watchdog's time
    QTRY_COMPARE(text("heartbeatLabel"), QStringLiteral("durdu"));
    QCOMPARE(text("watchdogLabel"), QStringLiteral("motorun gücü kesik, 1 kesinti"));
    beating->writeByte(kDataPort, 0x81); // it beats again
    QTRY_COMPARE(text("watchdogLabel"), QStringLiteral("motorda güç var, 1 kesinti"));
    // The window without a heartbeat shows neither.
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("heartbeatLabel")) == nullptr);
}

void TestSimulatorWindow::cleanup()
{
    // The window goes first, since it was built over the simulator.
    window.reset();
    sim.reset();
    QLocale::setDefault(QLocale::c());
}

void TestSimulatorWindow::showsTheTrueStateAndFollowsIt()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Simülatör"));
    QCOMPARE(child<QLabel>("angleLabel")->text(), QStringLiteral("24,000"));
    QCOMPARE(line("line_s4"), QStringLiteral("1"));
    QCOMPARE(line("line_d0"), QStringLiteral("0"));

    // Driving forward for one second takes the angle from 24 to 27, so 3 degrees a second.
    sim->writeByte(kDataPort, 0x81);
    now += 1s;
    // The window's own timer picks the change up while it is showing.
    QTRY_COMPARE(child<QLabel>("angleLabel")->text(), QStringLiteral("27,000"));
    QCOMPARE(line("line_d0"), QStringLiteral("1"));
    QCOMPARE(line("line_d1"), QStringLiteral("0"));
    QCOMPARE(line("line_s4"), QStringLiteral("0"));
    QCOMPARE(line("line_s5"), QStringLiteral("0"));
    QCOMPARE(line("line_s3"), sim->reed() ? QStringLiteral("1") : QStringLiteral("0"));

    // 0x83 sets bits 0 and 1 together, which the window counts as both on.
    sim->writeByte(kDataPort, 0x83);
    window->refresh();
    QCOMPARE(child<QLabel>("bothOnLabel")->text(), QStringLiteral("1"));
    QCOMPARE(line("line_d1"), QStringLiteral("1"));
}

void TestSimulatorWindow::faultSwitchesSetTheFaults()
{
    auto* reedStuck = child<QCheckBox>("reedStuck");
    // On the box itself: the row is wider than the box and its text.
    QTest::mouseClick(reedStuck, Qt::LeftButton, {}, QPoint(6, reedStuck->height() / 2));
    QVERIFY(sim->reedStuck());

    // Index 0 is no fault, 1 stuck open and 2 stuck closed.
    child<QComboBox>("backwardEndFault")->setCurrentIndex(1);
    QCOMPARE(sim->backwardEndFault(), SwitchFault::StuckOpen);
    child<QComboBox>("forwardEndFault")->setCurrentIndex(2);
    QCOMPARE(sim->forwardEndFault(), SwitchFault::StuckClosed);
    window->refresh();
    QCOMPARE(line("line_s4"), QStringLiteral("0")); // at home, but stuck open
    QCOMPARE(line("line_s5"), QStringLiteral("1"));

    auto* secondWriter = child<QPushButton>("secondWriter");
    QTest::mouseClick(secondWriter, Qt::LeftButton);
    QVERIFY(sim->secondWriterPending());
    QVERIFY(!secondWriter->isEnabled()); // until it has happened
    // The pending second writer acts on this port read, which frees the button and raises the
    // both-on count.
    sim->readByte(kStatusPort);
    window->refresh();
    QVERIFY(secondWriter->isEnabled());
    QCOMPARE(child<QLabel>("bothOnLabel")->text(), QStringLiteral("1"));

    // Faults set elsewhere show in the window.
    sim->setReedStuck(false);
    sim->setBackwardEndFault(SwitchFault::None);
    window->refresh();
    QVERIFY(!reedStuck->isChecked());
    QCOMPARE(child<QComboBox>("backwardEndFault")->currentIndex(), 0);
}

// Twenty refreshes over 2 s must leave the log and the pending second writer as they were, while
// the angle still follows the clock: 24 + 2 * 3 = 30.
void TestSimulatorWindow::refreshingIsNoPortAccess()
{
    std::ostringstream log;
    sim->setLog(&log);
    sim->writeByte(kDataPort, 0x81);
    sim->injectSecondWriter();
    const std::string written = log.str();
    for (int i = 0; i < 20; ++i) {
        now += 100ms;
        window->refresh();
    }
    QCOMPARE(log.str(), written);
    QVERIFY(sim->secondWriterPending());
    QCOMPARE(child<QLabel>("angleLabel")->text(), QStringLiteral("30,000"));
}

QTEST_MAIN(TestSimulatorWindow)
#include "tst_simulatorwindow.moc"
