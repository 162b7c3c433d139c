#pragma once

#include "toolkit/errors.h"

#include <QByteArray>
#include <QString>

// The places file's code page. Files written by earlier installations on
// Windows are Windows-1254 (Turkish); the program reads and writes the same,
// through iconv. The seven bytes the code page leaves undefined (0x81, 0x8D to
// 0x90, 0x9D, 0x9E) stand for the control characters of the same number both
// ways, so every byte of a file survives a load and a save.

// A character that Windows-1254 has no byte for, at `position` (in UTF-16
// units) of the text being converted. Saving it as '?' would change the place
// without a word, so the conversion stops instead.
class NotInCodePage : public zenitra::FileError
{
public:
    NotInCodePage(char32_t character, qsizetype position);

    char32_t character() const noexcept { return character_; }
    qsizetype position() const noexcept { return position_; }

private:
    char32_t character_;
    qsizetype position_;
};

// The text's bytes. Throws NotInCodePage for its first character that the code
// page cannot hold.
QByteArray toWindows1254(const QString& text);
// Every byte becomes one character; none is lost or replaced.
QString fromWindows1254(const QByteArray& bytes);

// How a message names a character: "'ł' (U+0142)", or only its code where it
// would not print ("U+000A").
QString characterName(char32_t character);
