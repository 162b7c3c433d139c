// The web interface's TLS key and self-signed certificate: made once in the
// state folder for its owner alone and the same at every later start; a
// certificate of the names and addresses given that verifies against
// itself and can sign nothing; its fingerprint and pin as browsers and curl
// compute them; a key left without its certificate given one; and every
// file that is not what it should be refused, never replaced nor mended.

#include "support/ownerfiles.h"
#include "web/tlscertificate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <type_traits>

namespace {

// A P-256 key made for this test by `openssl genpkey`, and the pin openssl
// gives it: `openssl pkey -pubout -outform der | openssl dgst -sha256 -binary | base64`.
const QByteArray kFixedKey = "-----BEGIN PRIVATE KEY-----\n"
                             "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQggjd9uo0fpCczXClO\n"
                             "ukLyrnHZOs0+cm4OsyvYtxKmlrqhRANCAAQ5BwJe28fhFH2Qs3apQ5e27oeqpJQa\n"
                             "kc0TSYVzbAmfTANavIzzfyhWzVPVQxHV0riBEiIklgtqtdZpIKLEOmNL\n"
                             "-----END PRIVATE KEY-----\n";
const QString kFixedKeyPin = QStringLiteral("sha256//mtpTPysLAshJrB+cBTn86SnkaA93VVvoS2SQBBJ5Li8=");

struct CertificateFree
{
    void operator()(gnutls_x509_crt_t certificate) const { gnutls_x509_crt_deinit(certificate); }
};
using Certificate = std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, CertificateFree>;

QString keyPathIn(const QString& folder)
{
    return folder + u'/' + QLatin1StringView(kTlsKeyFileName);
}

QString certificatePathIn(const QString& folder)
{
    return folder + u'/' + QLatin1StringView(kTlsCertificateFileName);
}

// What stands at `path`, as far as a refusal may not change it: its kind,
// its mode and, for a regular file, its bytes. A named pipe is never opened.
QByteArray snapshotOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    QByteArray snapshot = QByteArray::number(info.st_mode, 8);
    if (S_ISREG(info.st_mode))
        snapshot += ' ' + contentsOf(path);
    if (S_ISLNK(info.st_mode))
        snapshot += ' ' + QFile::symLinkTarget(path).toUtf8();
    return snapshot;
}

// A PEM block's DER, decoded here rather than by GnuTLS.
QByteArray derOf(const QByteArray& pem)
{
    QByteArray body;
    for (const QByteArray& line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            body += line.trimmed();
    }
    return QByteArray::fromBase64(body);
}

Certificate certificateOf(const QByteArray& pem)
{
    gnutls_x509_crt_t made = nullptr;
    if (gnutls_x509_crt_init(&made) < 0)
        return {};
    Certificate certificate(made);
    const gnutls_datum_t datum{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                               static_cast<unsigned>(pem.size())};
    if (gnutls_x509_crt_import(certificate.get(), &datum, GNUTLS_X509_FMT_PEM) < 0)
        return {};
    return certificate;
}

// The DER SubjectPublicKeyInfo of the certificate's key.
QByteArray subjectPublicKeyInfo(gnutls_x509_crt_t certificate)
{
    gnutls_pubkey_t key = nullptr;
    if (gnutls_pubkey_init(&key) < 0)
        return {};
    QByteArray der;
    gnutls_datum_t out{};
    if (gnutls_pubkey_import_x509(key, certificate, 0) >= 0 &&
        gnutls_pubkey_export2(key, GNUTLS_X509_FMT_DER, &out) >= 0) {
        der = QByteArray(reinterpret_cast<const char*>(out.data), static_cast<qsizetype>(out.size));
        gnutls_free(out.data);
    }
    gnutls_pubkey_deinit(key);
    return der;
}

QString pinOf(const QByteArray& subjectPublicKeyInfoDer)
{
    return QStringLiteral("sha256//") +
           QString::fromLatin1(
               QCryptographicHash::hash(subjectPublicKeyInfoDer, QCryptographicHash::Sha256)
                   .toBase64());
}

