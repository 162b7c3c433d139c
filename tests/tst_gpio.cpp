/*
 * Checks GpioPort against a scripted chip: which starts it refuses, how bytes and line levels
 * translate into each other, and how the lines are left at the end. A test fills a Chip with
 * answers, opens the port on a ScriptedGpio that refers to it, drives the port with readByte and
 * writeByte, then looks in the same Chip for what was asked. The answers for a start must be in
 * place before openPort, because the port does its checks and requests while it is constructed.
 * The closing test uses a real chip instead, when the environment names one.
 */
#include "app/commandline.h"
#include "port/gpioport.h"
#include "port/lines.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// d0, d1 and the heartbeat's line; the third is 0 when the map has no heartbeat.
using Outputs = GpioSystem::OutputLevels;
using Inputs = std::array<std::uint8_t, GpioSystem::kInputs>;

// What the scripted chip is told to answer, and what it saw; it outlives the port.
struct Chip
{
    // In this and the other error fields 0 lets the call succeed; another value is the errno the
    // call fails with.
    int openError = 0;
    QStringList chips{QStringLiteral("gpiochip0 [pinctrl-bcm2711]"),
                      QStringLiteral("gpiochip1 [raspberrypi-exp-gpio]")};
    GpioChipInfo info{QStringLiteral("gpiochip0"), QStringLiteral("pinctrl-bcm2711"), 58};
    QString path = QStringLiteral("/dev/gpiochip0");
    std::optional<GpioChipInfo> file; // what the device file says, when another chip than info
    // Before 5.5 the kernel knows no bias flags and refuses them. From 5.5 a
    // chip without pull resistors takes them all the same (gpiolib turns its
    // "not supported" into success), so there is no answer for that chip.
    bool kernelKnowsBias = true;
    // Above the offsets in the maps here, so by default no line counts as held.
    unsigned heldOffset = 9999;
    QString heldBy;
    int outputsError = 0;
    int inputsError = 0;
    int readError = 0;
    int writeError = 0;
    Inputs inputs{};

    // What happened.
    bool chipOpen = false;
    // Set by a successful request and cleared by the release, so after a refused start it tells
    // whether the port gave back what it took.
    bool outputsHeld = false;
    bool inputsHeld = false;
    // The size matters too: note() keeps that many levels and clears the rest.
    std::vector<unsigned> outputOffsets; // as requested
    std::optional<Outputs> outputs;      // the outputs' levels while held
    // Copied from outputs at the moment of release, which is how a test knows the lines were
    // switched off before they were given back and not merely at some time.
    std::optional<Outputs> levelsAtRelease;
    std::array<GpioBias, GpioSystem::kInputs> biases{};
    // Sticky: note() sets it and nothing here clears it, so a brief pulse during a refused start
    // still shows afterwards.
    bool drivenOn = false; // an output ever went to its on level
};

// Not a real descriptor. setOutputs and releaseOutputs compare against it, so the port has to hand
// back the number requestOutputs gave it.
constexpr int kFd = 41;

// Plays the kernel's side of the port. It keeps no state of its own: answers come from the Chip
// and results go back into it, so a test can still read them once the port, which owns this
// object, is gone. The map is needed only to tell an on level from an off level.
class ScriptedGpio : public GpioSystem
{
public:
    explicit ScriptedGpio(Chip& chip, const GpioLineMap& map) : chip_(chip), map_(map) {}

