/*
 * Translates between port bytes and '0'/'1' line characters. portoku fills a snapshot from the two
 * registers, callers change characters in it, and portyaz packs the eight data characters into one
 * byte. A write replaces the whole data register, so the drive functions work on a snapshot to
 * carry the other lines through.
 */
#include "port/lines.h"

#include "toolkit/errors.h"

#include <QString>

namespace lines {

std::array<char, 8> lineText(std::uint8_t byte)
{
    std::array<char, 8> text{};
    unsigned remaining = byte;
    unsigned weight = 128;
    // Before each step remaining is below twice weight, so the quotient is 0 or 1 and one
    // subtraction is enough. For 5, weights 4 and 1 give '1' and the text is 00000101.
    for (char& c : text) {
        if (remaining / weight != 0) {
            c = '1';
            remaining -= weight;
        } else {
            c = '0';
        }
        weight /= 2;
    }
    return text;
}

} // namespace lines

namespace {

// Only '0' and '1' are line levels. Any other digit would carry into a
// neighbouring line (a '2' on d0 would switch the backward drive on), so it is
// refused like a non-digit.
unsigned lineValue(char c)
{
    if (c == '0')
        return 0;
    if (c == '1')
        return 1;
    throw zenitra::invalidInteger(QString(QLatin1Char(c)));
}

} // namespace

void portoku(PortBackend& port, char& d0, char& d1, char& d2, char& d3, char& d4, char& d5,
             char& d6, char& d7, char& s5, char& s4, char& s3)
{
    // The backend hands back bytes, so both values are already the low 8 bits.
    const std::uint8_t data = port.readByte(kDataPort);
    const std::uint8_t status = port.readByte(kStatusPort);
    const std::array<char, 8> dataText = lines::lineText(data);
    const std::array<char, 8> statusText = lines::lineText(status);

    // Text element 7 - N holds bit N.
    d0 = dataText[7];
    d1 = dataText[6];
    d2 = dataText[5];
    d3 = dataText[4];
    d4 = dataText[3];
    d5 = dataText[2];
    d6 = dataText[1];
    d7 = dataText[0];
    s5 = statusText[7 - lines::kForwardEndBit];
    s4 = statusText[7 - lines::kBackwardEndBit];
    s3 = statusText[7 - lines::kReedBit];
}

void portyaz(PortBackend& port, char& b0, char& b1, char& b2, char& b3, char& b4, char& b5,
             char& b6, char& b7)
{
    b7 = '1';
    const std::array<char, 8> chars{b0, b1, b2, b3, b4, b5, b6, b7};
    unsigned value = 0;
    // Bit N adds 2^N, so b0 and b7 alone at '1' give 1 + 128 = 129. The sum stays within 0 to 255,
    // so the cast below loses nothing.
    for (int bit = 0; bit < 8; ++bit)
        value += lineValue(chars[bit]) << bit;
    port.writeByte(kDataPort, static_cast<std::uint8_t>(value));
}

void portoku(PortBackend& port, LineSnapshot& l)
{
    portoku(port, l.d0, l.d1, l.d2, l.d3, l.d4, l.d5, l.d6, l.d7, l.s5, l.s4, l.s3);
}

void portyaz(PortBackend& port, LineSnapshot& l)
{
    portyaz(port, l.d0, l.d1, l.d2, l.d3, l.d4, l.d5, l.d6, l.d7);
}

char& dataLine(LineSnapshot& lines, int bit)
{
    static constexpr std::array<char LineSnapshot::*, 8> kLines{
        &LineSnapshot::d0, &LineSnapshot::d1, &LineSnapshot::d2, &LineSnapshot::d3,
        &LineSnapshot::d4, &LineSnapshot::d5, &LineSnapshot::d6, &LineSnapshot::d7};
    // A negative bit becomes a huge index in the cast, so at() throws std::out_of_range for it as
    // it does for 8 and above.
    return lines.*kLines.at(static_cast<std::size_t>(bit));
}

void driveLinesOff(PortBackend& port)
{
    LineSnapshot snapshot;
    portoku(port, snapshot);
    const std::uint8_t stop = port.stopMask();
    for (int bit = 0; bit < 8; ++bit) {
        if ((stop & lines::mask(bit)) != 0)
            dataLine(snapshot, bit) = '0';
    }
    portyaz(port, snapshot);
}

void writeDriveLines(PortBackend& port, LineSnapshot& lines, char d0, char d1)
{
    // The snapshot takes the new levels before the write, so it keeps them even if portyaz throws.
    lines.d0 = d0;
    lines.d1 = d1;
    portyaz(port, lines);
}

void writeDriveLinesOff(PortBackend& port, LineSnapshot& lines)
{
    writeDriveLines(port, lines, '0', '0');
}