// The subjectAltName as "DNS:name" and "IP:hex" entries, in order.
QStringList altNamesOf(gnutls_x509_crt_t certificate)
{
    QStringList names;
    for (unsigned index = 0;; ++index) {
        char buffer[256] = {};
        std::size_t size = sizeof buffer;
        const int type =
            gnutls_x509_crt_get_subject_alt_name(certificate, index, buffer, &size, nullptr);
        if (type < 0)
            break;
        const QByteArray value(buffer, static_cast<qsizetype>(size));
        if (type == GNUTLS_SAN_DNSNAME)
            names << QStringLiteral("DNS:") + QString::fromLatin1(value);
        else if (type == GNUTLS_SAN_IPADDRESS)
            names << QStringLiteral("IP:") + QString::fromLatin1(value.toHex());
        else
            names << QStringLiteral("other:%1").arg(type);
    }
    return names;
}

QString commonNameOf(gnutls_x509_crt_t certificate, bool issuer)
{
    char buffer[256] = {};
    std::size_t size = sizeof buffer;
    const int got = issuer ? gnutls_x509_crt_get_issuer_dn_by_oid(
                                 certificate, GNUTLS_OID_X520_COMMON_NAME, 0, 0, buffer, &size)
                           : gnutls_x509_crt_get_dn_by_oid(certificate, GNUTLS_OID_X520_COMMON_NAME,
                                                           0, 0, buffer, &size);
    return got < 0 ? QString() : QString::fromUtf8(buffer, static_cast<qsizetype>(size));
}

// The verification status of `certificate` with itself as the one trusted
// certificate. Without DO_NOT_ALLOW_SAME a trusted certificate is taken as
// it is, its signature never looked at.
unsigned selfVerification(gnutls_x509_crt_t certificate, unsigned flags)
{
    unsigned status = ~0U;
    if (gnutls_x509_crt_verify(certificate, &certificate, 1,
                               flags | GNUTLS_VERIFY_DO_NOT_ALLOW_SAME, &status) < 0)
        return ~0U;
    return status;
}

} // namespace

class TestTlsCertificate : public QObject
{
    Q_OBJECT

private slots:
    void firstStartMakesBoth();
    void certificate();
    void pinsAndFingerprint();
    void unfitName();
    void refusals_data();
    void refusals();
};

void TestTlsCertificate::firstStartMakesBoth()
{
    QTemporaryDir top;
    const QString folder = top.path() + QStringLiteral("/state/zenitra");
    const QStringList names{QStringLiteral("localhost")};
    const TlsCredentialsResult made = loadOrCreateTlsCredentials(folder, names, {});
    QVERIFY2(made.credentials, qPrintable(made.error));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(keyPathIn(folder)), mode_t(0600));
    QCOMPARE(modeOf(certificatePathIn(folder)), mode_t(0600));
    const QByteArray keyFile = contentsOf(keyPathIn(folder));
    const QByteArray certificateFile = contentsOf(certificatePathIn(folder));
    QVERIFY(keyFile.startsWith("-----BEGIN PRIVATE KEY-----\n"));
    QCOMPARE(made.credentials->privateKeyPem, keyFile);
    QCOMPARE(made.credentials->certificatePem, certificateFile);
    QVERIFY(made.credentials->fingerprint.contains(
        QRegularExpression(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){31}$"))));
    QVERIFY(made.credentials->publicKeyPin.contains(
        QRegularExpression(QStringLiteral("^sha256//[A-Za-z0-9+/]{43}=$"))));

    // The next start reads the same ones and makes nothing new, whatever
    // names it is given: a browser that took the certificate keeps it.
    const TlsCredentialsResult again = loadOrCreateTlsCredentials(
        folder, {QStringLiteral("zenitra.local")}, {*NetAddress::parse(u"10.0.0.2")});
    QVERIFY2(again.credentials, qPrintable(again.error));
    QCOMPARE(again.credentials->fingerprint, made.credentials->fingerprint);
    QCOMPARE(again.credentials->publicKeyPin, made.credentials->publicKeyPin);
    QCOMPARE(again.credentials->privateKeyPem, keyFile);
    QCOMPARE(contentsOf(keyPathIn(folder)), keyFile);
    QCOMPARE(contentsOf(certificatePathIn(folder)), certificateFile);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("web-tls.crt"), QStringLiteral("web-tls.key")}));

    // Two folders, two keys.
    const TlsCredentialsResult other =
        loadOrCreateTlsCredentials(top.path() + QStringLiteral("/other"), names, {});
    QVERIFY2(other.credentials, qPrintable(other.error));
    QVERIFY(other.credentials->publicKeyPin != made.credentials->publicKeyPin);
    QVERIFY(other.credentials->fingerprint != made.credentials->fingerprint);
}