    // The name is ignored; the script alone decides whether a chip opens and which one it is.
    bool openChip(const QString&) override
    {
        if (chip_.openError != 0)
            return fail(chip_.openError);
        chip_.chipOpen = true;
        return true;
    }
    QStringList chips() override { return chip_.chips; }
    // Gives the chip as seen from both sides, the library's and the device file's. With no file
    // scripted both are info, so they agree.
    GpioOpenedChip openedChip() override
    {
        return {chip_.path, chip_.info, chip_.file.value_or(chip_.info)};
    }
    // The consumer is filled in whatever the offset; only the result says whether the line is
    // held.
    bool lineHeld(unsigned offset, QString& consumer) override
    {
        consumer = chip_.heldBy;
        return offset == chip_.heldOffset;
    }
    int requestOutputs(const std::array<unsigned, kMaxOutputs>& offsets, int count,
                       const Outputs& levels) override
    {
        // fail() returns false, so this yields -1 with errno set. The conditional only turns the
        // bool into the descriptor convention of this call.
        if (chip_.outputsError != 0)
            return fail(chip_.outputsError) ? 0 : -1;
        chip_.outputsHeld = true;
        // Has to come before note(), which uses the number of stored offsets to decide how many
        // levels count.
        chip_.outputOffsets.assign(offsets.begin(), offsets.begin() + count);
        note(levels);
        return kFd;
    }
    int setOutputs(int fd, const Outputs& levels) noexcept override
    {
        // A wrong descriptor, or a write after the release, changes nothing in the Chip. A port
        // that released first and switched off second would therefore be caught by
        // levelsAtRelease.
        if (fd != kFd || !chip_.outputsHeld)
            return -1;
        if (chip_.writeError != 0)
            return fail(chip_.writeError) ? 0 : -1;
        note(levels);
        return 0;
    }
    bool requestInputs(const std::array<unsigned, kInputs>&,
                       const std::array<GpioBias, kInputs>& biases) override
    {
        if (chip_.inputsError != 0)
            return fail(chip_.inputsError);
        // One input with a pull is enough for an old kernel to refuse the whole request; with all
        // of them AsIs the request passes there as well.
        const bool asked = std::any_of(biases.begin(), biases.end(),
                                       [](GpioBias bias) { return bias != GpioBias::AsIs; });
        if (asked && !chip_.kernelKnowsBias)
            return fail(EINVAL);
        chip_.biases = biases;
        chip_.inputsHeld = true;
        return true;
    }
    bool readInputs(Inputs& levels) override
    {
        // On failure the caller's levels stay as they were, so the port must not take them for a
        // fresh reading.
        if (chip_.readError != 0)
            return fail(chip_.readError);
        levels = chip_.inputs;
        return true;
    }
    void releaseOutputs(int fd) override
    {
        // A second release, or one with another descriptor, is ignored and cannot overwrite the
        // levels recorded at the first.
        if (fd == kFd && chip_.outputsHeld) {
            chip_.levelsAtRelease = chip_.outputs;
            chip_.outputsHeld = false;
        }
    }
    void releaseInputs() override { chip_.inputsHeld = false; }
    void closeChip() override { chip_.chipOpen = false; }

private:
    // Sets errno the way a failed system call does and returns false, so that a bool method can
    // report and leave in one statement.
    static bool fail(int error)
    {
        errno = error;
        return false;
    }
    // As the kernel does, only as many levels as the request has lines.
    void note(Outputs levels)
    {
        // With two offsets requested, levels of {1, 0, 1} are stored as {1, 0, 0}. That is why
        // tests without a heartbeat can compare with Outputs{1, 0}, whose third entry is 0.
        std::fill(levels.begin() + static_cast<std::ptrdiff_t>(chip_.outputOffsets.size()),
                  levels.end(), std::uint8_t(0));
        chip_.outputs = levels;
        // A line is on when its level differs from activeLow: level 1 on an active-high line,
        // level 0 on an active-low one. The heartbeat's entry is left out, as only d0 and d1 count
        // as driving.
        if ((levels[0] != 0) != map_.d0.activeLow || (levels[1] != 0) != map_.d1.activeLow)
            chip_.drivenOn = true;
    }

    Chip& chip_;
    GpioLineMap map_;
};

