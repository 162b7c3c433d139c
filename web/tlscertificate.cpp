#include "web/tlscertificate.h"

#include "web/ownerfile.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// A PEM key or certificate is a few hundred bytes, an RSA one with a chain a
// few thousand; anything longer is not one, and is not read whole.
constexpr qsizetype kMostFileBytes = 16 * 1024;
constexpr std::size_t kSerialBytes = 16;
constexpr int kValidYears = 10;
// A day's slack at the start, so that a client whose clock is a little
// behind does not find the certificate not yet valid.
constexpr int kBackdatedDays = 1;
constexpr std::size_t kSha256Bytes = 32;

struct CertificateFree
{
    void operator()(gnutls_x509_crt_t certificate) const { gnutls_x509_crt_deinit(certificate); }
};
struct PrivateKeyFree
{
    void operator()(gnutls_x509_privkey_t key) const { gnutls_x509_privkey_deinit(key); }
};
using Certificate = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CertificateFree>;
using PrivateKey = std::unique_ptr<std::remove_pointer_t<gnutls_x509_privkey_t>, PrivateKeyFree>;

// Bytes GnuTLS allocated, wiped (they may be a key) and freed when they go.
class Exported
{
public:
    Exported() = default;
    Exported(const Exported&) = delete;
    Exported& operator=(const Exported&) = delete;
    ~Exported()
    {
        if (datum.data != nullptr) {
            gnutls_memset(datum.data, 0, datum.size);
            gnutls_free(datum.data);
        }
    }

    QByteArray bytes() const
    {
        return QByteArray(reinterpret_cast<const char*>(datum.data),
                          static_cast<qsizetype>(datum.size));
    }

    gnutls_datum_t datum{};
};

QString gnutlsText(int code)
{
    return QString::fromUtf8(gnutls_strerror(code));
}

gnutls_datum_t datumOf(const QByteArray& bytes)
{
    return {reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())),
            static_cast<unsigned int>(bytes.size())};
}

QString pathIn(const QString& folder, const char* name)
{
    return folder + u'/' + QLatin1StringView(name);
}

OwnerFileRules keyFileRules()
{
    return {kMostFileBytes, 077, QStringLiteral("the web's TLS key file"),
            QStringLiteral("remove it and its certificate for new ones")};
}

// A certificate is no secret, but one that others may change could be
// swapped for one of the same key that says something else.
OwnerFileRules certificateFileRules()
{
    return {kMostFileBytes, 022, QStringLiteral("the web's TLS certificate file"),
            QStringLiteral("remove it for a new one of the key")};
}

TlsCredentialsResult refused(QString error)
{
    return {std::nullopt, std::move(error)};
}

PrivateKey newPrivateKey(int& code)
{
    gnutls_x509_privkey_t made = nullptr;
    code = gnutls_x509_privkey_init(&made);
    return PrivateKey(code < 0 ? nullptr : made);
}

Certificate newCertificate(int& code)
{
    gnutls_x509_crt_t made = nullptr;
    code = gnutls_x509_crt_init(&made);
    return Certificate(code < 0 ? nullptr : made);
}

// The refusal of what was read, or nothing when its bytes are there.
std::optional<QString> readRefusal(const QString& path, OwnerFileRead& read,
                                   const OwnerFileRules& rules)
{
    if (!read.error.isEmpty())
        return std::move(read.error);
    if (read.tooLarge)
        return QStringLiteral("%1: is over %2 KiB, too long for %3; %4")
            .arg(path, QString::number(kMostFileBytes / 1024), rules.what, rules.remedy);
    return std::nullopt;
}

// The key in a PEM file's bytes, wiped once read, or the refusal.
std::optional<QString> importKey(const QString& path, OwnerFileRead read, PrivateKey& key)
{
    const OwnerFileRules rules = keyFileRules();
    if (auto refusal = readRefusal(path, read, rules))
        return refusal;
    int code = 0;
    key = newPrivateKey(code);
    if (code >= 0) {
        const gnutls_datum_t pem = datumOf(read.contents);
        code = gnutls_x509_privkey_import2(key.get(), &pem, GNUTLS_X509_FMT_PEM, nullptr, 0);
    }
    read.contents.fill('\0');
    if (code < 0)
        return QStringLiteral("%1: is not an unencrypted PEM private key; %2")
            .arg(path, rules.remedy);
    return std::nullopt;
}

std::optional<QString> importCertificate(const QString& path, OwnerFileRead read,
                                         Certificate& certificate)
{
    const OwnerFileRules rules = certificateFileRules();
    if (auto refusal = readRefusal(path, read, rules))
        return refusal;
    int code = 0;
    certificate = newCertificate(code);
    if (code >= 0) {
        const gnutls_datum_t pem = datumOf(read.contents);
        code = gnutls_x509_crt_import(certificate.get(), &pem, GNUTLS_X509_FMT_PEM);
    }
    if (code < 0)
        return QStringLiteral("%1: is not a PEM certificate; %2").arg(path, rules.remedy);
    return std::nullopt;
}

