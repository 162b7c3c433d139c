#include "web/apikey.h"

#include "web/ownerfile.h"

#include <QByteArray>
#include <QFile>

#include <sys/random.h>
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
            return QStringLiteral("cannot draw a web key: getrandom: %1")
                .arg(systemErrorText(error));
        }
        drawn += static_cast<std::size_t>(got);
    }
    return std::nullopt;
}

QString keyPath(const QString& folder)
{
    return folder + u'/' + QLatin1StringView(kApiKeyFileName);
}

// A fresh key drawn and written to the new file `path`, or the reason
// there is none; `openError` as writeNewOwnerFile() gives it.
std::optional<QString> writeFreshKey(const QString& path, const RandomSource& random,
                                     int& openError)
{
    openError = 0;
    unsigned char bytes[kKeyBytes] = {};
    if (auto refused = draw(random, bytes, sizeof bytes))
        return refused;
    QByteArray text = hexOf(bytes, sizeof bytes) + '\n';
    std::memset(bytes, 0, sizeof bytes);
    auto written = writeNewOwnerFile(path, text, openError);
    text.fill('\0');
    return written;
}

ApiKeyResult refused(QString error)
{
    return {std::nullopt, std::move(error)};
}

std::optional<QString> ensureFolder(const QString& folder)
{
    return ensureOwnerFolder(folder, QStringLiteral("the web key"));
}

OwnerFileRules keyFileRules()
{
    return {kMostFileBytes, 077, QStringLiteral("the web key file"),
            QStringLiteral("remove it for a new key")};
}

// The key in what was read of its file, or the refusal.
ApiKeyResult keyOf(const QString& path, OwnerFileRead read)
{
    if (!read.error.isEmpty())
        return refused(std::move(read.error));
    auto key =
        read.tooLarge ? std::nullopt : ApiKey::fromHex(QByteArrayView(read.contents).trimmed());
    read.contents.fill('\0');
    if (!key)
        return refused(QStringLiteral("%1: is not a web key (32 lowercase hexadecimal "
                                      "characters); remove it for a new key")
                           .arg(path));
    return {std::move(key), QString()};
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
    if (OwnerFileRead read = readOwnerFile(path, keyFileRules()); !read.missing)
        return keyOf(path, std::move(read));

    int openError = 0;
    // Another start may have made it in between; its key is the one.
    if (auto written = writeFreshKey(path, random, openError); written && openError != EEXIST)
        return refused(*written);
    return keyOf(path, readBackOwnerFile(folder, path, keyFileRules()));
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
        return refused(
            QStringLiteral("%1: cannot be replaced: %2").arg(path, systemErrorText(error)));
    }
    return keyOf(path, readBackOwnerFile(folder, path, keyFileRules()));
}
