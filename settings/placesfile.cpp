#include "settings/placesfile.h"

#include "settings/codepage.h"
#include "toolkit/errors.h"
#include "toolkit/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Beyond this many links in a row the path goes round in a circle.
constexpr int kMostLinks = 40;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The place of the first character in `line` that would end the line or the
// whole text when the file is read back; -1 when there is none.
qsizetype firstBreak(const QString& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t unit = line.at(i).unicode();
        if (unit == u'\r' || unit == u'\n' || unit == u'\0')
            return i;
    }
    return -1;
}

// A line as a message can show it: what would not print (the line break or
// NUL that a refused line may hold among them) shows as U+FFFD.
QString shownLine(const QString& line)
{
    QString shown = line;
    for (QChar& unit : shown) {
        if (!unit.isPrint() && !unit.isSurrogate())
            unit = QChar::ReplacementCharacter;
    }
    return shown;
}

zenitra::FileError lineRefused(qsizetype index, const QString& line, const QString& why)
{
    return zenitra::FileError(QStringLiteral("Yerler kaydedilemedi: %1. satırdaki %2: \"%3\"")
                                  .arg(index + 1)
                                  .arg(why, shownLine(line)));
}

// What a failed save says; an old file is still there as it was.
zenitra::FileError saveFailed(const QString& what, const QString& reason, bool oldFileKept)
{
    return zenitra::FileError(
        QStringLiteral("Yerler kaydedilemedi: %1: %2.%3")
            .arg(what, reason,
                 oldFileKept ? QStringLiteral(" Eski dosya olduğu gibi duruyor.") : QString()));
}

// The start of a failed save's message when the folder takes no new file.
QString newFileIn(const QString& folder)
{
    return QStringLiteral("%1 klasörüne yeni dosya yazılamıyor").arg(folder);
}

// The file a save rewrites: the path itself, or the end of its chain of
// symbolic links, so that the links stay links. The target need not exist.
QString saveTarget(const QString& path)
{
    QFileInfo info(path);
    for (int links = 0; info.isSymLink(); ++links) {
        if (links == kMostLinks)
            throw saveFailed(info.absoluteFilePath(), systemReason(ELOOP), false);
        info.setFile(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

// Why a write stopped: what failed, the reason, and whether the new file had
// already taken the old one's name (then only the folder's entry is unsure).
struct WriteFailure
{
    QString what;
    QString reason;
    bool renamed = false;
};

// Once the new file has its name, the folder's entry must reach the disk too,
// or a power cut could bring back the old file, or none.
void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    // Some file systems cannot flush a folder; they have nothing to flush.
    if (error != 0 && error != EINVAL && error != ENOTSUP)
        throw WriteFailure{folder, systemReason(error), true};
}

// Writes every byte, or gives the system's reason for stopping. QSaveFile's
// own writing loses the reason when a write stops half way, as on a full disk
// that takes the first part and refuses the rest, and says "Unknown error";
// through its descriptor the reason is the system's.
int writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote > 0)
            done += wrote;
        else if (wrote == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Puts `bytes` in the place of the regular file `target` (or where none is
// yet) through a new file in its folder; a new file gets `modeWhenNew` when
// one is given. Throws WriteFailure; the old file stays whole until the
// rename.
void replaceWhole(const QString& target, const QByteArray& bytes,
                  std::optional<mode_t> modeWhenNew = std::nullopt)
{
    const QString folder = QFileInfo(target).absolutePath();
    const bool kept = QFileInfo::exists(target);
    // QSaveFile writes a new file beside the old one, copies the old one's
    // permissions to it, flushes it to disk and renames it over the old one.
    // It ignores a failing flush to disk, and leaves the folder unflushed.
    // It never opens the old file, and the new one it makes itself, unnamed
    // (O_TMPFILE) or under a fresh name (O_EXCL), so it is a regular file and
    // its opening cannot wait; should the old one turn into a FIFO after the
    // check before, the rename replaces it without opening it. Where the file
    // system takes unnamed files, a save killed before the rename leaves
    // nothing, or a whole new file under a name of its own, never half of
    // one; a save of ours would have to do all that again.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteFailure{newFileIn(folder), file.errorString()};
    const auto fail = [&](int error) {
        file.cancelWriting();
        throw WriteFailure{target, systemReason(error)};
    };
    if (const int error = writeAll(file.handle(), bytes); error != 0)
        fail(error);
    if (!kept && modeWhenNew && ::fchmod(file.handle(), *modeWhenNew) != 0)
        fail(errno);
    if (::fsync(file.handle()) != 0)
        fail(errno);
    if (!file.commit())
        throw WriteFailure{target, file.errorString()};
    syncFolder(folder);
}

// The target of a save, checked before anything is written: only a regular
// file is replaced. A FIFO, a socket or a device in its place was put there on
// purpose and stays; a folder is no old file. A file made read-only is meant
// to stay as it is (QSaveFile refuses it too, but its message would blame the
// folder). `failed` makes the error from what and why, and whether an old
// file stays.
template <typename Failed> void checkTarget(const QString& target, Failed failed)
{
    if (const auto refused = checkReplaceable(target)) {
        if (refused->folder)
            throw failed(newFileIn(refused->where), refused->reason(), false);
        const bool oldStays =
            refused->kind != FileKind::Missing && refused->kind != FileKind::Folder;
        throw failed(target, refused->reason(), oldStays);
    }
    const bool kept = QFileInfo::exists(target);
    if (kept && ::access(QFile::encodeName(target).constData(), W_OK) != 0)
        throw failed(target, systemReason(errno), kept);
}

// Reads an open regular file from where it stands to its end: the reads take
// what is there and never wait for more. 0, or the system's reason.
int readAll(int fd, QByteArray& bytes)
{
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0)
            bytes.append(chunk, got);
        else if (got == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}

} // namespace

PlacesText placesText(const QByteArray& bytes)
{
    PlacesText read;
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0) {
        read.endedAt = end;
        read.notRead = bytes.size() - end;
    }
    const QString text = fromWindows1254(end < 0 ? bytes : bytes.first(end));
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit != u'\r' && unit != u'\n')
            continue;
        read.lines.append(text.sliced(start, i - start));
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        read.lines.append(text.sliced(start));
    return read;
}

