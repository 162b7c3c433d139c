// The web interface's addresses: --web's ADDRESS:PORT (an address, never a
// name; IPv6 in brackets; a port from 1 to 65535), --web-allow's networks
// (a network with bits past its prefix refused, naming the one meant), and
// where a peer stands: the machine itself, an allowed network, or elsewhere,
// an IPv4 peer the same whether it comes as IPv4 or IPv4-mapped IPv6.

#include "web/netaddress.h"

#include <QTest>

// Each test is a pair of slots: Qt Test calls the one ending in _data first to fill a table, then
// runs the other once per row. The pairing goes by name alone, so both must be renamed together. A
// row is either accepted, with the expected text() form, or refused, with a part of the expected
// message.
class TestNetAddress : public QObject
{
    Q_OBJECT

private slots:
    void listenAddress_data();
    void listenAddress();
    void allowedNetworks_data();
    void allowedNetworks();
    void peers_data();
    void peers();
};

// An empty address column is what sends a row down the refusal path in listenAddress(). A new
// refused row needs its refusal text filled in: with both columns empty, only the start of the
// message would be checked.
void TestNetAddress::listenAddress_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("address"); // as text() writes it; empty when refused
    QTest::addColumn<QString>("refusal"); // a part of the refusal

    // The built-in default goes through the same parser as a typed value. The expected text is
    // spelled out, so changing kDefaultWebAddress fails here until the row is changed too.
    QTest::newRow("the default") << QString::fromLatin1(kDefaultWebAddress) << "127.0.0.1:8780"
                                 << QString();
    QTest::newRow("IPv6 loopback") << "[::1]:8780"
                                   << "[::1]:8780" << QString();
    QTest::newRow("every IPv4 address, the lowest port") << "0.0.0.0:1"
                                                         << "0.0.0.0:1" << QString();
    // text() gives the shortened form, with the run of zero groups written as ::, not the text
    // that was typed.
    QTest::newRow("IPv6 written long, the highest port") << "[fd00:0:0:0:0:0:0:1]:65535"
                                                         << "[fd00::1]:65535" << QString();
    // A mapped address is reduced to plain IPv4, so it also loses its brackets when written back.
    QTest::newRow("IPv4-mapped") << "[::ffff:192.168.1.20]:80"
                                 << "192.168.1.20:80" << QString();

    // The fragment stops inside the parenthesis, so the wording after the example address is left
    // open.
    const QString notAddress = QStringLiteral("is not an ADDRESS:PORT (e.g. 127.0.0.1:8780");
    QTest::newRow("a host name") << "localhost:8780" << QString()
                                 << "--web: 'localhost:8780' is a host name, not an address";
    QTest::newRow("a dotted name") << "tracker.lan:8780" << QString() << "is a host name";
    QTest::newRow("no address") << ":8780" << QString()
                                << "--web: ':8780' has no address before its port";
    QTest::newRow("empty brackets") << "[]:8780" << QString() << "has no address";
    QTest::newRow("no port") << "127.0.0.1" << QString() << notAddress;
    QTest::newRow("nothing") << "" << QString() << notAddress;
    // Without brackets the text is ambiguous: ::1:8780 is itself a valid IPv6 address, so no colon
    // can be taken as the start of the port.
    QTest::newRow("IPv6 without brackets") << "::1:8780" << QString() << notAddress;
    QTest::newRow("IPv4 in brackets") << "[127.0.0.1]:8780" << QString() << notAddress;
    QTest::newRow("a short IPv4 form") << "127.1:8780" << QString() << notAddress;
    QTest::newRow("an IPv4 octet past 255") << "127.0.0.256:8780" << QString() << notAddress;
    QTest::newRow("a zone") << "[fe80::1%eth0]:8780" << QString() << notAddress;
    QTest::newRow("a blank") << "127.0.0.1 :8780" << QString() << notAddress;
    const QString badPort = QStringLiteral("the port is not a number from 1 to 65535");
    QTest::newRow("port 0") << "127.0.0.1:0" << QString() << badPort;
    QTest::newRow("port 65536") << "127.0.0.1:65536" << QString() << badPort;
    // The value would be 8780, within range, so checking the number alone is not enough: the
    // length of the text counts as well.
    QTest::newRow("a port of many digits") << "127.0.0.1:00000008780" << QString() << badPort;
    QTest::newRow("a signed port") << "127.0.0.1:+80" << QString() << badPort;
    QTest::newRow("an empty port") << "[::1]:" << QString() << badPort;
    QTest::newRow("a port and more") << "127.0.0.1:8780x" << QString() << badPort;
}