void TestTlsCertificate::certificate()
{
    QTemporaryDir folder;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const TlsCredentialsResult made = loadOrCreateTlsCredentials(
        folder.path(), {QStringLiteral("zenitra.local"), QStringLiteral("localhost")},
        {*NetAddress::parse(u"192.168.1.20"), *NetAddress::parse(u"fd00::1"),
         *NetAddress::parse(u"::1")});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY2(made.credentials, qPrintable(made.error));
    const Certificate certificate = certificateOf(made.credentials->certificatePem);
    QVERIFY(certificate);
    gnutls_x509_crt_t crt = certificate.get();

    QCOMPARE(gnutls_x509_crt_get_version(crt), 3);
    QCOMPARE(commonNameOf(crt, false), QStringLiteral("Zenitra"));
    QCOMPARE(commonNameOf(crt, true), QStringLiteral("Zenitra"));
    QCOMPARE(altNamesOf(crt),
             (QStringList{QStringLiteral("DNS:zenitra.local"), QStringLiteral("DNS:localhost"),
                          QStringLiteral("IP:c0a80114"),
                          QStringLiteral("IP:fd000000000000000000000000000001"),
                          QStringLiteral("IP:00000000000000000000000000000001")}));

    // Signed by its own key, as a client that pins it checks; a flipped
    // bit in the signature shows that the signature is what is checked.
    QCOMPARE(selfVerification(crt, GNUTLS_VERIFY_DISABLE_CA_SIGN), 0U);
    QByteArray der = derOf(made.credentials->certificatePem);
    der[der.size() - 1] = static_cast<char>(der[der.size() - 1] ^ 0x01);
    gnutls_x509_crt_t tampered = nullptr;
    QVERIFY(gnutls_x509_crt_init(&tampered) >= 0);
    const Certificate tamperedOwner(tampered);
    const gnutls_datum_t tamperedDer{reinterpret_cast<unsigned char*>(der.data()),
                                     static_cast<unsigned>(der.size())};
    QVERIFY(gnutls_x509_crt_import(tampered, &tamperedDer, GNUTLS_X509_FMT_DER) >= 0);
    QVERIFY(selfVerification(tampered, GNUTLS_VERIFY_DISABLE_CA_SIGN) & GNUTLS_CERT_INVALID);

    // Not a CA: what it signed would not be trusted.
    unsigned critical = 0;
    unsigned isCa = 1;
    int pathLength = 0;
    QCOMPARE(gnutls_x509_crt_get_basic_constraints(crt, &critical, &isCa, &pathLength), 0);
    QCOMPARE(isCa, 0U);
    QVERIFY(selfVerification(crt, 0) & GNUTLS_CERT_SIGNER_NOT_CA);
    unsigned usage = 0;
    QVERIFY(gnutls_x509_crt_get_key_usage(crt, &usage, &critical) >= 0);
    QCOMPARE(usage, unsigned(GNUTLS_KEY_DIGITAL_SIGNATURE));
    char purpose[64] = {};
    std::size_t purposeSize = sizeof purpose;
    QVERIFY(gnutls_x509_crt_get_key_purpose_oid(crt, 0, purpose, &purposeSize, nullptr) >= 0);
    QCOMPARE(QByteArray(purpose), QByteArray(GNUTLS_KP_TLS_WWW_SERVER));
    purposeSize = sizeof purpose;
    QCOMPARE(gnutls_x509_crt_get_key_purpose_oid(crt, 1, purpose, &purposeSize, nullptr),
             GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE);

    // ECDSA on P-256.
    unsigned bits = 0;
    QCOMPARE(gnutls_x509_crt_get_pk_algorithm(crt, &bits), int(GNUTLS_PK_ECDSA));
    gnutls_ecc_curve_t curve = GNUTLS_ECC_CURVE_INVALID;
    gnutls_datum_t x{};
    gnutls_datum_t y{};
    QCOMPARE(gnutls_x509_crt_get_pk_ecc_raw(crt, &curve, &x, &y), 0);
    gnutls_free(x.data);
    gnutls_free(y.data);
    QCOMPARE(curve, GNUTLS_ECC_CURVE_SECP256R1);

    // Valid from a day before it was made, for ten years.
    const QDateTime from =
        QDateTime::fromSecsSinceEpoch(gnutls_x509_crt_get_activation_time(crt), Qt::UTC);
    const QDateTime until =
        QDateTime::fromSecsSinceEpoch(gnutls_x509_crt_get_expiration_time(crt), Qt::UTC);
    QVERIFY2(from >= before.addDays(-1).addSecs(-1) && from <= after.addDays(-1),
             qPrintable(from.toString(Qt::ISODate)));
    QCOMPARE(until, from.addYears(10));

    // The serial: a positive integer in its shortest DER form, of 128
    // random bits, so that two certificates never share one.
    char serial[32] = {};
    std::size_t serialSize = sizeof serial;
    QCOMPARE(gnutls_x509_crt_get_serial(crt, serial, &serialSize), 0);
    QVERIFY2(serialSize >= 8 && serialSize <= 17, qPrintable(QString::number(serialSize)));
    const auto first = static_cast<unsigned char>(serial[0]);
    QVERIFY((first & 0x80) == 0);
    if (serialSize > 1 && first == 0)
        QVERIFY(static_cast<unsigned char>(serial[1]) & 0x80);
    QTemporaryDir otherFolder;
    const TlsCredentialsResult other = loadOrCreateTlsCredentials(otherFolder.path(), {}, {});
    QVERIFY2(other.credentials, qPrintable(other.error));
    const Certificate otherCertificate = certificateOf(other.credentials->certificatePem);
    QVERIFY(otherCertificate);
    char otherSerial[32] = {};
    std::size_t otherSerialSize = sizeof otherSerial;
    QCOMPARE(gnutls_x509_crt_get_serial(otherCertificate.get(), otherSerial, &otherSerialSize), 0);
    QVERIFY(QByteArray(serial, static_cast<qsizetype>(serialSize)) !=
            QByteArray(otherSerial, static_cast<qsizetype>(otherSerialSize)));
    // No names, no subjectAltName at all rather than an empty one.
    QCOMPARE(altNamesOf(otherCertificate.get()), QStringList());
}