// A map as the command line reads it, with --heartbeat when it names a heartbeat line.
GpioLineMap mapOf(const char* text)
{
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("gpio:gpiochip0"),
                          QStringLiteral("--gpio-lines"), QString::fromLatin1(text)};
    // Finds a data line from d2 to d6 in the map text, which is the last argument so far. In
    // "d0=17,d1=27,d5=60" it captures d5 and the command line gets --heartbeat d5; d0 and d1 do
    // not match.
    const QRegularExpressionMatch heartbeat =
        QRegularExpression(QStringLiteral("\\b(d[2-6])=")).match(arguments.last());
    if (heartbeat.hasMatch())
        arguments << QStringLiteral("--heartbeat") << heartbeat.captured(1);
    const ParseResult parsed = parseCommandLine(arguments);
    // A map that does not parse is a mistake in the test itself, so the whole program stops
    // instead of one row failing.
    if (!parsed.options)
        qFatal("bad map %s: %s", text, qPrintable(parsed.error));
    return *parsed.options->gpioLines;
}

const char* const kPlainMap = "d0=17,d1=27,s3=22,s4=23,s5=24";
// Differs from the plain map only by d2=4, so offset 4 in the tests below is the heartbeat's line.
const char* const kHeartbeatMap = "d0=17,d1=27,d2=4,s3=22,s4=23,s5=24";

// The map goes in twice, to the port and to the scripted chip, and both must get the same one or
// drivenOn would judge levels by the wrong polarity. A refused start leaves here as a
// PortOpenError.
std::unique_ptr<GpioPort> openPort(Chip& chip, const GpioLineMap& map)
{
    return std::make_unique<GpioPort>(QStringLiteral("gpiochip0"), map,
                                      std::make_unique<ScriptedGpio>(chip, map));
}

} // namespace

class TestGpio : public QObject
{
    Q_OBJECT

private slots:
    void refusesStartsItCannotDrive_data();
    void refusesStartsItCannotDrive();
    void refusesTheSameOffsetTwice_data();
    void refusesTheSameOffsetTwice();
    void mapsTheLinesOntoTheRegisters_data();
    void mapsTheLinesOntoTheRegisters();
    void asksForTheBiasOfEachInput();
    void startsOnWhatTheKernelTakes_data();
    void startsOnWhatTheKernelTakes();
    void outputsGoOffBeforeTheyAreGivenBack_data();
    void outputsGoOffBeforeTheyAreGivenBack();
    void runningFailuresAreCountedNotThrown();
    void realChipLoopedBack();
};

