#pragma once

#include "port/portbackend.h"

#include <array>
#include <cstdint>

// The tracker's lines in the port registers: the one place that knows which bit is which.
namespace lines {

// Data port 888.
inline constexpr int kForwardDriveBit = 0;  // d0: '1' turns the panel so its angle grows
inline constexpr int kBackwardDriveBit = 1; // d1: '1' turns it back toward home
inline constexpr int kHeldHighBit = 7;      // d7: always written as '1'

// Status port 889; these three reach the register uninverted.
inline constexpr int kReedBit = 3;        // s3: changes level every half step of travel
inline constexpr int kBackwardEndBit = 4; // s4: closed at the home end
inline constexpr int kForwardEndBit = 5;  // s5: closed at the forward end

constexpr std::uint8_t mask(int bit)
{
    return static_cast<std::uint8_t>(1u << bit);
}

inline constexpr std::uint8_t kDriveMask = mask(kForwardDriveBit) | mask(kBackwardDriveBit);

// A byte as eight line characters, most significant bit first: element 0 is
// bit 7, element 7 is bit 0.
std::array<char, 8> lineText(std::uint8_t byte);

} // namespace lines

// The eleven line characters of one portoku, in its order.
struct LineSnapshot
{
    char d0 = '0', d1 = '0', d2 = '0', d3 = '0', d4 = '0', d5 = '0', d6 = '0', d7 = '0';
    char s5 = '0', s4 = '0', s3 = '0';
};

// Reads the data port, then the status port, once each, and hands back the
// data lines d0..d7 and the status lines s5, s4, s3 as '0'/'1'. The other
// status bits are never returned.
void portoku(PortBackend& port, char& d0, char& d1, char& d2, char& d3, char& d4, char& d5,
             char& d6, char& d7, char& s5, char& s4, char& s3);

// Stores '1' into the caller's b7, then writes the byte whose bit N is bN to
// the data port, once. A character other than '0' or '1' throws
// zenitra::invalidInteger with that character and writes nothing (b7 is
// already '1' by then).
void portyaz(PortBackend& port, char& b0, char& b1, char& b2, char& b3, char& b4, char& b5,
             char& b6, char& b7);

void portoku(PortBackend& port, LineSnapshot& lines);
void portyaz(PortBackend& port, LineSnapshot& lines);

// Switches both drive lines off the way every writer does: a fresh read, d0
// and d1 to '0', the rest written back as read. The program does this on every
// way out, so the motor never runs on after it has gone; the heartbeat line,
// where one is used, goes off with them (every line of the port's stopMask()).
void driveLinesOff(PortBackend& port);

// The character of data line `bit` (0 to 7) in a snapshot.
char& dataLine(LineSnapshot& lines, int bit);

// Writes the two drive lines as given and the other lines as `lines` holds them.
void writeDriveLines(PortBackend& port, LineSnapshot& lines, char d0, char d1);
// Both drive lines off from this snapshot: d0 and d1 to '0', the other lines
// written back as `lines` holds them.
void writeDriveLinesOff(PortBackend& port, LineSnapshot& lines);
