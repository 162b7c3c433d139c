/*
 * Makes, writes and reads small files meant for their owner alone, and words each failure as a
 * line for the operator. A caller makes the folder, writes the new file, then reads it back
 * through the same checks that any later read goes through. POSIX calls are used directly so that
 * the open flags and the mode are set in the call that opens or makes the file. Where cleanup
 * follows a failed call, errno is copied first, since the cleanup could overwrite it.
 */
#include "web/ownerfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

// write(2) may take fewer bytes than offered, so the loop goes on from `written` until all are
// out. EINTR is retried; a return of 0 counts as a failure, since repeating it might never end.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd, bytes.constData() + written,
                                     static_cast<std::size_t>(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += done;
    }
    return true;
}

// Up to `buffer`'s size from `fd`, or -1 with errno set.
qsizetype readAll(int fd, QByteArray& buffer)
{
    qsizetype got = 0;
    // Stops at a full buffer or at the end of the file, so a result equal to the buffer's size
    // says only that the file holds at least that much.
    while (got < buffer.size()) {
        const ssize_t done =
            ::read(fd, buffer.data() + got, static_cast<std::size_t>(buffer.size() - got));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        if (done == 0)
            break;
        got += done;
    }
    return got;
}

OwnerFileRead refused(QString error)
{
    OwnerFileRead read;
    read.error = std::move(error);
    return read;
}

} // namespace

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> ensureOwnerFolder(const QString& folder, const QString& kept)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info = {};
    // A folder that already stands is taken with whatever mode it has; 0700 applies only to one
    // made here.
    if (::stat(name.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("%1: is not a folder, so %2 cannot be kept there")
                .arg(folder, kept);
        return std::nullopt;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("%1: cannot be made").arg(parent);
    // mkpath() made the parents with its default mode; only the last folder gets 0700. EEXIST is
    // let pass because another process may have made the folder since stat() looked.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1: cannot be made: %2").arg(folder, systemErrorText(errno));
    return std::nullopt;
}

std::optional<QString> writeNewOwnerFile(const QString& path, const QByteArray& bytes,
                                         int& openError)
{
    openError = 0;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // O_EXCL fails with EEXIST instead of overwriting, so the cleanup further down is reached only
    // when this call made the file.
    do
        fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        openError = errno;
        return QStringLiteral("%1: cannot be made: %2").arg(path, systemErrorText(openError));
    }
    int error = 0;
    // EIO stands in when errno is 0, so that a failed write cannot pass for success below.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    // close() may report a late write error; an earlier error is kept, being nearer the cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        return QStringLiteral("%1: cannot be written: %2").arg(path, systemErrorText(error));
    }
    return std::nullopt;
}

void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

OwnerFileRead readOwnerFile(const QString& path, const OwnerFileRules& rules)
{
    const QByteArray name = QFile::encodeName(path);
    // Never through a link, and without waiting should a named pipe stand there.
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) {
            OwnerFileRead read;
            read.missing = true;
            return read;
        }
        if (errno == ELOOP)
            return refused(QStringLiteral("%1: is a symbolic link, not %2; %3")
                               .arg(path, rules.what, rules.remedy));
        return refused(QStringLiteral("%1: cannot be read: %2").arg(path, systemErrorText(errno)));
    }
    struct stat info = {};
    // One byte more than a good file holds, to tell a longer one.
    QByteArray text(rules.mostBytes + 1, '\0');
    qsizetype got = -1;
    int error = 0;
    // fstat() asks about the open descriptor, so the file checked is the file read even if the
    // path is renamed meanwhile. A wrong type or mode leaves `got` at -1 with nothing read.
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISREG(info.st_mode) && (info.st_mode & rules.forbiddenMode) == 0) {
        got = readAll(fd, text);
        if (got < 0)
            error = errno;
    }
    ::close(fd);
    if (error != 0)
        return refused(QStringLiteral("%1: cannot be read: %2").arg(path, systemErrorText(error)));
    if (!S_ISREG(info.st_mode))
        return refused(QStringLiteral("%1: is %2, not %3; %4")
                           .arg(path, kindOf(info.st_mode), rules.what, rules.remedy));
    // With forbiddenMode 077 a file of mode 0640 is refused (0640 & 077 is 040); with 022 a file
    // of mode 0644 passes.
    if ((info.st_mode & rules.forbiddenMode) != 0) {
        const QString mode = QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
        return refused(QStringLiteral("%1: is open to others (mode %2); make it its owner's alone "
                                      "(chmod 600) or %3")
                           .arg(path, mode, rules.remedy));
    }
    OwnerFileRead read;
    // With mostBytes at 64 the buffer holds 65: 64 bytes read are kept, 65 mean too large. `error`
    // stays empty here, so a caller must look at tooLarge as well.
    if (got > rules.mostBytes) {
        text.fill('\0');
        read.tooLarge = true;
        return read;
    }
    text.truncate(got);
    read.contents = std::move(text);
    return read;
}

OwnerFileRead readBackOwnerFile(const QString& folder, const QString& path,
                                const OwnerFileRules& rules)
{
    syncFolder(folder);
    OwnerFileRead read = readOwnerFile(path, rules);
    // A file just written cannot rightly be missing, so this becomes an error and the caller need
    // not handle `missing`.
    if (read.missing)
        return refused(QStringLiteral("%1: went away as it was made").arg(path));
    return read;
}