// Each script alters the Chip before the port opens, and each expected entry is a fragment that
// must occur somewhere in the error text. The fragments are the parts a user acts on: chip,
// offset, line name, holder and remedy.
void TestGpio::refusesStartsItCannotDrive_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<std::function<void(Chip&)>>("script");
    QTest::addColumn<QStringList>("expected");

    const QString plain = QString::fromLatin1(kPlainMap);
    QTest::newRow("no such chip: the chips there are")
        << plain << std::function([](Chip& c) { c.openError = ENOENT; })
        << QStringList{"gpiochip0", "Bu adda bir GPIO yongası yok",
                       "gpiochip0 [pinctrl-bcm2711], gpiochip1 [raspberrypi-exp-gpio]"};
    // With the list empty the text has to say that there are no chips, rather than offer an empty
    // choice.
    QTest::newRow("no chip at all") << plain << std::function([](Chip& c) {
        c.openError = ENOENT;
        c.chips.clear();
    }) << QStringList{"gpiochip0", "hiç GPIO yongası yok"};
    QTest::newRow("no permission: the group or a udev rule")
        << plain << std::function([](Chip& c) { c.openError = EACCES; })
        << QStringList{"gpiochip0", "gpio grubuna", "udev kuralı", "/dev/gpiochip*"};
    // Offsets count from 0, so a chip with 32 lines ends at 31. Only s5 is past that, and the text
    // must name it.
    QTest::newRow("an offset past the chip's lines")
        << QStringLiteral("d0=17,d1=27,s3=22,s4=23,s5=40")
        << std::function([](Chip& c) { c.info.lines = 32; })
        << QStringList{"gpiochip0 hattı 40 (s5)", "yalnızca 32 hat"};
    QTest::newRow("a line held by another program: its consumer")
        << plain << std::function([](Chip& c) {
               c.heldOffset = 23;
               c.heldBy = QStringLiteral("spi0 CS1");
           })
        << QStringList{"gpiochip0 hattı 23 (s4)", "\"spi0 CS1\""};
    QTest::newRow("pull-ups on a kernel before 5.5")
        << QStringLiteral("d0=17,d1=27,s3=22:up,s4=23:up,s5=24:up")
        << std::function([](Chip& c) { c.kernelKnowsBias = false; })
        << QStringList{"gpiochip0", "22 (s3)", "çekme direncini (:up, :down)"};
    // A single pull among three inputs must be refused just like three of them.
    QTest::newRow("one pull-down on a kernel before 5.5")
        << QStringLiteral("d0=17,d1=27,s3=22:down,s4=23,s5=24")
        << std::function([](Chip& c) { c.kernelKnowsBias = false; })
        << QStringList{"gpiochip0", "çekme direncini"};
    // lineHeld finds every line free here and the request fails all the same, as can happen when
    // another program takes a line in between. The port has to report the request's own error too.
    QTest::newRow("an output taken between the look and the request")
        << plain << std::function([](Chip& c) { c.outputsError = EBUSY; })
        << QStringList{"gpiochip0", "17 (d0)", "başka bir program"};

    // The lines are looked at on libgpiod's chip and the outputs requested on
    // the device file: two chips would put the outputs on the wrong one.
    QTest::newRow("the device file is another chip")
        << plain << std::function([](Chip& c) {
               c.file = GpioChipInfo{QStringLiteral("gpiochip1"),
                                     QStringLiteral("raspberrypi-exp-gpio"), 8};
           })
        << QStringList{"gpiochip0 [pinctrl-bcm2711], 58 hat",
                       "/dev/gpiochip0 ise gpiochip1 [raspberrypi-exp-gpio], 8 hat",
                       "--port gpio:/dev/gpiochip0"};
    QTest::newRow("the same name, another label") << plain << std::function([](Chip& c) {
        c.file = GpioChipInfo{QStringLiteral("gpiochip0"), QStringLiteral("gpio-mockup-A"), 58};
    }) << QStringList{"[pinctrl-bcm2711]", "[gpio-mockup-A]"};
    // All offsets of the plain map are below 32, so they fit both descriptions. The refusal can
    // only come from comparing 58 lines with 32, not from the range check.
    QTest::newRow("the same name and label, other lines") << plain << std::function([](Chip& c) {
        c.file = c.info;
        c.file->lines = 32;
    }) << QStringList{"58 hat", "32 hat"};

    const QString heartbeat = QString::fromLatin1(kHeartbeatMap);
    // Offsets on this chip end at 53. The heartbeat's 60 must go through the same range check as
    // the drive lines and the inputs.
    QTest::newRow("the heartbeat's line past the chip's lines")
        << QStringLiteral("d0=17,d1=27,d5=60,s3=22,s4=23,s5=24")
        << std::function([](Chip& c) { c.info.lines = 54; })
        << QStringList{"gpiochip0 hattı 60 (d5)", "yalnızca 54 hat"};
    QTest::newRow("the heartbeat's line held by another program")
        << heartbeat << std::function([](Chip& c) {
               c.heldOffset = 4;
               c.heldBy = QStringLiteral("onewire");
           })
        << QStringList{"gpiochip0 hattı 4 (d2)", "\"onewire\""};
    QTest::newRow("the outputs' request names the heartbeat's line too")
        << heartbeat << std::function([](Chip& c) { c.outputsError = EBUSY; })
        << QStringList{"17 (d0), 27 (d1), 4 (d2)", "başka bir program"};
}