// The key's text for its file and the server: PKCS #8, unencrypted, as
// GnuTLS and every other TLS library read it.
std::optional<QByteArray> keyPem(gnutls_x509_privkey_t key, int& code)
{
    Exported pem;
    code = gnutls_x509_privkey_export2_pkcs8(key, GNUTLS_X509_FMT_PEM, nullptr, GNUTLS_PKCS_PLAIN,
                                             &pem.datum);
    if (code < 0)
        return std::nullopt;
    return pem.bytes();
}

std::optional<QByteArray> certificatePem(gnutls_x509_crt_t certificate, int& code)
{
    Exported pem;
    code = gnutls_x509_crt_export2(certificate, GNUTLS_X509_FMT_PEM, &pem.datum);
    if (code < 0)
        return std::nullopt;
    return pem.bytes();
}

// A random positive 128-bit integer as DER writes it: big-endian, a zero in
// front when its top bit is set (it would read as negative), no other zeros
// in front.
QByteArray randomSerial(int& code)
{
    std::array<unsigned char, kSerialBytes> drawn{};
    code = gnutls_rnd(GNUTLS_RND_NONCE, drawn.data(), drawn.size());
    if (code < 0)
        return {};
    QByteArray serial(1, '\0');
    serial.append(reinterpret_cast<const char*>(drawn.data()),
                  static_cast<qsizetype>(drawn.size()));
    while (serial.size() > 1 && serial[0] == '\0' &&
           (static_cast<unsigned char>(serial[1]) & 0x80) == 0)
        serial.remove(0, 1);
    return serial;
}

// The subjectAltName entry of one address: 4 bytes for IPv4, 16 for IPv6.
QByteArray addressBytes(const NetAddress& address)
{
    const auto* bytes = reinterpret_cast<const char*>(address.bytes.data());
    return address.isIpv4() ? QByteArray(bytes + 12, 4) : QByteArray(bytes, 16);
}

// The self-signed certificate of `key`, or GnuTLS's reason (in `code`) or
// a name's (in the returned text) that there is none.
std::optional<QString> makeCertificate(gnutls_x509_privkey_t key, const QStringList& names,
                                       const QList<NetAddress>& addresses, Certificate& certificate,
                                       int& code)
{
    certificate = newCertificate(code);
    if (code < 0)
        return std::nullopt;
    gnutls_x509_crt_t crt = certificate.get();

    const QByteArray serial = randomSerial(code);
    if (code < 0)
        return std::nullopt;
    const QDateTime from = QDateTime::currentDateTimeUtc().addDays(-kBackdatedDays);
    static constexpr char kCommonName[] = "Zenitra";
    const int steps[] = {
        gnutls_x509_crt_set_version(crt, 3),
        gnutls_x509_crt_set_serial(crt, serial.constData(),
                                   static_cast<std::size_t>(serial.size())),
        gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, kCommonName,
                                      sizeof kCommonName - 1),
        gnutls_x509_crt_set_activation_time(crt, static_cast<time_t>(from.toSecsSinceEpoch())),
        gnutls_x509_crt_set_expiration_time(
            crt, static_cast<time_t>(from.addYears(kValidYears).toSecsSinceEpoch())),
        gnutls_x509_crt_set_key(crt, key),
        gnutls_x509_crt_set_basic_constraints(crt, 0, -1),
        gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE),
        gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0),
    };
    for (const int step : steps) {
        if (step < 0) {
            code = step;
            return std::nullopt;
        }
    }
    for (const QString& name : names) {
        const QByteArray ascii = QUrl::toAce(name, QUrl::AceTransitionalProcessing);
        if (ascii.isEmpty())
            return QStringLiteral("'%1' is not a host name").arg(name);
        code = gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, ascii.constData(),
                                                    static_cast<unsigned>(ascii.size()),
                                                    GNUTLS_FSAN_APPEND);
        if (code < 0)
            return std::nullopt;
    }
    for (const NetAddress& address : addresses) {
        const QByteArray bytes = addressBytes(address);
        code = gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, bytes.constData(),
                                                    static_cast<unsigned>(bytes.size()),
                                                    GNUTLS_FSAN_APPEND);
        if (code < 0)
            return std::nullopt;
    }
    code = gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0);
    return std::nullopt;
}

