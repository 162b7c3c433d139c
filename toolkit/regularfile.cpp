#include "toolkit/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Beyond this many links in a row the path goes round in a circle.
constexpr int kMostLinks = 40;

FileRefusal refusedKind(FileKind kind, bool folder, const QString& where)
{
    int error = ENXIO;
    if (folder)
        error = ENOTDIR;
    else if (kind == FileKind::Folder)
        error = EISDIR;
    return FileRefusal{error, kind, folder, where};
}

FileRefusal systemRefusal(int error, bool folder, const QString& where)
{
    return FileRefusal{error, FileKind::Missing, folder, where};
}

// The folder a new file at `path` goes to: the path's own, or where the end
// of its chain of symbolic links points, since the new file is made there.
QString newFileFolder(const QString& path)
{
    QFileInfo info(path);
    for (int links = 0; info.isSymLink() && links < kMostLinks; ++links)
        info.setFile(info.symLinkTarget());
    return info.absolutePath();
}

// Refuses unless `folder` is a folder a new file can be made in.
std::optional<FileRefusal> checkFolder(const QString& folder)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return systemRefusal(errno, true, folder);
    const FileKind kind = fileKindOf(info.st_mode);
    if (kind != FileKind::Folder)
        return refusedKind(kind, true, folder);
    return std::nullopt;
}

} // namespace

FileKind fileKindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    return FileKind::Other;
}

QString fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing:
        return QStringLiteral("var olmayan bir dosya");
    case FileKind::Regular:
        return QStringLiteral("düzenli dosya");
    case FileKind::Folder:
        return QStringLiteral("klasör");
    case FileKind::Fifo:
        return QStringLiteral("adlandırılmış boru (FIFO)");
    case FileKind::Socket:
        return QStringLiteral("soket");
    case FileKind::CharacterDevice:
        return QStringLiteral("karakter aygıtı");
    case FileKind::BlockDevice:
        return QStringLiteral("blok aygıtı");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("düzenli dosya olmayan bir dosya");
}

QString FileRefusal::reason() const
{
    if (kind == FileKind::Missing)
        return QString::fromLocal8Bit(std::strerror(error));
    return (folder ? QStringLiteral("klasör değil (%1)")
                   : QStringLiteral("düzenli bir dosya değil (%1)"))
        .arg(fileKindName(kind));
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release())
{
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    return std::exchange(fd_, -1);
}

OpenedFile openRegularFile(const QString& path, int flags, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    OpenedFile opened;
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0) {
        const FileKind kind = fileKindOf(info.st_mode);
        if (kind != FileKind::Regular) {
            opened.refusal = refusedKind(kind, false, path);
            return opened;
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        opened.refusal = systemRefusal(errno, false, path);
        return opened;
    } else if (const auto refused = checkFolder(newFileFolder(path))) {
        opened.refusal = *refused;
        return opened;
    }

    // O_NONBLOCK for what may have taken the path's place since: a FIFO then
    // opens at once (or fails with ENXIO) instead of waiting for a partner.
    // O_NOCTTY, lest a terminal put there become the controlling one.
    int fd = -1;
    do
        fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        opened.refusal = systemRefusal(errno, false, path);
        return opened;
    }
    FileDescriptor held(fd);
    if (::fstat(fd, &info) != 0) {
        opened.refusal = systemRefusal(errno, false, path);
        return opened;
    }
    if (const FileKind kind = fileKindOf(info.st_mode); kind != FileKind::Regular) {
        opened.refusal = refusedKind(kind, false, path);
        return opened;
    }
    // A regular file on a local disk ignores O_NONBLOCK, but a network or
    // FUSE file system may pass it on and answer a read with EAGAIN, which
    // the callers' loops would take for an error; the descriptor goes out as
    // an ordinary one.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        opened.refusal = systemRefusal(errno, false, path);
        return opened;
    }
    opened.fd = std::move(held);
    return opened;
}

std::optional<FileRefusal> checkReplaceable(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        const FileKind kind = fileKindOf(info.st_mode);
        if (kind != FileKind::Regular)
            return refusedKind(kind, false, path);
        return std::nullopt;
    }
    if (errno != ENOENT)
        return systemRefusal(errno, false, path);
    return checkFolder(newFileFolder(path));
}