void TestNetAddress::listenAddress()
{
    QFETCH(QString, given);
    QFETCH(QString, address);
    QFETCH(QString, refusal);
    const ListenAddressResult result = parseListenAddress(given);
    // Accepted rows end inside this branch; what follows it is for refused ones.
    if (!address.isEmpty()) {
        // QVERIFY2 returns from the test when it fails, so the dereference on the next line is not
        // reached without an address.
        QVERIFY2(result.address, qPrintable(result.error));
        QCOMPARE(result.address->text(), address);
        QCOMPARE(result.error, QString());
        return;
    }
    QVERIFY(!result.address);
    // The message must quote the argument exactly as given, blanks included; for an empty argument
    // it starts with --web: ''.
    QVERIFY2(result.error.startsWith(QStringLiteral("--web: '%1'").arg(given)),
             qPrintable(result.error));
    QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
}

void TestNetAddress::allowedNetworks_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("networks"); // as text() writes them; empty when refused
    QTest::addColumn<QString>("refusal");

    QTest::newRow("IPv4 and IPv6")
        << "10.8.0.0/24,fd00::/8" << QStringList{"10.8.0.0/24", "fd00::/8"} << QString();
    // Blanks around an entry are dropped, and an address without a prefix becomes a network of one
    // host: /32 for IPv4, /128 for IPv6.
    QTest::newRow("blanks and a lone host")
        << " 10.8.0.0/24 , 192.168.1.7" << QStringList{"10.8.0.0/24", "192.168.1.7/32"}
        << QString();
    QTest::newRow("an IPv6 host") << "2001:db8::5" << QStringList{"2001:db8::5/128"} << QString();
    // The mapped form puts 96 fixed bits before the IPv4 address, so /104 becomes 104 - 96 = /8.
    QTest::newRow("IPv4 written as IPv6")
        << "::ffff:10.0.0.0/104" << QStringList{"10.0.0.0/8"} << QString();
    QTest::newRow("everywhere over IPv4") << "0.0.0.0/0" << QStringList{"0.0.0.0/0"} << QString();
    QTest::newRow("a prefix across a byte")
        << "172.16.0.0/12" << QStringList{"172.16.0.0/12"} << QString();

    QTest::newRow("IPv4 host bits") << "10.8.0.1/24" << QStringList()
                                    << "--web-allow: '10.8.0.1/24' has bits set past its prefix; "
                                       "the network is 10.8.0.0/24";
    // A /12 keeps the upper four bits of the second byte. 20 is 0001 0100, so the bit worth 4 lies
    // past the prefix, and clearing it gives 16.
    QTest::newRow("a host bit across a byte")
        << "172.20.0.0/12" << QStringList() << "the network is 172.16.0.0/12";
    QTest::newRow("IPv6 host bits") << "fd00::1/8" << QStringList() << "the network is fd00::/8";
    // The upper bound named in the message follows the address family: 32 here, 128 in the next
    // row.
    QTest::newRow("IPv4 prefix past 32")
        << "10.8.0.0/33" << QStringList() << "the prefix is not a number from 0 to 32";
    QTest::newRow("IPv6 prefix past 128")
        << "fd00::/129" << QStringList() << "the prefix is not a number from 0 to 128";
    QTest::newRow("a negative prefix") << "10.8.0.0/-1" << QStringList() << "the prefix is not";
    QTest::newRow("an empty prefix") << "10.8.0.0/" << QStringList() << "the prefix is not";
    QTest::newRow("two prefixes") << "10.8.0.0/24/8" << QStringList() << "the prefix is not";
    QTest::newRow("a name") << "tracker.lan/24" << QStringList()
                            << "--web-allow: 'tracker.lan/24' is not a network ADDRESS/PREFIX";
    // An empty argument is refused, not read as a list of no networks.
    QTest::newRow("nothing") << "" << QStringList() << "has an empty network";
    QTest::newRow("a trailing comma") << "10.8.0.0/24," << QStringList() << "has an empty network";
    // One bad entry refuses the whole list, and the message quotes that entry instead of the full
    // argument.
    QTest::newRow("a bad second") << "10.8.0.0/24,fd00::1/8" << QStringList()
                                  << "'fd00::1/8' has bits set";
}

