// The places file reader under a fuzzer: whatever the bytes of yerler.dat,
// reading them gives what was there up to the first NUL byte, every line read
// saves again, and a saved file reads back as the same lines. The code page
// keeps every byte and names the first character it cannot hold, and every
// line splits into city, latitude and longitude the way the windows show them.

#include "settings/codepage.h"
#include "settings/placeline.h"
#include "settings/placesfile.h"
#include "toolkit/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The bytes both ways through the code page, and the same bytes taken as
// UTF-16 text, lone surrogates and all: a text converts and comes back whole,
// or the conversion names a character that the code page truly lacks, at a
// place before which everything converts.
void checkCodePage(const QByteArray& bytes)
{
    const QString loaded = fromWindows1254(bytes);
    if (loaded.size() != bytes.size())
        fail("a byte did not load as one character", bytes);
    try {
        if (toWindows1254(loaded) != bytes)
            fail("loaded bytes save as other bytes", bytes);
    } catch (const NotInCodePage&) {
        fail("a loaded character does not save", bytes);
    }

    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), bytes.constData(), static_cast<std::size_t>(text.size()) * 2);
    try {
        if (fromWindows1254(toWindows1254(text)) != text)
            fail("a converted text comes back as another", bytes);
    } catch (const NotInCodePage& refused) {
        const qsizetype at = refused.position();
        if (at < 0 || at >= text.size())
            fail("a refused character lies outside the text", bytes);
        const bool pair = at + 1 < text.size() && text.at(at).isHighSurrogate() &&
                          text.at(at + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const char32_t there = pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                                    : char32_t{text.at(at).unicode()};
        if (refused.character() != there)
            fail("the refused character is not the one at its place", bytes);
        if (refused.text().isEmpty())
            fail("a refusal says nothing", bytes);
        try {
            toWindows1254(text.left(at));
        } catch (const NotInCodePage&) {
            fail("a character before the refused one does not convert either", bytes);
        }
        try {
            toWindows1254(text.mid(at, width));
            fail("the refused character converts on its own", bytes);
        } catch (const NotInCodePage&) {
        }
    }
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

// How many runs of blanks the text holds.
qsizetype blankRuns(const QString& text)
{
    qsizetype runs = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u' ' && (i == 0 || text.at(i - 1) != u' '))
            ++runs;
    }
    return runs;
}

// What the settings window and the calculation make of a line, checked
// against what the line holds: the trimmed line is the line less blanks and
// control characters at both ends. With two runs of blanks or more, the
// longitude is the text after the last run, the latitude the text between it
// and the run before (control characters in front of it skipped), the city
// the trimmed rest; with fewer, the city is the text before the first blank,
// the latitude the next word, the longitude all the rest. The calculation's
// fields differ only by a trimmed longitude.
void checkPlaceLine(const QString& line, const QByteArray& input)
{
    const QString trimmed = trimPlaceText(line);
    const qsizetype first = line.indexOf(trimmed);
    if (trimmed.isEmpty()) {
        if (!std::all_of(line.cbegin(), line.cend(), isBlankOrControl))
            fail("a line with text trims to nothing", input);
    } else if (first < 0 || isBlankOrControl(trimmed.front()) || isBlankOrControl(trimmed.back()) ||
               !std::all_of(line.cbegin(), line.cbegin() + first, isBlankOrControl) ||
               !std::all_of(line.cbegin() + first + trimmed.size(), line.cend(),
                            isBlankOrControl)) {
        fail("trimming takes off more or less than blanks and control characters", input);
    }

    const PlaceFields shown = placeFieldsShown(line);
    if (shown.latitude.contains(u' ') || shown.longitude.contains(u' '))
        fail("a latitude or longitude holds a blank", input);
    if (blankRuns(trimmed) >= 2) {
        if (shown.city.isEmpty() || shown.city != trimPlaceText(shown.city))
            fail("a line of three parts has no trimmed city", input);
        if (!shown.latitude.isEmpty() && isBlankOrControl(shown.latitude.front()))
            fail("a latitude starts with a control character", input);
        // The parts put back together from the end: the longitude after a
        // blank, the latitude after a blank and the control characters skipped
        // in front of it, the city at the trimmed line's start.
        QString rest = trimmed;
        if (!rest.endsWith(u' ' + shown.longitude))
            fail("the longitude is not the text after the last blank", input);
        rest.chop(shown.longitude.size());
        while (rest.endsWith(u' '))
            rest.chop(1);
        if (!rest.endsWith(shown.latitude))
            fail("the latitude is not the text before the longitude's blanks", input);
        rest.chop(shown.latitude.size());
        while (!rest.isEmpty() && rest.back() != u' ' && isBlankOrControl(rest.back()))
            rest.chop(1);
        if (!rest.endsWith(u' ') || trimPlaceText(rest) != shown.city ||
            !rest.startsWith(shown.city))
            fail("the city is not the text before the latitude's blanks", input);
    } else if (shown.city.contains(u' ')) {
        fail("a city of a line with fewer than two runs of blanks holds a blank", input);
    } else if (shown.city.isEmpty() != !trimmed.contains(u' ')) {
        fail("a city where the line has no blank, or none where it has", input);
    } else if (shown.city.isEmpty()) {
        if (!shown.latitude.isEmpty() || shown.longitude != trimmed)
            fail("a line without a blank is not all longitude", input);
    } else {
        // The fields put back together, with the blanks and control
        // characters after the city's blank that the reader skips.
        if (!trimmed.startsWith(shown.city + u' '))
            fail("the city is not the line's text before its first blank", input);
        const QString rest = trimPlaceText(trimmed.mid(shown.city.size() + 1));
        const QString expected =
            shown.latitude.isEmpty() ? shown.longitude : shown.latitude + u' ' + shown.longitude;
        if (rest != expected || (shown.latitude.isEmpty() && rest.contains(u' ')))
            fail("the latitude and longitude are not the rest of the line", input);
    }
    if (placeCity(line) != shown.city)
        fail("the combo's city differs from the settings window's", input);
    const PlaceFields forCalculation = placeFieldsForCalculation(line);
    if (forCalculation != PlaceFields{shown.city, shown.latitude, trimPlaceText(shown.longitude)})
        fail("the calculation's fields differ from the shown ones beyond a trimmed longitude",
             input);
}

// The record dialog's line of three fields: a city that starts and ends with
// printing text (blanks inside it are fine), and a latitude and a longitude
// that hold no blank and start with printing text, come back as typed to both
// readers.
void checkRecordLine(const QString& city, const QString& latitude, const QString& longitude,
                     const QByteArray& input)
{
    const QString line = placeLine(city, latitude, longitude);
    checkPlaceLine(line, input);
    const bool plain = !city.isEmpty() && !latitude.isEmpty() && !longitude.isEmpty() &&
                       trimPlaceText(city) == city && !latitude.contains(u' ') &&
                       !longitude.contains(u' ') && !isBlankOrControl(latitude.front()) &&
                       trimPlaceText(longitude) == longitude;
    if (!plain)
        return;
    const PlaceFields typed{city, latitude, longitude};
    if (placeFieldsShown(line) != typed || placeFieldsForCalculation(line) != typed)
        fail("a record line does not split back into its fields", input);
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

    checkCodePage(bytes);
    for (const QString& line : lines)
        checkPlaceLine(line, bytes);
    // Typed lines with NUL between the record dialog's three fields.
    for (const QString& line : typed) {
        const QStringList fields = line.split(QChar(0));
        if (fields.size() >= 3)
            checkRecordLine(fields.at(0), fields.at(1), fields.mid(2).join(QChar(0)), bytes);
    }
    return 0;
}