void TestTlsCertificate::pinsAndFingerprint()
{
    // A key whose certificate was never written: a start that died between
    // the two files. The key stays and gets its certificate.
    QTemporaryDir folder;
    writeFile(keyPathIn(folder.path()), kFixedKey, 0600);
    const TlsCredentialsResult made =
        loadOrCreateTlsCredentials(folder.path(), {QStringLiteral("localhost")}, {});
    QVERIFY2(made.credentials, qPrintable(made.error));
    QCOMPARE(contentsOf(keyPathIn(folder.path())), kFixedKey);
    QCOMPARE(modeOf(certificatePathIn(folder.path())), mode_t(0600));
    QCOMPARE(made.credentials->publicKeyPin, kFixedKeyPin);

    // The pin as curl computes it from the certificate's key, the
    // fingerprint as a browser does from the certificate's DER.
    const QByteArray certificateFile = contentsOf(certificatePathIn(folder.path()));
    const Certificate certificate = certificateOf(certificateFile);
    QVERIFY(certificate);
    QCOMPARE(pinOf(subjectPublicKeyInfo(certificate.get())), kFixedKeyPin);
    const QByteArray digest =
        QCryptographicHash::hash(derOf(certificateFile), QCryptographicHash::Sha256);
    QCOMPARE(made.credentials->fingerprint, QString::fromLatin1(digest.toHex(':').toUpper()));

    // Read back as made.
    const TlsCredentialsResult again =
        loadOrCreateTlsCredentials(folder.path(), {QStringLiteral("localhost")}, {});
    QVERIFY2(again.credentials, qPrintable(again.error));
    QCOMPARE(again.credentials->fingerprint, made.credentials->fingerprint);
    QCOMPARE(again.credentials->publicKeyPin, kFixedKeyPin);
    QCOMPARE(contentsOf(certificatePathIn(folder.path())), certificateFile);
}

