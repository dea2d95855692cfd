#pragma once
// The real-time clock of MBC3 cartridges: reading its latched registers, setting
// it, and the footer that emulators write behind the battery RAM in a save file:
// five current and five latched registers (seconds, minutes, hours, day counter low
// byte, control byte), each a 32-bit little-endian word, then the UNIX time of the
// save as a 64-bit little-endian word (48 bytes; the older 44-byte form has a
// 32-bit time).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

inline constexpr size_t kGbClockFooterSize = 48;
inline constexpr size_t kGbOldClockFooterSize = 44;
inline constexpr uint8_t kGbClockHalt = 0x40;
inline constexpr uint8_t kGbClockCarry = 0x80;
inline constexpr uint8_t kGbFirstClockRegister = 0x08;

// Seconds, minutes, hours, day low, control (day bit 8, halt, day carry).
using GbClockRegisters = std::array<uint8_t, 5>;

struct GbClockFooter {
  GbClockRegisters current{};
  GbClockRegisters latched{};
  int64_t savedAt = 0;  // UNIX time
};

// The time now in seconds (UNIX time); tests pin it.
int64_t GbUnixTime();
void SetGbUnixTimeSourceForTesting(std::function<int64_t()> source);

// The footer's bytes (48) and back; nullopt for a size other than 48 or 44.
std::vector<uint8_t> GbEncodeClockFooter(const GbClockFooter& footer);
std::optional<GbClockFooter> GbDecodeClockFooter(const std::vector<uint8_t>& bytes);

// Registers masked to the bits the chip keeps.
GbClockRegisters GbMaskClock(const GbClockRegisters& regs);
// Adds `seconds` to a running clock as emulators do when a save is loaded: carries
// through minutes, hours and the 9-bit day counter, whose overflow sets the carry
// bit. A halted clock (or a negative time) stays as it is.
GbClockRegisters GbAdvanceClock(const GbClockRegisters& regs, int64_t seconds);
// "day 3, 04:05:06", with ", halted" and ", day counter overflowed" as they apply.
std::string GbClockText(const GbClockRegisters& regs);

// Bus work, with the RAM (and so the clock) enabled: latches the running clock
// (0x00 then 0x01 to 0x6000) and reads the five latched registers; RAM bank 0 is
// selected again afterwards.
GbClockRegisters GbReadClock();
// Sets the clock: the halt bit first, then the five registers, then the control
// byte with its own halt state; RAM bank 0 is selected again afterwards.
void GbWriteClock(const GbClockRegisters& regs);

}  // namespace ostrel
