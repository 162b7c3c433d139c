/*
 * Checks the conversion between port bytes and line characters in both directions. portoku reads
 * the data and status registers and spreads their bits over eleven '0'/'1' characters; portyaz
 * packs eight of them into one data write with d7 forced on. MemoryPort logs its accesses, so the
 * tests can compare the exact reads and writes as well as the values. Qt runs a test slot once per
 * row of the _data slot that shares its name.
 */
#include "port/lines.h"
#include "port/memoryport.h"
#include "toolkit/errors.h"

#include <QTest>

using Kind = MemoryPort::Access::Kind;

namespace {

// The length is passed along because an initializer list has no terminating zero.
QString text(std::initializer_list<char> chars)
{
    return QString::fromLatin1(std::data(chars), static_cast<qsizetype>(chars.size()));
}

// Data lines come lowest bit first but status lines highest first: data 0x81 with status 0x08
// gives "10000001" followed by "001".
QString snapshotText(const LineSnapshot& l)
{
    return text({l.d0, l.d1, l.d2, l.d3, l.d4, l.d5, l.d6, l.d7, l.s5, l.s4, l.s3});
}

// Needs at least eight characters, b[0] being d0; the status characters are not set here.
LineSnapshot dataLines(const QByteArray& b)
{
    LineSnapshot l;
    l.d0 = b[0], l.d1 = b[1], l.d2 = b[2], l.d3 = b[3];
    l.d4 = b[4], l.d5 = b[5], l.d6 = b[6], l.d7 = b[7];
    return l;
}

} // namespace

class TestPortLines : public QObject
{
    Q_OBJECT

private slots:
    void readsLines_data();
    void readsLines();
    void readsDataThenStatusOnce();
    void writesByte_data();
    void writesByte();
    void refusesNonLineCharacters_data();
    void refusesNonLineCharacters();
    void readModifyWriteKeepsOtherDataLines_data();
    void readModifyWriteKeepsOtherDataLines();
};

void TestPortLines::readsLines_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("lines"); // d0..d7, s5, s4, s3

    QTest::newRow("0x81, all three status lines") << 0x81 << 0x38 << "10000001111";
    // 0xC7 is 1100 0111: bits 3, 4 and 5 are the clear ones, so the last three characters stay
    // '0'.
    QTest::newRow("status bits outside 3..5 ignored") << 0x81 << 0xC7 << "10000001000";
    QTest::newRow("all clear") << 0x00 << 0x00 << "00000000000";
    QTest::newRow("all set") << 0xFF << 0xFF << "11111111111";
    QTest::newRow("d1..d6") << 0x7E << 0x00 << "01111110000";
    QTest::newRow("forward end s5 is bit 5") << 0x00 << 0x20 << "00000000100";
    QTest::newRow("backward end s4 is bit 4") << 0x00 << 0x10 << "00000000010";
    QTest::newRow("reed s3 is bit 3") << 0x00 << 0x08 << "00000000001";
    QTest::newRow("d2 and d7") << 0x84 << 0x00 << "00100001000";
}

void TestPortLines::readsLines()
{
    QFETCH(int, data);
    QFETCH(int, status);
    QFETCH(QString, lines);

    MemoryPort port(static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(status));
    LineSnapshot snapshot;
    portoku(port, snapshot);
    QCOMPARE(snapshotText(snapshot), lines);

    // The eleven-parameter form fills the same characters in the same order.
    LineSnapshot direct;
    portoku(port, direct.d0, direct.d1, direct.d2, direct.d3, direct.d4, direct.d5, direct.d6,
            direct.d7, direct.s5, direct.s4, direct.s3);
    QCOMPARE(snapshotText(direct), lines);
}

void TestPortLines::readsDataThenStatusOnce()
{
    MemoryPort port(0x12, 0x34);
    LineSnapshot snapshot;
    portoku(port, snapshot);
    // The whole log is compared, so an extra read or the reverse order fails the test. One read
    // per register also keeps its lines from the same moment.
    const std::vector<MemoryPort::Access> expected{{Kind::Read, kDataPort, 0x12},
                                                   {Kind::Read, kStatusPort, 0x34}};
    QVERIFY(port.accesses() == expected);
}