// The key in the file at `keyPath`, made when it is missing (and the
// certificate with it), or the refusal.
std::optional<QString> loadOrCreateKey(const QString& folder, const QString& keyPath,
                                       const QString& certificatePath, PrivateKey& key)
{
    if (OwnerFileRead read = readOwnerFile(keyPath, keyFileRules()); !read.missing)
        return importKey(keyPath, std::move(read), key);
    // A certificate alone cannot be of a new key; the operator sees to it.
    struct stat info = {};
    if (::lstat(QFile::encodeName(certificatePath).constData(), &info) == 0)
        return QStringLiteral("%1: is there without %2; remove it for a new key and certificate")
            .arg(certificatePath, QLatin1StringView(kTlsKeyFileName));

    int code = 0;
    key = newPrivateKey(code);
    if (code >= 0)
        code = gnutls_x509_privkey_generate(key.get(), GNUTLS_PK_ECDSA,
                                            GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
    std::optional<QByteArray> pem;
    if (code >= 0)
        pem = keyPem(key.get(), code);
    if (!pem)
        return QStringLiteral("%1: cannot be made: %2").arg(keyPath, gnutlsText(code));
    int openError = 0;
    const auto written = writeNewOwnerFile(keyPath, *pem, openError);
    pem->fill('\0');
    // Another start may have made it in between; its key is the one.
    if (written && openError != EEXIST)
        return written;
    return importKey(keyPath, readBackOwnerFile(folder, keyPath, keyFileRules()), key);
}

std::optional<QString> loadOrCreateCertificate(const QString& folder, const QString& path,
                                               gnutls_x509_privkey_t key, const QStringList& names,
                                               const QList<NetAddress>& addresses,
                                               Certificate& certificate)
{
    if (OwnerFileRead read = readOwnerFile(path, certificateFileRules()); !read.missing)
        return importCertificate(path, std::move(read), certificate);
    int code = 0;
    if (auto refusal = makeCertificate(key, names, addresses, certificate, code))
        return QStringLiteral("%1: cannot be made: %2").arg(path, *refusal);
    std::optional<QByteArray> pem;
    if (code >= 0)
        pem = certificatePem(certificate.get(), code);
    if (!pem)
        return QStringLiteral("%1: cannot be made: %2").arg(path, gnutlsText(code));
    int openError = 0;
    if (auto written = writeNewOwnerFile(path, *pem, openError); written && openError != EEXIST)
        return written;
    return importCertificate(path, readBackOwnerFile(folder, path, certificateFileRules()),
                             certificate);
}

// "AB:CD:...:EF"
QString colonHex(const unsigned char* bytes, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    return QString::fromLatin1(raw.toHex(':').toUpper());
}

} // namespace

TlsCredentialsResult loadOrCreateTlsCredentials(const QString& folder, const QStringList& names,
                                                const QList<NetAddress>& addresses)
{
    if (auto refusal =
            ensureOwnerFolder(folder, QStringLiteral("the web's TLS key and certificate")))
        return refused(*refusal);
    const QString keyPath = pathIn(folder, kTlsKeyFileName);
    const QString certificatePath = pathIn(folder, kTlsCertificateFileName);
    PrivateKey key;
    if (auto refusal = loadOrCreateKey(folder, keyPath, certificatePath, key))
        return refused(*refusal);
    Certificate certificate;
    if (auto refusal = loadOrCreateCertificate(folder, certificatePath, key.get(), names, addresses,
                                               certificate))
        return refused(*refusal);

    const auto unusable = [](const QString& path, int code) {
        return refused(QStringLiteral("%1: cannot be used: %2").arg(path, gnutlsText(code)));
    };
    // The key identifier with SHA-256 is the hash of the SubjectPublicKeyInfo:
    // the certificate's and the key's are one when it is the key's, and it is
    // what curl pins.
    std::array<unsigned char, kSha256Bytes> keyId{};
    std::array<unsigned char, kSha256Bytes> certificateKeyId{};
    std::size_t keyIdSize = keyId.size();
    std::size_t certificateKeyIdSize = certificateKeyId.size();
    if (const int code = gnutls_x509_privkey_get_key_id(key.get(), GNUTLS_KEYID_USE_SHA256,
                                                        keyId.data(), &keyIdSize);
        code < 0)
        return unusable(keyPath, code);
    if (const int code = gnutls_x509_crt_get_key_id(certificate.get(), GNUTLS_KEYID_USE_SHA256,
                                                    certificateKeyId.data(), &certificateKeyIdSize);
        code < 0)
        return unusable(certificatePath, code);
    if (keyIdSize != certificateKeyIdSize ||
        std::memcmp(keyId.data(), certificateKeyId.data(), keyIdSize) != 0)
        return refused(QStringLiteral("%1: is not %2's certificate; %3")
                           .arg(certificatePath, QLatin1StringView(kTlsKeyFileName),
                                certificateFileRules().remedy));

    std::array<unsigned char, kSha256Bytes> digest{};
    std::size_t digestSize = digest.size();
    int code = gnutls_x509_crt_get_fingerprint(certificate.get(), GNUTLS_DIG_SHA256, digest.data(),
                                               &digestSize);
    if (code < 0)
        return unusable(certificatePath, code);
    // What the server gets is what was checked here, whatever else the files hold.
    auto serverKey = keyPem(key.get(), code);
    if (!serverKey)
        return unusable(keyPath, code);
    auto serverCertificate = certificatePem(certificate.get(), code);
    if (!serverCertificate)
        return unusable(certificatePath, code);
    TlsCredentials credentials;
    credentials.privateKeyPem = std::move(*serverKey);
    credentials.certificatePem = std::move(*serverCertificate);
    credentials.fingerprint = colonHex(digest.data(), digestSize);
    const QByteArray pin(reinterpret_cast<const char*>(keyId.data()),
                         static_cast<qsizetype>(keyIdSize));
    credentials.publicKeyPin = QStringLiteral("sha256//") + QString::fromLatin1(pin.toBase64());
    return {std::move(credentials), QString()};
}
