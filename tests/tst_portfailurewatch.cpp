/*
 * Checks that a port whose reads start failing brings up one message box per spell of failures,
 * however many reads and checks the spell spans. Each test reads the port and then calls check(),
 * as a periodic tick would, flipping a flag in the fake system to start or end the failures. The
 * ppdev test covers a second spell, the GPIO test the status text.
 */
#include "app/portfailurewatch.h"
#include "port/gpioport.h"
#include "port/ppdevport.h"
#include "support/flakyppdev.h"
#include "support/scripted.h"
#include "support/unpluggablegpio.h"
#include "toolkit/statusreports.h"

#include <QTest>

#include <cerrno>

class TestPortFailureWatch : public QObject
{
    Q_OBJECT

private slots:
    void oneBoxPerSpellOfFailures();
    void watchesTheGpioPortToo();
};

void TestPortFailureWatch::oneBoxPerSpellOfFailures()
{
    // Declared before the port, which still calls it while being destroyed.
    FlakySystem system;
    PpdevPort port(QStringLiteral("/dev/parport0"), system);
    ScriptedDialogs dialogs;
    StatusReports reports([](const QString&) {}, QStringLiteral("resting"));
    PortFailureWatch watch(port, dialogs, reports);

    // This good read leaves the status that the failing reads below must repeat.
    port.readByte(kStatusPort);
    watch.check();
    QVERIFY(dialogs.messages.isEmpty());

    system.failing = true;
    // 300 failed reads over three checks still make one box.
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
    // The count runs over the whole test: one box from each spell.
    QCOMPARE(dialogs.messages.size(), 2);
}

void TestPortFailureWatch::watchesTheGpioPortToo()
{
    // Flipped while the port is in use, so it must outlive the port.
    bool failing = false;
    GpioPort port(QStringLiteral("gpiochip0"), GpioLineMap{{17}, {27}, {22}, {23}, {24}},
                  std::make_unique<UnpluggableGpio>(failing, std::array<std::uint8_t, 3>{0, 1, 0}));
    ScriptedDialogs dialogs;
    QString shown;
    StatusReports reports([&shown](const QString& text) { shown = text; },
                          QStringLiteral("resting"));
    PortFailureWatch watch(port, dialogs, reports);

    QCOMPARE(port.readByte(kStatusPort), std::uint8_t(0x10));
    watch.check();
    QVERIFY(dialogs.messages.isEmpty());

    failing = true;
    for (int tick = 0; tick < 3; ++tick) {
        QCOMPARE(port.readByte(kStatusPort), std::uint8_t(0x10)); // the last known lines
        watch.check();
    }
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].contains(QStringLiteral("gpiochip0")));
    QVERIFY(shown.contains(QStringLiteral("gpiochip0")));

    failing = false;
    // One good read, then a check, is enough to bring the resting text back.
    port.readByte(kStatusPort);
    watch.check();
    QCOMPARE(shown, QStringLiteral("resting"));
}

QTEST_GUILESS_MAIN(TestPortFailureWatch)
#include "tst_portfailurewatch.moc"