void TestTlsCertificate::unfitName()
{
    // A name no certificate can hold refuses the certificate alone: the key
    // made before it stays, and a start with fit names gives it one.
    QTemporaryDir folder;
    const TlsCredentialsResult refused =
        loadOrCreateTlsCredentials(folder.path(), {QStringLiteral("my host")}, {});
    QVERIFY(!refused.credentials);
    QCOMPARE(refused.error, certificatePathIn(folder.path()) +
                                QStringLiteral(": cannot be made: 'my host' is not a host name"));
    QVERIFY(!QFile::exists(certificatePathIn(folder.path())));
    const QByteArray key = contentsOf(keyPathIn(folder.path()));
    QVERIFY(!key.isEmpty());

    const TlsCredentialsResult made =
        loadOrCreateTlsCredentials(folder.path(), {QStringLiteral("zenitra.local")}, {});
    QVERIFY2(made.credentials, qPrintable(made.error));
    QCOMPARE(made.credentials->privateKeyPem, key);
    const Certificate certificate = certificateOf(made.credentials->certificatePem);
    QVERIFY(certificate);
    QCOMPARE(altNamesOf(certificate.get()), QStringList{QStringLiteral("DNS:zenitra.local")});
}

namespace {

// How a test spoils one of a good pair of files.
enum class Spoil
{
    Mode,             // chmod to `mode`
    Contents,         // replaced by `contents`, mode 0600
    OtherCertificate, // replaced by the certificate of another folder's key
    Link,             // a symbolic link to a good copy elsewhere
    Fifo,
    Folder,
    Removed,
};

} // namespace

Q_DECLARE_METATYPE(Spoil)

void TestTlsCertificate::refusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("refused"); // the file the refusal names; empty: none
    QTest::addColumn<QString>("refusal");

    const QString key = QLatin1StringView(kTlsKeyFileName);
    const QString crt = QLatin1StringView(kTlsCertificateFileName);
    const QByteArray large(17 * 1024, 'A');

    QTest::newRow("key readable by all")
        << key << Spoil::Mode << 0644 << QByteArray() << key
        << "is open to others (mode 0644); make it its owner's alone (chmod 600) or remove it "
           "and its certificate for new ones";
    QTest::newRow("key readable by the group")
        << key << Spoil::Mode << 0640 << QByteArray() << key << "is open to others (mode 0640)";
    QTest::newRow("key read-only")
        << key << Spoil::Mode << 0400 << QByteArray() << QString() << QString();
    QTest::newRow("key a link") << key << Spoil::Link << 0 << QByteArray() << key
                                << "is a symbolic link, not the web's TLS key file";
    QTest::newRow("key a named pipe")
        << key << Spoil::Fifo << 0 << QByteArray() << key << "is a named pipe";
    QTest::newRow("key a folder") << key << Spoil::Folder << 0 << QByteArray() << key
                                  << "is a folder";
    QTest::newRow("key garbage") << key << Spoil::Contents << 0 << QByteArray("not a key\n") << key
                                 << "is not an unencrypted PEM private key";
    QTest::newRow("key a certificate") << key << Spoil::OtherCertificate << 0 << QByteArray() << key
                                       << "is not an unencrypted PEM private key";
    QTest::newRow("key too long") << key << Spoil::Contents << 0 << large << key
                                  << "is over 16 KiB, too long for the web's TLS key file";
    QTest::newRow("key gone, certificate left")
        << key << Spoil::Removed << 0 << QByteArray() << crt << "is there without web-tls.key";

    QTest::newRow("certificate readable by all")
        << crt << Spoil::Mode << 0644 << QByteArray() << QString() << QString();
    QTest::newRow("certificate writable by the group")
        << crt << Spoil::Mode << 0660 << QByteArray() << crt
        << "is open to others (mode 0660); make it its owner's alone (chmod 600) or remove it "
           "for a new one of the key";
    QTest::newRow("certificate of another key")
        << crt << Spoil::OtherCertificate << 0 << QByteArray() << crt
        << "is not web-tls.key's certificate";
    QTest::newRow("certificate garbage")
        << crt << Spoil::Contents << 0 << QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n") << crt
        << "is not a PEM certificate";
    QTest::newRow("certificate the key")
        << crt << Spoil::Contents << 0 << kFixedKey << crt << "is not a PEM certificate";
    QTest::newRow("certificate empty")
        << crt << Spoil::Contents << 0 << QByteArray() << crt << "is not a PEM certificate";
    QTest::newRow("certificate a link")
        << crt << Spoil::Link << 0 << QByteArray() << crt << "is a symbolic link";
    QTest::newRow("certificate a named pipe")
        << crt << Spoil::Fifo << 0 << QByteArray() << crt << "is a named pipe";
}