void TestPortLines::writesByte_data()
{
    QTest::addColumn<QByteArray>("chars"); // b0..b7
    QTest::addColumn<int>("written");

    QTest::newRow("all off: d7 still on") << QByteArray("00000000") << 128;
    QTest::newRow("b0") << QByteArray("10000000") << 129;
    QTest::newRow("b1") << QByteArray("01000000") << 130;
    QTest::newRow("both drives") << QByteArray("11000000") << 131;
    // b2, b4 and b6 add 4 + 16 + 64 to the constant 128, giving 212.
    QTest::newRow("b2..b6 keep their weights") << QByteArray("00101010") << 128 + 4 + 16 + 64;
    QTest::newRow("b7 already on") << QByteArray("00000001") << 128;
    QTest::newRow("all on") << QByteArray("11111111") << 255;
    // b7 is overwritten before it is converted, so a bad b7 cannot fail.
    QTest::newRow("bad b7 is replaced") << QByteArray("1000000x") << 129;
}

void TestPortLines::writesByte()
{
    QFETCH(QByteArray, chars);
    QFETCH(int, written);

    MemoryPort port;
    LineSnapshot lines = dataLines(chars);
    portyaz(port, lines);

    const std::vector<MemoryPort::Access> expected{
        {Kind::Write, kDataPort, static_cast<std::uint8_t>(written)}};
    QVERIFY(port.accesses() == expected);
    // portyaz changes the caller's d7 in place, so the snapshot agrees with the byte written; the
    // other seven characters must come back untouched.
    QCOMPARE(lines.d7, '1');
    QCOMPARE(snapshotText(lines).left(7), QString::fromLatin1(chars.left(7)));
}

void TestPortLines::refusesNonLineCharacters_data()
{
    QTest::addColumn<QByteArray>("chars");
    QTest::addColumn<QString>("message");

    QTest::newRow("letter on b0") << QByteArray("x0000000") << "'x' is not a valid integer value";
    QTest::newRow("blank on b6") << QByteArray("000000 0") << "' ' is not a valid integer value";
    // A digit above 1 would carry into the next line's bit: refused too.
    QTest::newRow("digit 2 on b0") << QByteArray("20000000") << "'2' is not a valid integer value";
    QTest::newRow("sign on b3") << QByteArray("000-0000") << "'-' is not a valid integer value";
}

void TestPortLines::refusesNonLineCharacters()
{
    QFETCH(QByteArray, chars);
    QFETCH(QString, message);

    MemoryPort port;
    LineSnapshot lines = dataLines(chars);
    // Starts d7 off so that the last check shows portyaz itself turned it on.
    lines.d7 = '0';
    try {
        portyaz(port, lines);
        QFAIL("portyaz accepted a character that is not a line level");
    } catch (const zenitra::ConversionError& error) {
        QCOMPARE(error.text(), message);
    }
    // A bad character anywhere stops the call before the write, so the port never gets a partly
    // converted byte. The caller's d7 has been changed by then all the same.
    QVERIFY(port.accesses().empty());
    QCOMPARE(lines.d7, '1');
}

void TestPortLines::readModifyWriteKeepsOtherDataLines_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after"); // d0 switched on, d1 off

    QTest::newRow("lines clear") << 0x00 << 0x81;
    QTest::newRow("d2..d6 set") << 0x7C << 0xFD;
    QTest::newRow("alternate lines") << 0x54 << 0xD5;
    // 0x2A has d1, d3 and d5 on. Dropping d1 leaves 0x28, then d0 adds 0x01 and the forced d7 adds
    // 0x80: 0xA9.
    QTest::newRow("backward was on") << 0x2A << 0xA9;
}

void TestPortLines::readModifyWriteKeepsOtherDataLines()
{
    QFETCH(int, before);
    QFETCH(int, after);

    MemoryPort port(static_cast<std::uint8_t>(before), 0x38);
    // Left unset because portoku fills all eleven through references before any is used.
    char d0, d1, d2, d3, d4, d5, d6, d7, s5, s4, s3;
    portoku(port, d0, d1, d2, d3, d4, d5, d6, d7, s5, s4, s3);
    // Changes just the two drive lines; d2..d6 go back as they were read, since a write replaces
    // the whole data byte.
    d0 = '1';
    d1 = '0';
    portyaz(port, d0, d1, d2, d3, d4, d5, d6, d7);
    QCOMPARE(int(port.data()), after);

    // Reading again gives the same d2..d6 as the first read.
    LineSnapshot again;
    portoku(port, again);
    // mid(2, 5) cuts out d2..d6, leaving aside the two lines changed here, the forced d7 and the
    // status lines.
    QCOMPARE(snapshotText(again).mid(2, 5), text({d2, d3, d4, d5, d6}));
}

QTEST_MAIN(TestPortLines)
#include "tst_portlines.moc"
