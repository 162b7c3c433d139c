#include "app/portfailurewatch.h"
#include "port/gpioport.h"
#include "port/ppdevport.h"
#include "support/flakyppdev.h"
#include "support/scripted.h"
#include "toolkit/statusreports.h"

#include <QTest>

#include <cerrno>

namespace {

// A GPIO chip whose input read fails while `failing` is set.
class FlakyGpio : public GpioSystem
{
public:
    explicit FlakyGpio(bool& failing) : failing_(failing) {}
    bool openChip(const QString&) override { return true; }
    QStringList chips() override { return {}; }
    GpioOpenedChip openedChip() override { return {{}, {{}, {}, 54}, {{}, {}, 54}}; }
    bool lineHeld(unsigned, QString&) override { return false; }
    int requestOutputs(const std::array<unsigned, kMaxOutputs>&, int, const OutputLevels&) override
    {
        return 7;
    }
    int setOutputs(int, const OutputLevels&) noexcept override { return 0; }
    bool requestInputs(const std::array<unsigned, kInputs>&,
                       const std::array<GpioBias, kInputs>&) override
    {
        return true;
    }
    bool readInputs(std::array<std::uint8_t, kInputs>& levels) override
    {
        levels = {0, 1, 0};
        errno = EIO;
        return !failing_;
    }
    void releaseOutputs(int) override {}
    void releaseInputs() override {}
    void closeChip() override {}

private:
    bool& failing_;
};

} // namespace

class TestPortFailureWatch : public QObject
{
    Q_OBJECT

private slots:
    void oneBoxPerSpellOfFailures();
    void watchesTheGpioPortToo();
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

void TestPortFailureWatch::watchesTheGpioPortToo()
{
    bool failing = false;
    GpioPort port(QStringLiteral("gpiochip0"), GpioLineMap{{17}, {27}, {22}, {23}, {24}},
                  std::make_unique<FlakyGpio>(failing));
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
    port.readByte(kStatusPort);
    watch.check();
    QCOMPARE(shown, QStringLiteral("resting"));
}

QTEST_GUILESS_MAIN(TestPortFailureWatch)
#include "tst_portfailurewatch.moc"
