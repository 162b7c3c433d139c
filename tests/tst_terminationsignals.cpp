#include "app/terminationsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <stdexcept>
#include <unistd.h>

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalsArriveThroughTheEventLoop();
    void aSecondCtrlCArrivesToo();
    void destructionPutsTheOldHandlersBack();
    void whichIgnoresAreKept_data();
    void whichIgnoresAreKept();
    void onlyOneAtATime();

private:
    // What the test framework had installed, put back after each test.
    std::array<struct sigaction, TerminationSignals::kSignals.size()> framework_{};
};

namespace {

volatile std::sig_atomic_t oldHandlerCalls = 0;

void oldHandler(int)
{
    oldHandlerCalls = oldHandlerCalls + 1;
}

void installOldHandler()
{
    struct sigaction action = {};
    action.sa_handler = oldHandler;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : TerminationSignals::kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void TestTerminationSignals::init()
{
    for (std::size_t i = 0; i < framework_.size(); ++i)
        ::sigaction(TerminationSignals::kSignals[i], nullptr, &framework_[i]);
    installOldHandler();
    oldHandlerCalls = 0;
}

void TestTerminationSignals::cleanup()
{
    for (std::size_t i = 0; i < framework_.size(); ++i)
        ::sigaction(TerminationSignals::kSignals[i], &framework_[i], nullptr);
}

void TestTerminationSignals::signalsArriveThroughTheEventLoop()
{
    TerminationSignals watcher;
    QSignalSpy spy(&watcher, &TerminationSignals::received);

    QCOMPARE(::raise(SIGTERM), 0);
    QCOMPARE(spy.count(), 0); // never from inside the handler
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);

    QCOMPARE(::kill(::getpid(), SIGHUP), 0); // may land on any of the process's threads
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), SIGHUP);
    QCOMPARE(oldHandlerCalls, 0);
}

void TestTerminationSignals::aSecondCtrlCArrivesToo()
{
    TerminationSignals watcher;
    QSignalSpy spy(&watcher, &TerminationSignals::received);

    QCOMPARE(::raise(SIGINT), 0);
    QCOMPARE(::raise(SIGINT), 0);
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_COMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), SIGINT);
    QCOMPARE(spy.at(1).at(0).toInt(), SIGINT);
    QCOMPARE(spy.at(2).at(0).toInt(), SIGTERM);
}

void TestTerminationSignals::destructionPutsTheOldHandlersBack()
{
    {
        TerminationSignals watcher;
        QSignalSpy spy(&watcher, &TerminationSignals::received);
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(oldHandlerCalls, 0);
    }
    for (int signalNumber : TerminationSignals::kSignals) {
        struct sigaction now = {};
        ::sigaction(signalNumber, nullptr, &now);
        QVERIFY(now.sa_handler == &oldHandler);
        QCOMPARE(::raise(signalNumber), 0);
    }
    QCOMPARE(oldHandlerCalls, int(TerminationSignals::kSignals.size()));
}

void TestTerminationSignals::whichIgnoresAreKept_data()
{
    QTest::addColumn<int>("ignored"); // ignored when the watcher comes, as nohup leaves SIGHUP
    QTest::addColumn<bool>("kept");

    QTest::newRow("SIGHUP, under nohup") << SIGHUP << true;
    // A background job of a script inherits SIGINT ignored; kill must still stop the motor.
    QTest::newRow("SIGINT, a background job") << SIGINT << false;
    QTest::newRow("SIGTERM") << SIGTERM << false;
    // Nobody stops a program with these, and an ignored one ends nothing.
    QTest::newRow("SIGUSR1") << SIGUSR1 << true;
    QTest::newRow("SIGUSR2") << SIGUSR2 << true;
    QTest::newRow("SIGALRM") << SIGALRM << true;
    QTest::newRow("SIGVTALRM") << SIGVTALRM << true;
    QTest::newRow("SIGPROF") << SIGPROF << true;
}

void TestTerminationSignals::whichIgnoresAreKept()
{
    QFETCH(int, ignored);
    QFETCH(bool, kept);
    std::signal(ignored, SIG_IGN);
    {
        TerminationSignals watcher;
        QSignalSpy spy(&watcher, &TerminationSignals::received);
        for (int signalNumber : TerminationSignals::kSignals) {
            const bool caught = !(kept && signalNumber == ignored);
            QCOMPARE(watcher.catches(signalNumber), caught);
            struct sigaction now = {};
            ::sigaction(signalNumber, nullptr, &now);
            QCOMPARE(now.sa_handler == SIG_IGN, !caught);

            QCOMPARE(::raise(signalNumber), 0);
            if (caught) {
                QTRY_COMPARE(spy.count(), 1);
                QCOMPARE(spy.takeFirst().at(0).toInt(), signalNumber);
            } else {
                // raise() returns after any handler has run: a caught one
                // would be in the pipe already and come at the next turn.
                QTest::qWait(50);
                QCOMPARE(spy.count(), 0);
            }
        }
    }
    // Whatever was there before comes back, the ignore included.
    struct sigaction after = {};
    ::sigaction(ignored, nullptr, &after);
    QVERIFY(after.sa_handler == SIG_IGN);
    QCOMPARE(oldHandlerCalls, 0);
}

void TestTerminationSignals::onlyOneAtATime()
{
    {
        TerminationSignals first;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TerminationSignals());
        // The refused one has not disturbed the first.
        QSignalSpy spy(&first, &TerminationSignals::received);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(spy.count(), 1);
    }
    TerminationSignals next; // free again once the first has gone
    QSignalSpy spy(&next, &TerminationSignals::received);
    QCOMPARE(::raise(SIGINT), 0);
    QTRY_COMPARE(spy.count(), 1);
}

QTEST_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