void TestNetAddress::allowedNetworks()
{
    QFETCH(QString, given);
    QFETCH(QStringList, networks);
    QFETCH(QString, refusal);
    const NetworksResult result = parseAllowedNetworks(given);
    if (!networks.isEmpty()) {
        QVERIFY2(result.networks, qPrintable(result.error));
        QStringList texts;
        // The texts are compared as a list, so the networks must come back in the order they were
        // given.
        for (const Network& network : *result.networks)
            texts += network.text();
        QCOMPARE(texts, networks);
        return;
    }
    QVERIFY(!result.networks);
    // Only the opening quote is checked here, because what follows may be a single entry of the
    // list and not all of the given text.
    QVERIFY2(result.error.startsWith(QStringLiteral("--web-allow: '")), qPrintable(result.error));
    QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
}

// The expected kinds hold for the network list written in peers(); changing that list means going
// through these rows again.
void TestNetAddress::peers_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<int>("kind");

    // The kind travels through the table as an int, which needs no metatype; peers() casts the
    // result the same way before comparing.
    const int loopback = static_cast<int>(PeerKind::Loopback);
    const int allowed = static_cast<int>(PeerKind::AllowedNetwork);
    const int elsewhere = static_cast<int>(PeerKind::Elsewhere);
    QTest::newRow("127.0.0.1") << "127.0.0.1" << loopback;
    QTest::newRow("the top of 127/8") << "127.255.255.254" << loopback;
    QTest::newRow("just past 127/8") << "128.0.0.1" << elsewhere;
    QTest::newRow("just before 127/8") << "126.255.255.255" << elsewhere;
    QTest::newRow("::1") << "::1" << loopback;
    QTest::newRow("::2") << "::2" << elsewhere;
    QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << loopback;
    // 7f00:1 holds the bytes 127, 0, 0 and 1, the same address as in the row above.
    QTest::newRow("IPv4-mapped loopback in hex") << "::ffff:7f00:1" << loopback;
    // Without the ffff group this is an ordinary IPv6 address, so its last four bytes must not be
    // read as IPv4.
    QTest::newRow("IPv4-compatible, not loopback") << "::127.0.0.1" << elsewhere;
    QTest::newRow("in 10.8.0.0/24") << "10.8.0.200" << allowed;
    QTest::newRow("IPv4-mapped, in 10.8.0.0/24") << "::ffff:10.8.0.5" << allowed;
    QTest::newRow("past 10.8.0.0/24") << "10.8.1.1" << elsewhere;
    QTest::newRow("the top of 172.16.0.0/12") << "172.31.255.255" << allowed;
    QTest::newRow("past 172.16.0.0/12") << "172.32.0.0" << elsewhere;
    QTest::newRow("before 172.16.0.0/12") << "172.15.255.255" << elsewhere;
    QTest::newRow("in fd00::/8") << "fd12:3456::1" << allowed;
    QTest::newRow("past fd00::/8") << "fe80::1" << elsewhere;
    QTest::newRow("the allowed host") << "192.168.1.7" << allowed;
    QTest::newRow("the host beside it") << "192.168.1.6" << elsewhere;
    QTest::newRow("an IPv6 peer with the host's last bytes") << "::c0a8:107" << elsewhere;
}

void TestNetAddress::peers()
{
    QFETCH(QString, peer);
    QFETCH(int, kind);
    const NetworksResult allowed =
        parseAllowedNetworks(QStringLiteral("10.8.0.0/24,172.16.0.0/12,fd00::/8,192.168.1.7"));
    QVERIFY2(allowed.networks, qPrintable(allowed.error));
    const auto address = NetAddress::parse(peer);
    QVERIFY(address);
    QCOMPARE(static_cast<int>(classifyPeer(*address, *allowed.networks)), kind);
    // With no allowed network, only the machine itself stands apart.
    const PeerKind alone = classifyPeer(*address, {});
    QCOMPARE(alone, kind == static_cast<int>(PeerKind::Loopback) ? PeerKind::Loopback
                                                                 : PeerKind::Elsewhere);
}

// The guiless main sets up a core application only, so the test runs without a display. The moc
// file included after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestNetAddress)
#include "tst_netaddress.moc"
