#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The places file: one place a line, 8-bit text in Windows-1254, the lines in
// the list's order. Errors are zenitra::FileError, shown to the operator.

// The lines of a places file's bytes: Windows-1254 to text, a line ends at CR
// LF, a lone LF or a lone CR, the text ends at its end or at the first NUL
// byte, a last line without a line break is read, an empty line is an empty
// entry.
QStringList placesLines(const QByteArray& bytes);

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
QStringList readPlacesFile(const QString& path);

// Writes the file so that a failure at any point leaves the old one whole: the
// bytes go to a new file in the same folder, reach the disk, and only then
// take the old file's name. The file keeps its permissions; through a symbolic
// link its target is rewritten and the link stays. A read-only file, a
// folder that takes no new file, or anything but a regular file at the end of
// the links (a FIFO, a socket, a device, a folder; nothing there is fine),
// refuses the save before anything is written. zenitra::FileError names the
// file or folder and the reason.
void writePlacesFile(const QString& path, const QStringList& lines);

// The file's name: "yerler.dat", in the current working directory.
inline constexpr const char* kPlacesFileName = "yerler.dat";
