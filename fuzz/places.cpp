// The places file reader under a fuzzer: whatever the bytes of yerler.dat,
// reading them gives what was there up to the first NUL byte, every line read
// saves again, and a saved file reads back as the same lines.

#include "settings/placesfile.h"
#include "toolkit/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "fuzz_places: %s; input (%lld bytes) begins %s\n", what,
                 static_cast<long long>(input.size()), input.left(64).toHex(' ').constData());
    std::abort();
}

// The bytes as a save writes them back, worked out without the reader: the
// text before the first NUL byte, every line break made CR LF, and one after a
// last line that had none.
QByteArray resaved(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul < 0 ? bytes.size() : nul;
    QByteArray out;
    bool inLine = false;
    for (qsizetype i = 0; i < end; ++i) {
        const char byte = bytes.at(i);
        if (byte != '\r' && byte != '\n') {
            out += byte;
            inLine = true;
            continue;
        }
        out += "\r\n";
        inLine = false;
        if (byte == '\r' && i + 1 < end && bytes.at(i + 1) == '\n')
            ++i;
    }
    if (inLine)
        out += "\r\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QStringList lines = placesLines(bytes);
    QByteArray saved;
    try {
        saved = placesBytes(lines);
    } catch (const zenitra::FileError&) {
        fail("a line read from the file does not save", bytes);
    }
    if (saved != resaved(bytes))
        fail("the lines read are not what the file held", bytes);
    if (placesLines(saved) != lines)
        fail("a saved file reads back as other lines", bytes);

    // The same bytes as typed text, any character at all: a save refuses the
    // lines or keeps every character of them.
    const QStringList typed = QString::fromUtf8(bytes).split(u'\n');
    try {
        if (placesLines(placesBytes(typed)) != typed)
            fail("typed lines saved and read back differ", bytes);
    } catch (const zenitra::FileError&) {
    }
    return 0;
}
