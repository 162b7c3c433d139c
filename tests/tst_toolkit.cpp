#include "app/errors.h"
#include "app/handlerguard.h"
#include "app/windowtimer.h"
#include "support/scripted.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void enablingARunningTimerDoesNotRestartIt();
    void handlerGuardShowsConversionErrors();
    void timerFailuresAreReportedOnceUntilCleared();
};

void TestToolkit::enablingARunningTimerDoesNotRestartIt()
{
    // A 2 ms ticker that keeps enabling a 50 ms timer must not starve it.
    QObject owner;
    WindowTimer slow(QStringLiteral("slow"), 50ms, &owner);
    WindowTimer fast(QStringLiteral("fast"), 2ms, &owner);
    QObject::connect(&fast, &WindowTimer::tick, &owner, [&slow] { slow.setEnabled(true); });
    QSignalSpy slowTicks(&slow, &WindowTimer::tick);
    slow.setEnabled(true);
    fast.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(slowTicks.count() >= 2, 2000);
    slow.setEnabled(false);
    QVERIFY(!slow.isEnabled());
}

void TestToolkit::handlerGuardShowsConversionErrors()
{
    ScriptedDialogs dialogs;
    bool after = false;
    runHandler(dialogs, [&] {
        throw zenitra::invalidFloat(QStringLiteral("abc"));
        after = true;
    });
    QCOMPARE(dialogs.messages,
             QStringList{QStringLiteral("'abc' is not a valid floating point value")});
    QVERIFY(!after);
    runHandler(dialogs, [] { throw zenitra::invalidInteger(QStringLiteral("x")); });
    QCOMPARE(dialogs.messages.last(), QStringLiteral("'x' is not a valid integer value"));
}

void TestToolkit::timerFailuresAreReportedOnceUntilCleared()
{
    ScriptedDialogs dialogs;
    OnceReporter reporter(dialogs);
    int sourceA = 0;
    int sourceB = 0;
    bool fail = true;
    auto tick = [&] {
        if (fail)
            throw zenitra::invalidFloat(QStringLiteral("-"));
    };
    for (int i = 0; i < 5; ++i)
        reporter.run(&sourceA, tick);
    QCOMPARE(dialogs.messages.size(), 1);
    reporter.run(&sourceB, tick); // another handler's failure is its own
    QCOMPARE(dialogs.messages.size(), 2);
    fail = false;
    reporter.run(&sourceA, tick);
    fail = true;
    reporter.run(&sourceA, tick);
    QCOMPARE(dialogs.messages.size(), 3);
}

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
