// The unattended tracker's recoveries after a stall, at most three in any
// 24 hours: counted on a boot clock the test steps, across restarts (a new
// budget on the same folder) and boots, and a damaged or unwritable record
// taken as the budget spent, so that a crash loop never recovers for ever.

#include "app/recoverybudget.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kSpent = QStringLiteral("Son 24 saatte 3 kurtarma yapıldı; takip durduruldu");

// The machine's clocks as the budget reads them.
struct Machine
{
    QByteArray boot = "3f8c6d0e-boot-one";
    std::chrono::nanoseconds sinceBoot = 40s;
    QDateTime wall = QDateTime(QDate(2027, 3, 1), QTime(9, 0), QTimeZone::utc());

    RecoveryClocks clocks()
    {
        return {[this] { return sinceBoot; }, [this] { return boot; }, [this] { return wall; }};
    }
    void pass(std::chrono::minutes time)
    {
        sinceBoot += time;
        wall = wall.addSecs(std::chrono::seconds(time).count());
    }
    // A reboot: the boot clock starts again; the wall clock says `wallAfter`
    // has passed since now, rightly or not.
    void reboot(std::chrono::minutes wallAfter)
    {
        boot += "-again";
        sinceBoot = 12s;
        wall = wall.addSecs(std::chrono::seconds(wallAfter).count());
    }
};

struct Step
{
    enum Kind
    {
        Pass,    // `time` passes
        Restart, // a new program on the same folder
        Reboot,  // a new boot, the wall clock `time` later
        Recover, // a recovery asked: `allowed`, with `recoveries` in the window
    };
    Kind kind;
    std::chrono::minutes time{0};
    bool allowed = false;
    int recoveries = 0;
};

