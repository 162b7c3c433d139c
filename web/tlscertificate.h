#pragma once

#include "web/netaddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The web interface's own TLS key and self-signed certificate (--web-tls),
// kept beside the web key in the state folder, and what a browser or
// `curl --pinnedpubkey` checks them by. The key's text goes to the server
// alone: nothing here writes it to a log or an error.
struct TlsCredentials
{
    QByteArray certificatePem;
    QByteArray privateKeyPem;
    // The certificate's SHA-256 as browsers show it, "AB:CD:...:EF".
    QString fingerprint;
    // "sha256//BASE64=" of the certificate's SubjectPublicKeyInfo, the way
    // `curl --pinnedpubkey` takes it; it stays the key's through a new
    // certificate.
    QString publicKeyPin;
};

// The credentials, or one line saying why there are none, naming the file:
// "/var/lib/zenitra/web-tls.key: is open to others (mode 0644); make it its
// owner's alone (chmod 600) or remove it and its certificate for new ones".
struct TlsCredentialsResult
{
    std::optional<TlsCredentials> credentials;
    QString error;
};

// The files' names in the state folder.
inline constexpr char kTlsKeyFileName[] = "web-tls.key";
inline constexpr char kTlsCertificateFileName[] = "web-tls.crt";

// The credentials in `folder`, made (with the folder, mode 0700, if it is
// missing) at the first start: an ECDSA P-256 key and a self-signed X.509 v3
// certificate for it (CN "Zenitra", a random 128-bit serial, valid from a
// day before now for 10 years, each of `names` a DNS name and each of
// `addresses` an IP address of its subjectAltName; for a TLS server's
// signatures alone, not a CA). The key is written first: a key without its
// certificate, from a start that died between the two, gets one. A file
// that is there is used as it is, whatever names it holds, or refused (not
// the owner's alone, not a regular file, not a key or certificate, a
// certificate of another key or without its key), never replaced.
TlsCredentialsResult loadOrCreateTlsCredentials(const QString& folder, const QStringList& names,
                                                const QList<NetAddress>& addresses);
