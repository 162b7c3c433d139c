#pragma once

#include "toolkit/clock.h"
#include "web/netaddress.h"

#include <QList>
#include <QString>

#include <chrono>
#include <map>
#include <mutex>

// Wrong keys, per peer: the wait before a wrong key's answer, which grows
// with each one so that guessing takes years, and the count of them for the
// journal. An IPv6 peer is taken by its /64, the block a single host is
// usually given, so that a new address of its own starts nothing afresh.
// The server's threads share one; every call takes its lock.
class KeyFailures
{
public:
    // The first wrong key waits this, each next one twice the last, up to kMostDelay.
    static constexpr std::chrono::milliseconds kFirstDelay{250};
    static constexpr std::chrono::milliseconds kMostDelay{8000};
    // A peer with no wrong key for this long starts again at kFirstDelay.
    static constexpr std::chrono::minutes kForgetAfter{10};
    // The peers kept, each for its delay and its count; past them, the one
    // whose last wrong key is the oldest is forgotten for a new one, and the
    // counts of new ones are told together.
    static constexpr int kMostPeers = 256;

    explicit KeyFailures(MonotonicClock clock, int mostPeers = kMostPeers);

    // A wrong key from `peer`: the wait before its answer.
    std::chrono::milliseconds failed(const NetAddress& peer);
    // The right key from `peer`: its next wrong key waits kFirstDelay again.
    void succeeded(const NetAddress& peer);

    // The wrong keys since the last call (or the start), one line per peer,
    // most first: "12 refused web keys from 192.168.1.20 in the last minute",
    // and "3 refused web keys from other addresses ..." for those past kMostPeers.
    QStringList takeCounts();

private:
    struct Peer
    {
        std::chrono::nanoseconds lastFailure{0};
        std::chrono::milliseconds delay{0};
    };

    NetAddress keyOf(const NetAddress& peer) const;
    void forgetOldest();

    MonotonicClock clock_;
    int mostPeers_;
    std::mutex lock_;
    std::map<NetAddress, Peer> peers_;
    std::map<NetAddress, int> counts_;
    int othersCount_ = 0;
    std::chrono::nanoseconds countedSince_{0};
};

// "in the last minute", "in the last 5 minutes", "in the last 40 seconds"
QString sinceText(std::chrono::nanoseconds period);
