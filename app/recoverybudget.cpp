#include "app/recoverybudget.h"

#include "toolkit/regularfile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const QByteArray kHeader = QByteArrayLiteral("zenitra recoveries 1");
// Three stamps take a few hundred bytes: anything much longer is no file of ours.
constexpr qsizetype kLongestFile = 16 * 1024;

// The whole of a small regular file, without waiting on what is no regular
// file; nothing when it cannot be read, or when it is not there (`missing`).
std::optional<QByteArray> readSmallFile(const QString& path, bool& missing)
{
    OpenedFile opened = openRegularFile(path, O_RDONLY);
    missing = !opened && opened.refusal.kind == FileKind::Missing && opened.refusal.error == ENOENT;
    if (!opened)
        return std::nullopt;
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(opened.fd.get(), chunk, sizeof chunk);
        if (got == 0)
            return bytes;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || bytes.size() + got > kLongestFile)
            return std::nullopt;
        bytes.append(chunk, got);
    }
}

// The rename of a new file is on the disk once its folder is.
void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool plausibleBootId(const QByteArray& id)
{
    return !id.isEmpty() && !id.contains(' ') && !id.contains('\n');
}

} // namespace

MonotonicClock bootTimeClock()
{
    return [] {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
}

QByteArray currentBootId()
{
    bool missing = false;
    const std::optional<QByteArray> id =
        readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"), missing);
    return id ? id->trimmed() : QByteArray();
}

QString recoveriesSpentText()
{
    return QStringLiteral("Son %1 saatte %2 kurtarma yapıldı; takip durduruldu")
        .arg(qint64(kRecoveryWindow.count()))
        .arg(kRecoveriesPerWindow);
}

RecoveryBudget::RecoveryBudget(QString folder, RecoveryClocks clocks)
    : folder_(std::move(folder)), path_(folder_ + QStringLiteral("/recoveries")),
      clocks_(std::move(clocks))
{
}

RecoveryDecision RecoveryBudget::tryRecovery()
{
    const Stamp now{clocks_.bootId(), clocks_.sinceBoot(), clocks_.wallClock().toMSecsSinceEpoch()};
    std::optional<std::vector<Stamp>> stamps = read();
    if (!stamps) {
        // Kept as the budget spent now, so that the window runs from the
        // first restart that found the damage, not from each one.
        write(std::vector<Stamp>(kRecoveriesPerWindow, now));
        return {false, kRecoveriesPerWindow,
                QStringLiteral("Kurtarma kaydı okunamadı (%1): son %2 saatin %3 kurtarması "
                               "yapılmış sayıldı; takip durduruldu")
                    .arg(QDir::toNativeSeparators(path_))
                    .arg(qint64(kRecoveryWindow.count()))
                    .arg(kRecoveriesPerWindow)};
    }
    std::vector<Stamp> recent;
    for (const Stamp& stamp : *stamps)
        if (withinWindow(stamp, now))
            recent.push_back(stamp);
    const int count = int(recent.size());
    if (count >= kRecoveriesPerWindow)
        return {false, count, recoveriesSpentText()};
    recent.push_back(now);
    // A stamp that does not reach the disk would be forgotten at the next
    // restart, and a crash loop would recover for ever.
    if (const std::optional<QString> reason = write(recent))
        return {false, count,
                QStringLiteral("Kurtarma kaydı yazılamadı (%1: %2); takip durduruldu")
                    .arg(QDir::toNativeSeparators(path_), *reason)};
    return {true, count + 1, {}};
}

bool RecoveryBudget::withinWindow(const Stamp& stamp, const Stamp& now) const
{
    using std::chrono::milliseconds;
    // A stamp ahead of now (a wall clock set back, a file from elsewhere)
    // is within the window too.
    if (stamp.boot == now.boot)
        return now.sinceBoot - stamp.sinceBoot < kRecoveryWindow;
    return milliseconds(now.wallMs - stamp.wallMs) < kRecoveryWindow;
}

std::optional<std::vector<RecoveryBudget::Stamp>> RecoveryBudget::read() const
{
    bool missing = false;
    const std::optional<QByteArray> bytes = readSmallFile(path_, missing);
    std::vector<Stamp> stamps;
    if (missing)
        return stamps;
    if (!bytes)
        return std::nullopt;
    // Every line whole: the header, then "<boot id> <boot time ns> <wall ms>".
    if (!bytes->endsWith('\n'))
        return std::nullopt;
    QList<QByteArray> lines = bytes->chopped(1).split('\n');
    if (lines.takeFirst() != kHeader)
        return std::nullopt;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3 || !plausibleBootId(fields[0]))
            return std::nullopt;
        bool sinceBootRead = false;
        bool wallRead = false;
        const qint64 sinceBoot = fields[1].toLongLong(&sinceBootRead);
        const qint64 wall = fields[2].toLongLong(&wallRead);
        if (!sinceBootRead || !wallRead || sinceBoot < 0)
            return std::nullopt;
        stamps.push_back({fields[0], std::chrono::nanoseconds(sinceBoot), wall});
    }
    return stamps;
}

std::optional<QString> RecoveryBudget::write(const std::vector<Stamp>& stamps) const
{
    QByteArray bytes = kHeader + '\n';
    for (const Stamp& stamp : stamps) {
        // An unknown boot is no boot id: it would compare equal to the next unknown one.
        const QByteArray boot = plausibleBootId(stamp.boot) ? stamp.boot : QByteArrayLiteral("-");
        bytes += boot + ' ' + QByteArray::number(qint64(stamp.sinceBoot.count())) + ' ' +
                 QByteArray::number(stamp.wallMs) + '\n';
    }
    QDir().mkpath(folder_);
    // Written beside the old one and renamed over it: a crash half way
    // leaves the old file whole.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!file.commit())
        return file.errorString();
    syncFolder(folder_);
    return std::nullopt;
}
