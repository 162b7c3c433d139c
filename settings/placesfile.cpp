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
        throw zenitra::FileError(
            QStringLiteral("Yerler yazıldı, ama %1 klasörü diske aktarılamadı: %2")
                .arg(folder, systemReason(error)));
}

} // namespace

QStringList placesLines(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    const QString text = fromWindows1254(end < 0 ? bytes : bytes.first(end));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit != u'\r' && unit != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QByteArray placesBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        const qsizetype breakAt = firstBreak(line);
        const auto refuseBreak = [&] {
            const bool endsText = line.at(breakAt) == u'\0';
            return lineRefused(index, line,
                               QStringLiteral("%1 karakteri dosyada %2")
                                   .arg(characterName(line.at(breakAt).unicode()),
                                        endsText ? QStringLiteral("yazının sonu sayılır")
                                                 : QStringLiteral("satırı böler")));
        };
        try {
            bytes += toWindows1254(line);
        } catch (const NotInCodePage& refused) {
            if (breakAt >= 0 && breakAt < refused.position())
                throw refuseBreak();
            throw lineRefused(index, line, refused.text());
        }
        if (breakAt >= 0)
            throw refuseBreak();
        bytes += "\r\n";
    }
    return bytes;
}

QStringList readPlacesFile(const QString& path)
{
    const QString shown = QFileInfo(path).absoluteFilePath();
    // Not through QFile: it would open a FIFO put in the file's place and
    // wait there for a writer, and the windows with it.
    const OpenedFile file = openRegularFile(path, O_RDONLY);
    if (!file)
        throw zenitra::FileError(
            QStringLiteral("Dosya açılamadı: %1: %2.").arg(shown, file.refusal.reason()));
    // A regular file: the reads take what is there and never wait for more.
    QByteArray bytes;
    struct stat info = {};
    if (::fstat(file.fd.get(), &info) == 0 && info.st_size > 0)
        bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd.get(), chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            throw zenitra::FileError(
                QStringLiteral("Dosya okunamadı: %1: %2.").arg(shown, systemReason(errno)));
        }
    }
    return placesLines(bytes);
}

void writePlacesFile(const QString& path, const QStringList& lines)
{
    const QByteArray bytes = placesBytes(lines);
    const QString target = saveTarget(path);
    const QFileInfo existing(target);
    const QString folder = existing.absolutePath();
    // Only a regular file is replaced. A FIFO, a socket or a device in its
    // place was put there on purpose and stays; a folder is no old file.
    if (const auto refused = checkReplaceable(target)) {
        if (refused->folder)
            throw saveFailed(newFileIn(refused->where), refused->reason(), false);
        const bool oldStays =
            refused->kind != FileKind::Missing && refused->kind != FileKind::Folder;
        throw saveFailed(target, refused->reason(), oldStays);
    }
    const bool kept = existing.exists();
    // A file made read-only is meant to stay as it is. QSaveFile refuses it
    // too, but its message would blame the folder.
    if (kept && ::access(QFile::encodeName(target).constData(), W_OK) != 0)
        throw saveFailed(target, systemReason(errno), kept);

    // QSaveFile writes a new file beside the old one, copies the old one's
    // permissions to it, flushes it to disk and renames it over the old one.
    // It ignores a failing flush to disk, and leaves the folder unflushed.
    // It never opens the old file, and the new one it makes itself, unnamed
    // (O_TMPFILE) or under a fresh name (O_EXCL), so it is a regular file and
    // its opening cannot wait; should the old one turn into a FIFO after the
    // check above, the rename replaces it without opening it. Where the file
    // system takes unnamed files, a save killed before the rename leaves
    // nothing, or a whole new file under a name of its own, never half of
    // one; a save of ours would have to do all that again.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw saveFailed(newFileIn(folder), file.errorString(), kept);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw saveFailed(target, reason, kept);
    }
    if (::fsync(file.handle()) != 0) {
        const QString reason = systemReason(errno);
        file.cancelWriting();
        throw saveFailed(target, reason, kept);
    }
    if (!file.commit())
        throw saveFailed(target, file.errorString(), kept);
    syncFolder(folder);
}