void TestTlsCertificate::refusals()
{
    QFETCH(QString, file);
    QFETCH(Spoil, spoil);
    QFETCH(int, mode);
    QFETCH(QByteArray, contents);
    QFETCH(QString, refused);
    QFETCH(QString, refusal);

    QTemporaryDir top;
    const QString folder = top.filePath(QStringLiteral("state"));
    const TlsCredentialsResult good = loadOrCreateTlsCredentials(folder, {}, {});
    QVERIFY2(good.credentials, qPrintable(good.error));
    const QString path = folder + u'/' + file;
    switch (spoil) {
    case Spoil::Mode:
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        break;
    case Spoil::Contents:
        QVERIFY(QFile::remove(path));
        writeFile(path, contents, 0600);
        break;
    case Spoil::OtherCertificate: {
        const TlsCredentialsResult other =
            loadOrCreateTlsCredentials(top.filePath(QStringLiteral("other")), {}, {});
        QVERIFY2(other.credentials, qPrintable(other.error));
        QVERIFY(QFile::remove(path));
        writeFile(path, other.credentials->certificatePem, 0600);
        break;
    }
    case Spoil::Link: {
        const QString target = top.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QFile::rename(path, target));
        QVERIFY(QFile::link(target, path));
        break;
    }
    case Spoil::Fifo:
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Spoil::Folder:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(folder).mkdir(file));
        break;
    case Spoil::Removed:
        QVERIFY(QFile::remove(path));
        break;
    }
    const QString keyPath = keyPathIn(folder);
    const QString certificatePath = certificatePathIn(folder);
    const QByteArray keyBefore = snapshotOf(keyPath);
    const QByteArray certificateBefore = snapshotOf(certificatePath);

    const TlsCredentialsResult result = loadOrCreateTlsCredentials(folder, {}, {});
    if (refused.isEmpty()) {
        QVERIFY2(result.credentials, qPrintable(result.error));
        QCOMPARE(result.credentials->publicKeyPin, good.credentials->publicKeyPin);
        QCOMPARE(result.credentials->fingerprint, good.credentials->fingerprint);
        return;
    }
    QVERIFY(!result.credentials);
    const QString named = folder + u'/' + refused;
    QVERIFY2(result.error.startsWith(named + QStringLiteral(": ")), qPrintable(result.error));
    QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
    QVERIFY(!result.error.contains(u'\n'));
    // No line of the key's text in what may go to a log.
    for (const QByteArray& line : good.credentials->privateKeyPem.split('\n')) {
        if (line.size() > 8 && !line.startsWith("-----"))
            QVERIFY(!result.error.contains(QString::fromLatin1(line)));
    }
    // Never replaced nor mended behind the operator's back.
    QCOMPARE(snapshotOf(keyPath), keyBefore);
    QCOMPARE(snapshotOf(certificatePath), certificateBefore);
}

QTEST_GUILESS_MAIN(TestTlsCertificate)
#include "tst_tlscertificate.moc"
