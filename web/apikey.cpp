#include "web/apikey.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kKeyBytes = ApiKey::kLength / 2;
// A key file is 32 characters and perhaps an editor's line break; anything
// much longer is not one, and is not read whole.
constexpr qsizetype kMostFileBytes = 256;
// The temporary file's random part, so that a renewal that died halfway
// leaves no name in the way of the next.
constexpr std::size_t kTemporaryNameBytes = 8;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray hexOf(const unsigned char* bytes, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)).toHex();
}

// `size` random bytes, or the reason there are none.
std::optional<QString> draw(const RandomSource& random, unsigned char* buffer, std::size_t size)
{
    std::size_t drawn = 0;
    while (drawn < size) {
        errno = 0;
        const ssize_t got = random(buffer + drawn, size - drawn);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            return QStringLiteral("cannot draw a web key: getrandom: %1").arg(systemText(error));
        }
        drawn += static_cast<std::size_t>(got);
    }
    return std::nullopt;
}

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

// Writes `text` to the new file `path`, made by its owner for its owner
// alone and never through a link, and makes it lasting. The file is removed
// when that fails, so that a broken key never stays behind. `openError`
// holds open(2)'s errno when the file could not be made.
std::optional<QString> writeNew(const QString& path, const QByteArray& text, int& openError)
{
    openError = 0;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        openError = errno;
        return QStringLiteral("%1: cannot be made: %2").arg(path, systemText(openError));
    }
    int error = 0;
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        return QStringLiteral("%1: cannot be written: %2").arg(path, systemText(error));
    }
    return std::nullopt;
}

// Makes a new name in `folder` lasting; a failure costs at most the name
// after a power cut, which the next start then makes again.
void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// `folder`, made for its owner alone if it is missing.
std::optional<QString> ensureFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("%1: is not a folder, so the web key cannot be kept there")
                .arg(folder);
        return std::nullopt;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("%1: cannot be made").arg(parent);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1: cannot be made: %2").arg(folder, systemText(errno));
    return std::nullopt;
}

QString keyPath(const QString& folder)
{
    return folder + u'/' + QLatin1StringView(kApiKeyFileName);
}

// A fresh key drawn and written to the new file `path`, or the reason
// there is none; `openError` as writeNew() gives it.
std::optional<QString> writeFreshKey(const QString& path, const RandomSource& random,
                                     int& openError)
{
    openError = 0;
    unsigned char bytes[kKeyBytes] = {};
    if (auto refused = draw(random, bytes, sizeof bytes))
        return refused;
    QByteArray text = hexOf(bytes, sizeof bytes) + '\n';
    std::memset(bytes, 0, sizeof bytes);
    auto written = writeNew(path, text, openError);
    text.fill('\0');
    return written;
}

ApiKeyResult refused(QString error)
{
    return {std::nullopt, std::move(error)};
}

// The key file at `path`: the key, a refusal, or ENOENT in `missing`.
ApiKeyResult readKeyFile(const QString& path, bool& missing)
{
    missing = false;
    const QByteArray name = QFile::encodeName(path);
    // Never through a link, and without waiting should a named pipe stand there.
    int fd = -1;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return {};
        }
        if (errno == ELOOP)
            return refused(QStringLiteral("%1: is a symbolic link, not the web key file; remove "
                                          "it for a new key")
                               .arg(path));
        return refused(QStringLiteral("%1: cannot be read: %2").arg(path, systemText(errno)));
    }
    struct stat info = {};
    QByteArray text(kMostFileBytes + 1, '\0');
    ssize_t got = -1;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISREG(info.st_mode) && (info.st_mode & 077) == 0) {
        do
            got = ::read(fd, text.data(), static_cast<std::size_t>(text.size()));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            error = errno;
    }
    ::close(fd);
    if (error != 0)
        return refused(QStringLiteral("%1: cannot be read: %2").arg(path, systemText(error)));
    if (!S_ISREG(info.st_mode))
        return refused(
            QStringLiteral("%1: is %2, not the web key file").arg(path, kindOf(info.st_mode)));
    if ((info.st_mode & 077) != 0)
        return refused(QStringLiteral("%1: is open to others (mode %2); make it its owner's alone "
                                      "(chmod 600) or remove it for a new key")
                           .arg(path)
                           .arg(info.st_mode & 07777, 4, 8, QChar(u'0')));
    text.truncate(got);
    auto key =
        got > kMostFileBytes ? std::nullopt : ApiKey::fromHex(QByteArrayView(text).trimmed());
    text.fill('\0');
    if (!key)
        return refused(QStringLiteral("%1: is not a web key (32 lowercase hexadecimal "
                                      "characters); remove it for a new key")
                           .arg(path));
    return {std::move(key), QString()};
}

// The key just made at `path`, its name made lasting first; read back as
// any start reads it, so that what is used is what the next start finds.
ApiKeyResult readMade(const QString& folder, const QString& path)
{
    syncFolder(folder);
    bool missing = false;
    ApiKeyResult read = readKeyFile(path, missing);
    if (missing)
        return refused(QStringLiteral("%1: went away as it was made").arg(path));
    return read;
}

} // namespace

std::optional<ApiKey> ApiKey::fromHex(QByteArrayView text)
{
    if (text.size() != kLength)
        return std::nullopt;
    ApiKey key;
    for (qsizetype i = 0; i < kLength; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
        key.hex_[static_cast<std::size_t>(i)] = c;
    }
    return key;
}

bool keyMatches(const ApiKey& key, QByteArrayView offered)
{
    const QByteArrayView mine = key.revealed();
    // Every byte of the key is looked at whatever the offer, the offer's
    // missing ones as NUL (which no key holds); the differences are gathered,
    // never acted on one by one.
    unsigned difference = offered.size() == mine.size() ? 0U : 1U;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const unsigned char theirs =
            i < offered.size() ? static_cast<unsigned char>(offered[i]) : 0U;
        difference |= theirs ^ static_cast<unsigned char>(mine[i]);
    }
    return difference == 0;
}

RandomSource systemRandom()
{
    return [](void* buffer, std::size_t size) { return ::getrandom(buffer, size, 0); };
}

ApiKeyResult loadOrCreateApiKey(const QString& folder, const RandomSource& random)
{
    if (auto refusal = ensureFolder(folder))
        return refused(*refusal);
    const QString path = keyPath(folder);
    bool missing = false;
    if (ApiKeyResult read = readKeyFile(path, missing); !missing)
        return read;

    int openError = 0;
    // Another start may have made it in between; its key is the one.
    if (auto written = writeFreshKey(path, random, openError); written && openError != EEXIST)
        return refused(*written);
    return readMade(folder, path);
}

ApiKeyResult renewApiKey(const QString& folder, const RandomSource& random)
{
    if (auto refusal = ensureFolder(folder))
        return refused(*refusal);
    const QString path = keyPath(folder);
    unsigned char nameBytes[kTemporaryNameBytes] = {};
    if (auto refusal = draw(random, nameBytes, sizeof nameBytes))
        return refused(*refusal);
    const QString temporary = QStringLiteral("%1.new-%2")
                                  .arg(path, QLatin1StringView(hexOf(nameBytes, sizeof nameBytes)));
    int openError = 0;
    if (auto written = writeFreshKey(temporary, random, openError))
        return refused(*written);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        return refused(QStringLiteral("%1: cannot be replaced: %2").arg(path, systemText(error)));
    }
    return readMade(folder, path);
}
