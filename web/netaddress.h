#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

// An IPv4 or IPv6 address, kept as IPv6's 16 bytes: an IPv4 one in its
// IPv4-mapped form (::ffff:a.b.c.d), which is also how a dual-stack socket
// shows an IPv4 peer, so that one comparison serves both.
struct NetAddress
{
    std::array<std::uint8_t, 16> bytes{};

    // An address written as a literal, "127.0.0.1" or "::1", nothing around it.
    static std::optional<NetAddress> parse(QStringView text);
    static NetAddress fromIpv4(std::uint32_t hostOrder);

    bool isIpv4() const; // IPv4-mapped
    // "192.168.1.20" for an IPv4 address, however it came; "fd00::1" otherwise.
    QString text() const;

    auto operator<=>(const NetAddress&) const = default;
};

// 127.0.0.0/8, ::1 and 127.x.x.x as an IPv4-mapped IPv6 peer.
bool isLoopback(const NetAddress& address);

// A network written as an address and the length of its prefix.
struct Network
{
    NetAddress base;
    int prefix = 128; // bits of the 16-byte form: an IPv4 /24 is 120 here

    bool contains(const NetAddress& address) const;
    // "10.8.0.0/24", "fd00::/8"
    QString text() const;
};

// An address to listen on and its port.
struct ListenAddress
{
    NetAddress address;
    std::uint16_t port = 0;

    // "127.0.0.1:8780", "[::1]:8780"
    QString text() const;
};

// Loopback alone: the interface is open to the machine itself unless told otherwise.
inline constexpr char kDefaultWebAddress[] = "127.0.0.1:8780";

// --web ADDRESS:PORT: an IPv4 address and its port, or an IPv6 one in
// brackets; never a host name. The address, or one line naming the option
// and saying what was wrong: "--web: 'localhost:8780' ...".
struct ListenAddressResult
{
    std::optional<ListenAddress> address;
    QString error;
};
ListenAddressResult parseListenAddress(const QString& text);

// --web-allow NETWORK[,NETWORK...]: networks as ADDRESS/PREFIX, a lone
// address as the one host; a network with host bits set is refused, being
// most often a typing slip. The networks, or one line naming the option.
struct NetworksResult
{
    std::optional<QList<Network>> networks;
    QString error;
};
NetworksResult parseAllowedNetworks(const QString& text);

// Where a peer stands for the web interface.
enum class PeerKind
{
    Loopback,       // the machine itself
    AllowedNetwork, // inside a network of --web-allow
    Elsewhere,
};
PeerKind classifyPeer(const NetAddress& peer, const QList<Network>& allowed);
