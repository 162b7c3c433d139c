/*
 * Parses and prints the addresses of the web options and decides which kind of peer an address is.
 * An address is held as 16 bytes, IPv4 in its mapped form ::ffff:a.b.c.d, so one bitwise prefix
 * comparison serves both families. Prefixes are therefore stored as counts out of 128 and turned
 * back into IPv4 counts only for printing. The option parsers return either a value or a message
 * that quotes the offending text.
 */
#include "web/netaddress.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIpv4Bits = 32;
constexpr int kAddressBits = 128;
// Where an IPv4 address's own bits begin in the 16-byte form.
constexpr int kIpv4Offset = kAddressBits - kIpv4Bits;
constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// The text as inet_pton(3) reads it: plain ASCII, or nothing.
std::optional<QByteArray> asciiOf(QStringView text)
{
    for (const QChar c : text) {
        // inet_pton() reads a C string, so a NUL inside the text would hide whatever follows it.
        if (c.unicode() == 0 || c.unicode() > 0x7e)
            return std::nullopt;
    }
    return text.toLatin1();
}

// A whole number of at most `digits` decimal digits and nothing else.
std::optional<int> decimalOf(QStringView text, int digits)
{
    // The limit on digits also keeps the sum below from overflowing. Leading zeros count towards
    // it: with three digits allowed, 024 is 24 but 0024 is refused.
    if (text.isEmpty() || text.size() > digits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool bitAt(const NetAddress& address, int bit)
{
    // Bits are numbered from the left as prefixes count them: bit 0 is the highest of byte 0, and
    // bit 96 the highest of byte 12, where an IPv4 address begins.
    return ((address.bytes[static_cast<std::size_t>(bit / 8)] >> (7 - bit % 8)) & 1) != 0;
}

// Whether the first `prefix` bits of the two addresses agree.
bool samePrefix(const NetAddress& one, const NetAddress& other, int prefix)
{
    // Whole bytes are compared at once and only the rest bit by bit. An IPv4 /20 is stored as 116:
    // 14 bytes, then bits 112 to 115.
    const int whole = prefix / 8;
    if (std::memcmp(one.bytes.data(), other.bytes.data(), static_cast<std::size_t>(whole)) != 0)
        return false;
    for (int bit = whole * 8; bit < prefix; ++bit) {
        if (bitAt(one, bit) != bitAt(other, bit))
            return false;
    }
    return true;
}

QString addressExpected(const QString& text)
{
    return QStringLiteral("--web: '%1' is not an ADDRESS:PORT (e.g. 127.0.0.1:8780 or [::1]:8780)")
        .arg(text);
}

// One network of --web-allow, or the refusal.
std::optional<Network> networkOf(QStringView item, QString& error)
{
    const qsizetype slash = item.indexOf(u'/');
    const QStringView addressText = slash < 0 ? item : item.left(slash);
    const auto address = NetAddress::parse(addressText);
    if (!address) {
        error = QStringLiteral("--web-allow: '%1' is not a network ADDRESS/PREFIX (e.g. "
                               "10.8.0.0/24 or fd00::/8)")
                    .arg(item);
        return std::nullopt;
    }
    // The prefix counts the bits of the address as written: ::ffff:10.0.0.0/104
    // is 10.0.0.0/8.
    const bool ipv4 = !addressText.contains(u':');
    const int most = ipv4 ? kIpv4Bits : kAddressBits;
    // Without a slash the prefix covers the full address, so the network is that single host.
    int bits = most;
    if (slash >= 0) {
        const auto given = decimalOf(item.mid(slash + 1), 3);
        if (!given || *given > most) {
            error = QStringLiteral("--web-allow: '%1': the prefix is not a number from 0 to %2")
                        .arg(item)
                        .arg(most);
            return std::nullopt;
        }
        bits = *given;
    }
    Network network{*address, ipv4 ? kIpv4Offset + bits : bits};
    for (int bit = network.prefix; bit < kAddressBits; ++bit) {
        if (bitAt(network.base, bit)) {
            NetAddress cleared = network.base;
            for (int clear = network.prefix; clear < kAddressBits; ++clear)
                cleared.bytes[static_cast<std::size_t>(clear / 8)] &=
                    static_cast<std::uint8_t>(~(1U << (7 - clear % 8)));
            error = QStringLiteral("--web-allow: '%1' has bits set past its prefix; the "
                                   "network is %2")
                        .arg(item, Network{cleared, network.prefix}.text());
            return std::nullopt;
        }
    }
    return network;
}

} // namespace

std::optional<NetAddress> NetAddress::parse(QStringView text)
{
    const auto ascii = asciiOf(text);
    if (!ascii || ascii->isEmpty())
        return std::nullopt;
    NetAddress address;
    in_addr ipv4 = {};
    // inet_pton() leaves the IPv4 address in network byte order, while fromIpv4() takes host
    // order.
    if (::inet_pton(AF_INET, ascii->constData(), &ipv4) == 1)
        return fromIpv4(ntohl(ipv4.s_addr));
    if (::inet_pton(AF_INET6, ascii->constData(), address.bytes.data()) == 1)
        return address;
    return std::nullopt;
}

NetAddress NetAddress::fromIpv4(std::uint32_t hostOrder)
{
    NetAddress address;
    std::memcpy(address.bytes.data(), kMappedPrefix.data(), kMappedPrefix.size());
    // The highest byte goes first: 0x7f000000 puts 0x7f in byte 12 and zeros in the three after
    // it.
    for (int i = 0; i < 4; ++i)
        address.bytes[static_cast<std::size_t>(12 + i)] =
            static_cast<std::uint8_t>(hostOrder >> (24 - 8 * i));
    return address;
}

bool NetAddress::isIpv4() const
{
    return std::memcmp(bytes.data(), kMappedPrefix.data(), kMappedPrefix.size()) == 0;
}

QString NetAddress::text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    // A mapped address prints in dotted form, however it was written. The buffer has room for the
    // longest text of either family.
    if (isIpv4())
        ::inet_ntop(AF_INET, bytes.data() + 12, buffer, sizeof buffer);
    else
        ::inet_ntop(AF_INET6, bytes.data(), buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

bool isLoopback(const NetAddress& address)
{
    static const Network ipv4Loopback{NetAddress::fromIpv4(0x7f000000), kIpv4Offset + 8};
    static const Network ipv6Loopback{*NetAddress::parse(u"::1"), kAddressBits};
    return ipv4Loopback.contains(address) || ipv6Loopback.contains(address);
}

bool Network::contains(const NetAddress& address) const
{
    return samePrefix(base, address, prefix);
}

QString Network::text() const
{
    // Undoes the offset, so 120 prints as /24. A prefix shorter than the offset stays as it is,
    // since subtracting would make it negative.
    const int bits = base.isIpv4() && prefix >= kIpv4Offset ? prefix - kIpv4Offset : prefix;
    return QStringLiteral("%1/%2").arg(base.text()).arg(bits);
}

QString ListenAddress::text() const
{
    if (address.isIpv4())
        return QStringLiteral("%1:%2").arg(address.text()).arg(port);
    return QStringLiteral("[%1]:%2").arg(address.text()).arg(port);
}

ListenAddressResult parseListenAddress(const QString& text)
{
    // The last colon is the port's: [::1]:8780 splits into [::1] and 8780.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return {std::nullopt, addressExpected(text)};
    QStringView host = QStringView(text).left(colon);
    const QStringView portText = QStringView(text).mid(colon + 1);
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']') && host.size() >= 2;
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return {std::nullopt, QStringLiteral("--web: '%1' has no address before its port (e.g. "
                                             "127.0.0.1:8780)")
                                  .arg(text)};
    const auto address = NetAddress::parse(host);
    // An IPv6 address's own colons would be taken for the port's without
    // the brackets, and an IPv4 one in them is no IPv6 address.
    if (!address || host.contains(u':') != bracketed) {
        // Only an unbracketed host with a letter and no colon gets the hint about names:
        // localhost:8780 does, while 10.0.0:8780 gets the general message.
        const bool named =
            !address && !bracketed && !host.contains(u':') &&
            std::any_of(host.begin(), host.end(), [](QChar c) { return c.isLetter(); });
        if (named)
            return {std::nullopt, QStringLiteral("--web: '%1' is a host name, not an address; "
                                                 "give its address (e.g. 127.0.0.1:8780)")
                                      .arg(text)};
        return {std::nullopt, addressExpected(text)};
    }
    const auto port = decimalOf(portText, 5);
    // Five digits reach 99999, so the range is checked before the value is narrowed to 16 bits.
    if (!port || *port < 1 || *port > 65535)
        return {std::nullopt,
                QStringLiteral("--web: '%1': the port is not a number from 1 to 65535").arg(text)};
    return {ListenAddress{*address, static_cast<std::uint16_t>(*port)}, QString()};
}

NetworksResult parseAllowedNetworks(const QString& text)
{
    QList<Network> networks;
    // Empty parts are kept by the split, so a trailing or doubled comma is reported instead of
    // skipped. The first bad item ends the parsing, and no partial list is returned.
    for (const QStringView item : QStringView(text).split(u',')) {
        const QStringView trimmed = item.trimmed();
        if (trimmed.isEmpty())
            return {std::nullopt, QStringLiteral("--web-allow: '%1' has an empty network; give "
                                                 "them separated by commas (e.g. "
                                                 "10.8.0.0/24,fd00::/8)")
                                      .arg(text)};
        QString error;
        const auto network = networkOf(trimmed, error);
        if (!network)
            return {std::nullopt, error};
        networks += *network;
    }
    return {networks, QString()};
}

PeerKind classifyPeer(const NetAddress& peer, const QList<Network>& allowed)
{
    // Loopback is tested first, so a listed network that covers it does not change its kind. The
    // order of the list is of no matter, as each match gives the same answer.
    if (isLoopback(peer))
        return PeerKind::Loopback;
    for (const Network& network : allowed) {
        if (network.contains(peer))
            return PeerKind::AllowedNetwork;
    }
    return PeerKind::Elsewhere;
}