std::optional<QString> unsavedCharacter(const QString& text)
{
    const qsizetype breakAt = firstBreak(text);
    const auto breaks = [&] {
        const bool endsText = text.at(breakAt) == u'\0';
        return QStringLiteral("%1 karakteri dosyada %2")
            .arg(characterName(text.at(breakAt).unicode()),
                 endsText ? QStringLiteral("yazının sonu sayılır")
                          : QStringLiteral("satırı böler"));
    };
    try {
        toWindows1254(text);
    } catch (const NotInCodePage& refused) {
        if (breakAt >= 0 && breakAt < refused.position())
            return breaks();
        return refused.text();
    }
    if (breakAt >= 0)
        return breaks();
    return std::nullopt;
}

QByteArray placesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        if (const std::optional<QString> why = unsavedCharacter(line))
            throw lineRefused(index, line, *why);
        bytes += toWindows1254(line);
        bytes += "\r\n";
    }
    return bytes;
}

PlacesText loadPlacesFile(const QString& path)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    // Not through QFile: it would open a FIFO put in the file's place and
    // wait there for a writer, and the windows with it.
    const OpenedFile file = openRegularFile(path, O_RDONLY);
    if (!file)
        throw zenitra::FileError(
            QStringLiteral("Dosya açılamadı: %1: %2.").arg(shown, file.refusal.reason()));
    QByteArray bytes;
    if (const int error = readAll(file.fd.get(), bytes); error != 0)
        throw zenitra::FileError(
            QStringLiteral("Dosya okunamadı: %1: %2.").arg(shown, systemReason(error)));
    return placesText(bytes);
}

bool writePlacesFile(const QString& path, const QStringList& lines, const QString& backup)
{
    const QByteArray bytes = placesBytes(lines);
    const QString target = saveTarget(path);
    checkTarget(target, saveFailed);
    const bool kept = QFileInfo::exists(target);

    const bool backedUp = kept && !backup.isEmpty();
    if (backedUp) {
        const QString keptAs = saveTarget(backup);
        // Nothing has been written over: the old file is still whole.
        const auto backupFailed = [&](const QString& what, const QString& reason, bool) {
            const QString where = QStringLiteral("eski dosya %1 olarak saklanamadı").arg(keptAs);
            return saveFailed(what == keptAs ? where : where + QStringLiteral(": ") + what, reason,
                              true);
        };
        checkTarget(keptAs, backupFailed);
        // Not through QFile, for the same reason as a load.
        const OpenedFile old = openRegularFile(target, O_RDONLY);
        if (!old)
            throw backupFailed(target, old.refusal.reason(), true);
        QByteArray oldBytes;
        struct stat info = {};
        if (::fstat(old.fd.get(), &info) != 0)
            throw backupFailed(target, systemReason(errno), true);
        if (const int error = readAll(old.fd.get(), oldBytes); error != 0)
            throw backupFailed(target, systemReason(error), true);
        try {
            // A new backup is as private as the file it keeps.
            replaceWhole(keptAs, oldBytes, mode_t(info.st_mode & 07777));
        } catch (const WriteFailure& failure) {
            throw backupFailed(failure.what, failure.reason, true);
        }
    }

    try {
        replaceWhole(target, bytes);
    } catch (const WriteFailure& failure) {
        if (failure.renamed)
            throw zenitra::FileError(
                QStringLiteral("Yerler yazıldı, ama %1 klasörü diske aktarılamadı: %2")
                    .arg(failure.what, failure.reason));
        throw saveFailed(failure.what, failure.reason, kept);
    }
    return backedUp;
}
