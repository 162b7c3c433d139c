#pragma once

#include "toolkit/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// After a stall (a drive-guard trip, a freeze the monitor noticed) the
// unattended tracker resets home and tracks again: at most this many times
// in any such window of monotonic time, counted across the program's restarts.
inline constexpr int kRecoveriesPerWindow = 3;
inline constexpr std::chrono::hours kRecoveryWindow{24};

// CLOCK_BOOTTIME: monotonic, never set, and running on through a suspend.
MonotonicClock bootTimeClock();
// The kernel's id of this boot (/proc/sys/kernel/random/boot_id), empty if unknown.
QByteArray currentBootId();

// What the budget reads its time from.
struct RecoveryClocks
{
    MonotonicClock sinceBoot = bootTimeClock();
    std::function<QByteArray()> bootId = currentBootId;
    // Only to age the stamps of an earlier boot, whose boot time means nothing now.
    std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTimeUtc(); };
};

// Whether a recovery may go ahead.
struct RecoveryDecision
{
    bool allowed = false;
    // The recoveries within the window, this one included when allowed.
    int recoveries = 0;
    // Why not, in Turkish, for the windows and the journal's row.
    QString refusal;
};

// Counts the recoveries in a small file of the service's state folder, so
// that a program that crashes and restarts in a loop does not recover for
// ever. Every recovery allowed is on the disk before it is allowed. Stamps
// are compared on CLOCK_BOOTTIME within one boot; a stamp of an earlier boot
// counts unless the wall clock says it is older than the window (a wall
// clock behind it, as on a board that starts in the past, keeps it counting).
// A file that cannot be read whole counts as the window's recoveries all
// spent when it was found: the budget comes back a window later, never at
// once. Does file work: not for the tracker's thread.
class RecoveryBudget
{
public:
    explicit RecoveryBudget(QString folder, RecoveryClocks clocks = {});

    // A recovery now: allowed, and written down, while fewer than
    // kRecoveriesPerWindow lie within the window and the stamp reaches the disk.
    RecoveryDecision tryRecovery();

    QString path() const { return path_; }

private:
    struct Stamp
    {
        QByteArray boot;
        std::chrono::nanoseconds sinceBoot{0};
        qint64 wallMs = 0; // the wall clock's milliseconds since 1970, UTC
    };
    // The stamps on the disk; none when there is no file; nothing when it
    // cannot be read or makes no sense.
    std::optional<std::vector<Stamp>> read() const;
    // The system's reason when the file could not be replaced.
    std::optional<QString> write(const std::vector<Stamp>& stamps) const;
    bool withinWindow(const Stamp& stamp, const Stamp& now) const;

    QString folder_;
    QString path_;
    RecoveryClocks clocks_;
};

// "Son 24 saatte 3 kurtarma yapıldı; takip durduruldu"
QString recoveriesSpentText();