// Opens the port with the row's script, expects a PortOpenError and then looks at what the attempt
// left behind in the Chip.
void TestGpio::refusesStartsItCannotDrive()
{
    QFETCH(QString, map);
    QFETCH(std::function<void(Chip&)>, script);
    QFETCH(QStringList, expected);

    Chip chip;
    script(chip);
    QString text;
    try {
        openPort(chip, mapOf(qPrintable(map)));
        // Reached only if the constructor returned. QFAIL leaves the function, so the checks below
        // run only for a refused start.
        QFAIL("the port opened");
    } catch (const PortOpenError& error) {
        text = error.text();
    }
    for (const QString& part : expected)
        QVERIFY2(text.contains(part), qPrintable(text));
    // A reason, then one fix on its own line.
    QCOMPARE(text.count(u'\n'), 1);
    // A constructor that throws does not get its object's destructor run, so giving back whatever
    // was already taken is up to the refusal path. These checks hold it to that, and to not having
    // switched a drive line on along the way.
    QVERIFY(!chip.drivenOn);
    QVERIFY(!chip.chipOpen);
    QVERIFY(!chip.outputsHeld);
    QVERIFY(!chip.inputsHeld);
}

// The column holds a function that builds the map, not its text, because mapOf stops the program
// on a map the command line refuses. The rows parse a good map and then move one offset onto
// another.
void TestGpio::refusesTheSameOffsetTwice_data()
{
    QTest::addColumn<std::function<GpioLineMap()>>("map");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("s3 on d0's offset") << std::function([] {
        GpioLineMap map = mapOf(kPlainMap);
        map.s3.offset = map.d0.offset;
        return map;
    }) << QStringList{"gpiochip0 hattı 17", "d0", "s3", "iki kez"};
    QTest::newRow("the heartbeat on d1's offset") << std::function([] {
        GpioLineMap map = mapOf(kHeartbeatMap);
        // The heartbeat moves from 4 to 27, d1's offset. The text is expected to call it d2, the
        // bit it stands for.
        map.heartbeat.offset = map.d1.offset;
        return map;
    }) << QStringList{"gpiochip0 hattı 27", "d1", "d2", "iki kez"};
}

// The command line refuses such a map; a map made some other way meets the
// port's own refusal, before any line is requested.
void TestGpio::refusesTheSameOffsetTwice()
{
    QFETCH(std::function<GpioLineMap()>, map);
    QFETCH(QStringList, expected);
    Chip chip;
    QString text;
    try {
        openPort(chip, map());
        QFAIL("the port opened");
    } catch (const PortOpenError& error) {
        text = error.text();
    }
    for (const QString& part : expected)
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY(!chip.drivenOn);
    QVERIFY(!chip.outputsHeld);
    QVERIFY(!chip.inputsHeld);
}

