#pragma once

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

// The key the web interface asks for: 128 random bits, kept as 32 lowercase
// hexadecimal characters in the file web-key of the state folder, readable
// by its owner alone. It never goes to a log: it has no conversion to text,
// and the one way to its characters is named so that every use stands out.
class ApiKey
{
public:
    static constexpr qsizetype kLength = 32;

    // The key of 32 lowercase hexadecimal characters `text`, or nothing.
    static std::optional<ApiKey> fromHex(QByteArrayView text);

    // The key's characters, for the file and the comparison alone.
    QByteArrayView revealed() const { return QByteArrayView(hex_.data(), kLength); }

    // Two keys are compared with keyMatches(), in constant time.
    bool operator==(const ApiKey&) const = delete;

private:
    ApiKey() = default;
    std::array<char, kLength> hex_{};
};

// Whether `offered` is the key, in a time that depends on neither where the
// first difference lies nor, beyond its length, on what was offered.
bool keyMatches(const ApiKey& key, QByteArrayView offered);

// Where the key's randomness comes from: getrandom(2)'s way, the bytes
// written or -1 with errno set, fewer than asked allowed.
using RandomSource = std::function<ssize_t(void* buffer, std::size_t size)>;
RandomSource systemRandom();

// The key or one line saying why there is none, naming the file:
// "/var/lib/zenitra/web-key: is open to others (mode 0644); make it its
// owner's alone (chmod 600) or remove it for a new key".
struct ApiKeyResult
{
    std::optional<ApiKey> key;
    QString error;
};

// The key file's name in the state folder.
inline constexpr char kApiKeyFileName[] = "web-key";

// The key in `folder`'s web-key, made (with the folder, mode 0700, if it
// is missing) at the first start. A file that is there but is not the
// owner's alone, not a regular file or not a key is refused, never used
// nor replaced.
ApiKeyResult loadOrCreateApiKey(const QString& folder, const RandomSource& random = systemRandom());

// A new key for `folder`'s web-key (the --new-key start): written to a file
// of its own in the same folder and renamed over the old one, so that the
// file always holds a whole key, the old or the new.
ApiKeyResult renewApiKey(const QString& folder, const RandomSource& random = systemRandom());