Step pass(std::chrono::minutes time)
{
    return {Step::Pass, time};
}
Step restart()
{
    return {Step::Restart};
}
Step reboot(std::chrono::minutes wallAfter)
{
    return {Step::Reboot, wallAfter};
}
Step allowed(int recoveries)
{
    return {Step::Recover, {}, true, recoveries};
}
Step refused(int recoveries = 3)
{
    return {Step::Recover, {}, false, recoveries};
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestRecoveryBudget : public QObject
{
    Q_OBJECT

private slots:
    void budget_data();
    void budget();
    void damagedRecord_data();
    void damagedRecord();
    void unwritableRecord();
    void systemClocks();
};

void TestRecoveryBudget::budget_data()
{
    QTest::addColumn<QList<Step>>("steps");

    QTest::newRow("three allowed, then refused")
        << QList<Step>{allowed(1), pass(1h),  allowed(2), pass(1h), allowed(3),
                       pass(1h),   refused(), pass(20h),  refused()};
    // The first recovery leaves the window 24 h after it, not a minute before.
    QTest::newRow("the window slides past 24 h") << QList<Step>{
        allowed(1), pass(1h),   allowed(2),  pass(1h),  allowed(3),  pass(21h + 59min), refused(),
        pass(1min), allowed(3), pass(30min), refused(), pass(30min), allowed(3)};
    QTest::newRow("a refusal is not counted") << QList<Step>{
        allowed(1), allowed(2), allowed(3), pass(1h), refused(), pass(23h), allowed(1)};
    QTest::newRow("counted across restarts")
        << QList<Step>{allowed(1), restart(), pass(1h),  allowed(2), restart(),
                       allowed(3), restart(), pass(22h), refused()};
    QTest::newRow("a new boot within 24 h by the wall clock")
        << QList<Step>{allowed(1), allowed(2), allowed(3), reboot(23h), refused()};
    QTest::newRow("a new boot more than 24 h later by the wall clock")
        << QList<Step>{allowed(1),  allowed(2), pass(2h),   reboot(10min), allowed(3),
                       reboot(22h), allowed(2), allowed(3), refused()};
    // A board without a real-time clock starts in the past.
    QTest::newRow("a new boot with the wall clock years behind")
        << QList<Step>{allowed(1), allowed(2), allowed(3), reboot(-5 * 365 * 24h),
                       refused(),  pass(23h),  refused()};
}

void TestRecoveryBudget::budget()
{
    QFETCH(QList<Step>, steps);
    QTemporaryDir folder;
    Machine machine;
    auto budget = std::make_unique<RecoveryBudget>(folder.path(), machine.clocks());
    int at = 0;
    for (const Step& step : steps) {
        ++at;
        switch (step.kind) {
        case Step::Pass:
            machine.pass(step.time);
            break;
        case Step::Restart:
            budget = std::make_unique<RecoveryBudget>(folder.path(), machine.clocks());
            break;
        case Step::Reboot:
            machine.reboot(step.time);
            budget = std::make_unique<RecoveryBudget>(folder.path(), machine.clocks());
            break;
        case Step::Recover: {
            const RecoveryDecision decision = budget->tryRecovery();
            const QByteArray where = "step " + QByteArray::number(at);
            QVERIFY2(decision.allowed == step.allowed, where);
            QVERIFY2(decision.recoveries == step.recoveries,
                     where + ": " + QByteArray::number(decision.recoveries));
            QCOMPARE(decision.refusal, step.allowed ? QString() : kSpent);
            break;
        }
        }
    }
}

void TestRecoveryBudget::damagedRecord_data()
{
    QTest::addColumn<QByteArray>("contents");

    const QByteArray header = "zenitra recoveries 1\n";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no record of ours") << QByteArray("[Recovery]\ncount=0\n");
    QTest::newRow("cut off in a stamp") << header + "3f8c6d0e-boot-one 4000";
    QTest::newRow("a stamp with a word for a number") << header + "3f8c6d0e-boot-one forty 0\n";
    QTest::newRow("a stamp with a field too many")
        << header + "3f8c6d0e-boot-one 40000000000 1803891600000 1\n";
    QTest::newRow("a boot time before the boot") << header + "3f8c6d0e-boot-one -5 1803891600000\n";
    QTest::newRow("zeros from a lost write") << QByteArray(64, '\0');
}

// Refused at once, and for the window after, restart or no restart; then
// the budget is whole again.
void TestRecoveryBudget::damagedRecord()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir folder;
    Machine machine;
    RecoveryBudget budget(folder.path(), machine.clocks());
    QFile file(budget.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
    file.close();

    const RecoveryDecision found = budget.tryRecovery();
    QVERIFY(!found.allowed);
    QCOMPARE(found.recoveries, 3);
    QVERIFY2(found.refusal.startsWith(QStringLiteral("Kurtarma kaydı okunamadı (") + budget.path() +
                                      u')'),
             qPrintable(found.refusal));
    QVERIFY(found.refusal.endsWith(QStringLiteral("takip durduruldu")));

    machine.pass(23h + 59min);
    RecoveryBudget restarted(folder.path(), machine.clocks());
    const RecoveryDecision later = restarted.tryRecovery();
    QVERIFY(!later.allowed);
    QCOMPARE(later.refusal, kSpent);

    machine.pass(1min);
    const RecoveryDecision whole = restarted.tryRecovery();
    QVERIFY(whole.allowed);
    QCOMPARE(whole.recoveries, 1);
}

// A stamp that cannot be kept is no recovery: the next restart would not
// know of it.
void TestRecoveryBudget::unwritableRecord()
{
    // /proc takes no new folder, not even from root.
    Machine machine;
    RecoveryBudget budget(QStringLiteral("/proc/zenitra-no-state"), machine.clocks());

    for (int attempt = 0; attempt < 2; ++attempt) {
        const RecoveryDecision decision = budget.tryRecovery();
        QVERIFY(!decision.allowed);
        QCOMPARE(decision.recoveries, 0);
        QVERIFY2(decision.refusal.startsWith(QStringLiteral("Kurtarma kaydı yazılamadı (") +
                                             budget.path() + QStringLiteral(": ")),
                 qPrintable(decision.refusal));
    }
}

// The machine's own boot id and boot clock: the first recovery is allowed
// and kept, so that a budget made after it counts it.
void TestRecoveryBudget::systemClocks()
{
    const QByteArray boot = currentBootId();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                 .match(QString::fromLatin1(boot))
                 .hasMatch(),
             boot);
    const MonotonicClock sinceBoot = bootTimeClock();
    const std::chrono::nanoseconds before = sinceBoot();
    QVERIFY(before > 0s);
    QTemporaryDir folder;
    QCOMPARE(RecoveryBudget(folder.path()).tryRecovery().recoveries, 1);
    QCOMPARE(RecoveryBudget(folder.path()).tryRecovery().recoveries, 2);
    QVERIFY(sinceBoot() >= before);
}

QTEST_GUILESS_MAIN(TestRecoveryBudget)
#include "tst_recoverybudget.moc"