// A row gives the byte written, the levels it must put on d0, d1 and the heartbeat's line, the raw
// levels on s3, s4 and s5, and the status byte they must read as. In that byte s3 is 0x08, s4 is
// 0x10 and s5 is 0x20.
void TestGpio::mapsTheLinesOntoTheRegisters_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<std::uint8_t>("written");
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<std::uint8_t>("status");

    const QString plain = QString::fromLatin1(kPlainMap);
    QTest::newRow("forward on, reed high")
        << plain << std::uint8_t(0x81) << Outputs{1, 0} << Inputs{1, 0, 0} << std::uint8_t(0x08);
    QTest::newRow("backward on, home end closed")
        << plain << std::uint8_t(0x82) << Outputs{0, 1} << Inputs{0, 1, 0} << std::uint8_t(0x10);
    // 0xFC has bits 0 and 1 clear, so both drive lines stay off while the byte itself must still
    // read back whole. Three high inputs give 0x08 + 0x10 + 0x20 = 0x38.
    QTest::newRow("other data bits drive nothing, read back")
        << plain << std::uint8_t(0xFC) << Outputs{0, 0} << Inputs{1, 1, 1} << std::uint8_t(0x38);
    const QString low = QStringLiteral("d0=17:low,d1=27,s3=22,s4=23:low,s5=24:low");
    // Off on the active-low d0 is level 1. With all inputs at 0, s3 is inactive but the active-low
    // s4 and s5 count as set: 0x10 + 0x20 = 0x30.
    QTest::newRow("active low: both off")
        << low << std::uint8_t(0x80) << Outputs{1, 0} << Inputs{0, 0, 0} << std::uint8_t(0x30);
    QTest::newRow("active low: forward on, inputs pulled low")
        << low << std::uint8_t(0x81) << Outputs{0, 0} << Inputs{1, 1, 1} << std::uint8_t(0x08);
    // s3 is active low at level 0 and gives 0x08, s4 is at 0 and gives nothing, s5 is at 1 and
    // gives 0x20: together 0x28.
    QTest::newRow("both lines active low, both on")
        << QStringLiteral("d0=17:low,d1=27:low,s3=22:low,s4=23,s5=24") << std::uint8_t(0x83)
        << Outputs{0, 0} << Inputs{0, 0, 1} << std::uint8_t(0x28);
    const QString heartbeat = QString::fromLatin1(kHeartbeatMap);
    // 0x85 is bits 7, 2 and 0: d0 goes on, d2 is the heartbeat, and bit 7 has no line.
    QTest::newRow("the heartbeat's bit on its line")
        << heartbeat << std::uint8_t(0x85) << Outputs{1, 0, 1} << Inputs{} << std::uint8_t(0);
    QTest::newRow("the heartbeat low beside a drive line on")
        << heartbeat << std::uint8_t(0x82) << Outputs{0, 1, 0} << Inputs{} << std::uint8_t(0);
    QTest::newRow("other data bits leave the heartbeat's line alone")
        << heartbeat << std::uint8_t(0xF8) << Outputs{0, 0, 0} << Inputs{} << std::uint8_t(0);
    // 0xC0 has bit 6 set, so the active-low heartbeat goes to level 0. The next row clears the bit
    // and expects level 1.
    QTest::newRow("an active-low heartbeat on d6")
        << QStringLiteral("d0=17,d1=27,s3=22,s4=23,s5=24,d6=4:low") << std::uint8_t(0xC0)
        << Outputs{0, 0, 0} << Inputs{} << std::uint8_t(0);
    QTest::newRow("an active-low heartbeat on d6, low")
        << QStringLiteral("d0=17,d1=27,s3=22,s4=23,s5=24,d6=4:low") << std::uint8_t(0x80)
        << Outputs{0, 0, 1} << Inputs{} << std::uint8_t(0);
}

void TestGpio::mapsTheLinesOntoTheRegisters()
{
    QFETCH(QString, map);
    QFETCH(std::uint8_t, written);
    QFETCH(Outputs, outputs);
    QFETCH(Inputs, inputs);
    QFETCH(std::uint8_t, status);

    Chip chip;
    chip.inputs = inputs;
    const auto port = openPort(chip, mapOf(qPrintable(map)));
    QCOMPARE(port->readByte(kDataPort), std::uint8_t(0)); // before any write
    port->writeByte(kDataPort, written);
    QCOMPARE(*chip.outputs, outputs);
    // The byte comes back as written, including bits that have no line in the map.
    QCOMPARE(port->readByte(kDataPort), written);
    QCOMPARE(port->readByte(kStatusPort), status);
    QCOMPARE(port->readByte(890), std::uint8_t(0));
    // 0x03 would switch both drive lines on if it were taken as data; after 0x81 the levels would
    // change from {1, 0} to {1, 1}.
    port->writeByte(kStatusPort, 0x03); // other ports drive nothing
    QCOMPARE(*chip.outputs, outputs);
    QCOMPARE(port->failureCount(), 0);
}

// s4 carries both :low and :down, which are separate matters: the polarity must not alter the pull
// that is asked for. An input without a suffix must be asked for as AsIs, which older kernels
// accept too.
void TestGpio::asksForTheBiasOfEachInput()
{
    Chip chip;
    const auto port = openPort(chip, mapOf("d0=17,d1=27,s3=22:up,s4=23:low:down,s5=24"));
    const std::array<GpioBias, 3> expected{GpioBias::PullUp, GpioBias::PullDown, GpioBias::AsIs};
    QVERIFY(chip.biases == expected);
}

