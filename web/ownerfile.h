#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

// The files the web interface keeps in the state folder for their owner
// alone (its key, its TLS key and certificate): the folder made for the
// owner, a new file made whole or not at all, and a strict reading that
// refuses, never mends, what is not the owner's own regular file. A refused
// file is the operator's to look at: it may hold what someone else put there.

// The system's words for errno `error`.
QString systemErrorText(int error);

// One kind of file kept there: how much of it there may be, who else may
// touch it, and how a refusal names it and says what the operator can do:
// "web-key: is a symbolic link, not the web key file; remove it for a new key".
struct OwnerFileRules
{
    qsizetype mostBytes = 0; // a longer file is not one, and is not read whole
    // The mode bits it may not have: 077 for a secret, 022 for what others
    // may read but must not change.
    mode_t forbiddenMode = 077;
    QString what;   // "the web key file"
    QString remedy; // "remove it for a new key"
};

// `folder`, made (mode 0700) if it is missing; its refusal says what could
// not be kept there: "...: is not a folder, so the web key cannot be kept there".
std::optional<QString> ensureOwnerFolder(const QString& folder, const QString& kept);

// Writes `bytes` to the new file `path`, made by its owner for its owner
// alone (mode 0600) and never through a link, and makes it lasting. The file
// is removed when that fails, so that a broken one never stays behind.
// `openError` holds open(2)'s errno when the file could not be made: EEXIST
// when another start made it in between.
std::optional<QString> writeNewOwnerFile(const QString& path, const QByteArray& bytes,
                                         int& openError);

// Makes a new name in `folder` lasting; a failure costs at most the name
// after a power cut, which the next start then makes again.
void syncFolder(const QString& folder);

// What readOwnerFile() found: nothing there, a refusal naming the file, or
// its bytes. The bytes of a secret are the caller's to wipe.
struct OwnerFileRead
{
    bool missing = false;
    bool tooLarge = false; // longer than the bytes asked for, and not kept
    QString error;
    QByteArray contents;
};

// The file at `path`, read only when it is a regular file (never through a
// link, never waiting on a named pipe) with none of the forbidden mode bits.
OwnerFileRead readOwnerFile(const QString& path, const OwnerFileRules& rules);

// The file just made at `path`, its name made lasting first; read back as
// any start reads it, so that what is used is what the next start finds.
OwnerFileRead readBackOwnerFile(const QString& folder, const QString& path,
                                const OwnerFileRules& rules);
