#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The places file: one place a line, 8-bit text in Windows-1254, the lines in
// the list's order. Errors are zenitra::FileError, shown to the operator.

// A places file's text: its lines, and where the text ended before the last
// byte. A NUL byte ends the text, as it always has; what follows it is not
// read, and the operator must hear of it, or a save would drop it unseen.
struct PlacesText
{
    QStringList lines;
    // Bytes before the first NUL byte; -1 when the file holds none.
    qsizetype endedAt = -1;
    // Bytes not read: the NUL and everything after it.
    qsizetype notRead = 0;

    bool cutShort() const { return endedAt >= 0; }
};

// The lines of a places file's bytes: Windows-1254 to text, a line ends at CR
// LF, a lone LF or a lone CR, the text ends at its end or at the first NUL
// byte, a last line without a line break is read, an empty line is an empty
// entry.
PlacesText placesText(const QByteArray& bytes);
inline QStringList placesLines(const QByteArray& bytes)
{
    return placesText(bytes).lines;
}

// Why the text cannot stand in a places file, naming its first character that
// Windows-1254 cannot hold, or that would end the line or the whole text when
// the file is read back (a line break, a NUL); nothing when it can.
std::optional<QString> unsavedCharacter(const QString& text);

// The bytes of a places file: each line in Windows-1254 followed by CR LF.
// Throws zenitra::FileError naming the first character that Windows-1254
// cannot hold (and the line it is in), before anything is written. A line
// break or a NUL inside a line is refused the same way: the file would load
// back as other lines.
QByteArray placesBytes(const QStringList& lines);

// Reads the whole file (zenitra::FileError with the path and the reason when
// it cannot be opened or read). Anything but a regular file (a FIFO, a socket,
// a device, a folder) is refused before it is opened, so that a read never
// waits, as open() of a FIFO would, for a writer that may never come.
PlacesText loadPlacesFile(const QString& path);
inline QStringList readPlacesFile(const QString& path)
{
    return loadPlacesFile(path).lines;
}

// Writes the file so that a failure at any point leaves the old one whole: the
// bytes go to a new file in the same folder, reach the disk, and only then
// take the old file's name. The file keeps its permissions; through a symbolic
// link its target is rewritten and the link stays. A read-only file, a
// folder that takes no new file, or anything but a regular file at the end of
// the links (a FIFO, a socket, a device, a folder; nothing there is fine),
// refuses the save before anything is written. zenitra::FileError names the
// file or folder and the reason, the system's own where it gave one.
//
// With a `backup` path, the old file's bytes, as they stand, are first kept
// there whole (replacing what was there, written the same safe way, with the
// old file's permissions when it is new); the save stops before the old file
// is touched when they cannot be. Returns whether a backup was made (there is
// none to make where there was no old file).
bool writePlacesFile(const QString& path, const QStringList& lines,
                     const QString& backup = QString());

// The file's name: "yerler.dat", in the current working directory.
inline constexpr const char* kPlacesFileName = "yerler.dat";