void TestGpio::startsOnWhatTheKernelTakes_data()
{
    QTest::addColumn<std::function<void(Chip&)>>("script");

    // From kernel 5.5 the request succeeds on a chip without pull resistors
    // as on one with them: the program cannot tell, and the README asks for
    // resistors of one's own.
    QTest::newRow("pull resistors asked, whether or not the chip has them")
        << std::function([](Chip&) {});
    // A container given the board's gpiochip4 as /dev/gpiochip0: the kernel's
    // name is not the file's, and both sides are the one chip.
    QTest::newRow("a chip whose file is not named as the kernel names it")
        << std::function([](Chip& c) { c.info.name = QStringLiteral("gpiochip4"); });
}

void TestGpio::startsOnWhatTheKernelTakes()
{
    QFETCH(std::function<void(Chip&)>, script);

    Chip chip;
    script(chip);
    // Only s4 is high, so the status below is 0x10.
    chip.inputs = {0, 1, 0};
    const auto port = openPort(chip, mapOf("d0=17,d1=27,s3=22:up,s4=23:up,s5=24:up"));
    QVERIFY(chip.chipOpen && chip.outputsHeld && chip.inputsHeld);
    QCOMPARE(chip.biases[0], GpioBias::PullUp);
    port->writeByte(kDataPort, 0x81);
    QCOMPARE(*chip.outputs, (Outputs{1, 0}));
    QCOMPARE(port->readByte(kStatusPort), std::uint8_t(0x10));
    QCOMPARE(port->failureCount(), 0);
}

// The off column is what the lines must carry at the start and again at the release. For an
// active-low line that is 1, so off is not simply all zeros.
void TestGpio::outputsGoOffBeforeTheyAreGivenBack_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<std::uint8_t>("written");
    QTest::addColumn<Outputs>("off");

    QTest::newRow("forward on") << QString::fromLatin1(kPlainMap) << std::uint8_t(0x81)
                                << Outputs{0, 0};
    QTest::newRow("both on, one active low") << QStringLiteral("d0=17,d1=27:low,s3=22,s4=23,s5=24")
                                             << std::uint8_t(0x83) << Outputs{0, 1};
    QTest::newRow("forward on, the heartbeat high")
        << QString::fromLatin1(kHeartbeatMap) << std::uint8_t(0x85) << Outputs{0, 0, 0};
    // 0x86 is bits 7, 2 and 1: d1 on at level 1 and the heartbeat's bit set, which is level 0. Off
    // turns {0, 1, 0} into {0, 0, 1}, so the two lines move in opposite directions.
    QTest::newRow("backward on, an active-low heartbeat high")
        << QStringLiteral("d0=17,d1=27,d2=4:low,s3=22,s4=23,s5=24") << std::uint8_t(0x86)
        << Outputs{0, 0, 1};
}

// The stop mask is the drive lines and the heartbeat's bit, as the program's
// port choice sets it.
void TestGpio::outputsGoOffBeforeTheyAreGivenBack()
{
    QFETCH(QString, map);
    QFETCH(std::uint8_t, written);
    QFETCH(Outputs, off);

    const GpioLineMap lines = mapOf(qPrintable(map));
    const auto stopMask = static_cast<std::uint8_t>(
        lines::kDriveMask | (lines.heartbeatBit ? lines::mask(*lines.heartbeatBit) : 0));
    Chip chip;
    auto port = openPort(chip, lines);
    port->setStopMask(stopMask);
    QCOMPARE(*chip.outputs, off); // requested off, so no line glitches on at start
    port->writeByte(kDataPort, written);
    // Proves that the write did something; otherwise finding the lines off at the release would
    // show nothing.
    QVERIFY(*chip.outputs != off);
    // Destroying the port has to switch off first and release second; releaseOutputs records the
    // levels in between.
    port.reset();
    QCOMPARE(*chip.levelsAtRelease, off);
    QVERIFY(!chip.inputsHeld && !chip.chipOpen);

    // The lock-free way out keeps the data bits outside the stop mask.
    Chip again;
    port = openPort(again, lines);
    port->setStopMask(stopMask);
    port->writeByte(kDataPort, written | 0x08);
    // The call must leave errno as it found it, because code it interrupts may be about to read
    // errno after a system call of its own. EINTR is just a recognisable value to find again.
    errno = EINTR;
    port->switchDriveLinesOffNow();
    QCOMPARE(errno, EINTR);
    QCOMPARE(*again.outputs, off);
    // For the plain map 0x81 | 0x08 is 0x89, and clearing bits 0 and 1 leaves 0x88. The remembered
    // byte has to follow the lines, or a later read would claim they are still on.
    QCOMPARE(port->readByte(kDataPort), std::uint8_t((written | 0x08) & ~stopMask));
}

