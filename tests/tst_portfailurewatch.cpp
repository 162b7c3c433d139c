#include "app/portfailurewatch.h"
#include "port/ppdevport.h"
#include "support/flakyppdev.h"
#include "support/scripted.h"
#include "toolkit/statusreports.h"

#include <QTest>

class TestPortFailureWatch : public QObject
{
    Q_OBJECT

private slots:
    void oneBoxPerSpellOfFailures();
};

void TestPortFailureWatch::oneBoxPerSpellOfFailures()
{
    FlakySystem system;
    PpdevPort port(QStringLiteral("/dev/parport0"), system);
    ScriptedDialogs dialogs;
    StatusReports reports([](const QString&) {}, QStringLiteral("resting"));
    PortFailureWatch watch(port, dialogs, reports);

    port.readByte(kStatusPort);
    watch.check();
    QVERIFY(dialogs.messages.isEmpty());

    system.failing = true;
    for (int tick = 0; tick < 3; ++tick) {
        for (int read = 0; read < 100; ++read)
            QCOMPARE(port.readByte(kStatusPort), std::uint8_t(0x10)); // the last known lines
        watch.check();
    }
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains(QStringLiteral("/dev/parport0")));

    system.failing = false;
    port.readByte(kStatusPort);
    watch.check(); // the spell is over
    system.failing = true;
    port.readByte(kStatusPort);
    watch.check();
    QCOMPARE(dialogs.messages.size(), 2);
}

QTEST_GUILESS_MAIN(TestPortFailureWatch)
#include "tst_portfailurewatch.moc"
