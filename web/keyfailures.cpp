/*
 * Keeps two separate tallies of wrong keys under one lock: the delay each peer has earned, and the
 * number of failures since the last report. A failure updates both and returns the delay without
 * sleeping, so the waiting is left to the caller. A success clears the delay alone, and taking the
 * report clears the counts alone.
 */
#include "web/keyfailures.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The part of an IPv6 address one host is given.
constexpr std::size_t kIpv6HostBlockBytes = 8;

QString refusedKeysText(int count, const QString& from, std::chrono::nanoseconds period)
{
    return QStringLiteral("%1 refused web key%2 from %3 %4")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"), from, sinceText(period));
}

} // namespace

QString sinceText(std::chrono::nanoseconds period)
{
    using namespace std::chrono;
    // Rounded to the nearest second, then to the nearest minute: 59.5 seconds already reads as the
    // last minute, 89 seconds still does, and 90 seconds becomes 2 minutes.
    const auto seconds = duration_cast<std::chrono::seconds>(period + 500ms).count();
    if (seconds < 60)
        return QStringLiteral("in the last %1 second%2")
            .arg(seconds)
            .arg(seconds == 1 ? QString() : QStringLiteral("s"));
    const auto minutes = (seconds + 30) / 60;
    if (minutes == 1)
        return QStringLiteral("in the last minute");
    return QStringLiteral("in the last %1 minutes").arg(minutes);
}

// The limit is at least 1, so forgetOldest() is never called on an empty map. The clock is
// declared before the start of the count, which is read from it here.
KeyFailures::KeyFailures(MonotonicClock clock, int mostPeers)
    : clock_(std::move(clock)), mostPeers_(std::max(1, mostPeers)), countedSince_(clock_())
{
}

NetAddress KeyFailures::keyOf(const NetAddress& peer) const
{
    if (peer.isIpv4())
        return peer;
    NetAddress block = peer;
    // Clearing the last 8 bytes gives 2001:db8:1:2::5 and 2001:db8:1:2:a::9 the same key,
    // 2001:db8:1:2::.
    std::fill(block.bytes.begin() + kIpv6HostBlockBytes, block.bytes.end(), 0);
    return block;
}

void KeyFailures::forgetOldest()
{
    // Needs the lock held and at least one peer, since erasing the end of the map is undefined.
    const auto oldest =
        std::min_element(peers_.begin(), peers_.end(), [](const auto& one, const auto& other) {
            return one.second.lastFailure < other.second.lastFailure;
        });
    peers_.erase(oldest);
}

std::chrono::milliseconds KeyFailures::failed(const NetAddress& peer)
{
    const std::lock_guard held(lock_);
    const auto now = clock_();
    const NetAddress key = keyOf(peer);

    auto found = peers_.find(key);
    if (found != peers_.end() && now - found->second.lastFailure >= kForgetAfter) {
        peers_.erase(found);
        found = peers_.end();
    }
    if (found == peers_.end()) {
        // Room is made before the new peer goes in, so the map never outgrows its limit.
        if (static_cast<int>(peers_.size()) >= mostPeers_)
            forgetOldest();
        found = peers_.emplace(key, Peer{now, kFirstDelay}).first;
    } else {
        found->second.lastFailure = now;
        // The delays run 250, 500, 1000, 2000, 4000 and 8000 ms, and stay there from the sixth
        // failure on.
        found->second.delay = std::min(found->second.delay * 2, kMostDelay);
    }

    // No address is dropped from the counts to make room: a newcomer to a full map goes into the
    // common count, so no failure is lost from the report.
    if (auto counted = counts_.find(key); counted != counts_.end())
        ++counted->second;
    else if (static_cast<int>(counts_.size()) < mostPeers_)
        counts_.emplace(key, 1);
    else
        ++othersCount_;
    return found->second.delay;
}

void KeyFailures::succeeded(const NetAddress& peer)
{
    const std::lock_guard held(lock_);
    peers_.erase(keyOf(peer));
}

QStringList KeyFailures::takeCounts()
{
    const std::lock_guard held(lock_);
    const auto now = clock_();
    const auto period = now - countedSince_;
    countedSince_ = now;

    std::vector<std::pair<NetAddress, int>> counts(counts_.begin(), counts_.end());
    // The map hands the addresses over in order, and the stable sort keeps that order among equal
    // counts.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& one, const auto& other) { return one.second > other.second; });
    QStringList lines;
    for (const auto& [address, count] : counts) {
        const QString from = address.isIpv4() ? address.text() : Network{address, 64}.text();
        lines += refusedKeysText(count, from, period);
    }
    if (othersCount_ > 0)
        lines += refusedKeysText(othersCount_, QStringLiteral("other addresses"), period);
    counts_.clear();
    othersCount_ = 0;
    return lines;
}