void TestGpio::runningFailuresAreCountedNotThrown()
{
    Chip chip;
    chip.inputs = {0, 1, 0};
    const auto port = openPort(chip, mapOf(kPlainMap));
    QCOMPARE(port->readByte(kStatusPort), std::uint8_t(0x10));
    port->writeByte(kDataPort, 0x81);

    chip.readError = EIO;
    chip.writeError = EIO;
    // The lines change while reading fails, so an answer of 0x38 would mean that the port had
    // taken levels it could not have read.
    chip.inputs = {1, 1, 1};
    QCOMPARE(port->readByte(kStatusPort), std::uint8_t(0x10)); // the last known lines
    port->writeByte(kDataPort, 0x80);
    QCOMPARE(port->readByte(kDataPort), std::uint8_t(0x81)); // what the lines still carry
    // The failed status read and the failed write count one each; reading the data byte back adds
    // nothing.
    QCOMPARE(port->failureCount(), 2);
    QVERIFY(port->lastError().contains(QStringLiteral("gpiochip0")));
    QVERIFY(port->lastError().contains(QString::fromLocal8Bit(std::strerror(EIO))));

    // Reading recovers without reopening the port. The count stays at 2, since a later success
    // does not wipe out earlier failures.
    chip.readError = 0;
    QCOMPARE(port->readByte(kStatusPort), std::uint8_t(0x38));
    QCOMPARE(port->failureCount(), 2);
}

// Only when asked, on a board: ZENITRA_TEST_GPIOCHIP names the chip and
// ZENITRA_TEST_GPIO_LINES the map, with d0 looped to s3 and d1 to s4 by two
// wires (no motor, no driver board), and both ends of each loop alike active high or low.
void TestGpio::realChipLoopedBack()
{
    const QByteArray chipName = qgetenv("ZENITRA_TEST_GPIOCHIP");
    const QByteArray map = qgetenv("ZENITRA_TEST_GPIO_LINES");
    if (chipName.isEmpty() || map.isEmpty())
        QSKIP("set ZENITRA_TEST_GPIOCHIP and ZENITRA_TEST_GPIO_LINES on a board to check its "
              "chip");
    // A refused start is the check's answer, on one line: the reason and its fix.
    std::unique_ptr<GpioPort> port;
    try {
        // No ScriptedGpio is passed, so the port talks to the real chip.
        port = std::make_unique<GpioPort>(QString::fromLocal8Bit(chipName), mapOf(map.constData()));
    } catch (const PortOpenError& error) {
        QFAIL(qPrintable(QString(error.text()).replace(u'\n', u' ')));
    }
    // Gives the levels 5 ms to travel through the wires before they are read.
    const auto settle = [] { QTest::qWait(5); };
    settle();
    // 0x18 is s3 and s4, the two looped inputs. s5 has no wire and may read either way, so it is
    // masked out.
    QCOMPARE(port->readByte(kStatusPort) & 0x18, 0x00);
    // Pairs of data byte and expected status: d0 comes back as s3 (0x08) and d1 as s4 (0x10). A
    // loop with unlike polarities at its ends would read inverted. The last step leaves both drive
    // lines off.
    const std::array<std::pair<std::uint8_t, int>, 4> steps{
        {{0x81, 0x08}, {0x82, 0x10}, {0x83, 0x18}, {0x80, 0x00}}};
    for (const auto& [data, status] : steps) {
        port->writeByte(kDataPort, data);
        settle();
        QCOMPARE(port->readByte(kStatusPort) & 0x18, status);
    }
    QCOMPARE(port->failureCount(), 0);
}

// No test needs a window, so this runs with a core application only. The moc output is included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestGpio)
#include "tst_gpio.moc"
