#include "sim/SnesLoRomBoard.h"

namespace ostrel::sim {

SnesCartridge::Select SnesLoRomBoard::Decode(uint32_t address, bool romsel, bool rame) const {
  if (romsel) return {};  // /ROMSEL high: the board is not addressed
  const uint32_t bank = (address >> 16) & 0xFF;
  const uint32_t low = address & 0xFFFF;
  if (HasRam() && (bank & 0x70) == 0x70 && low < 0x8000) {
    // The RAM's chip enable is gated by the adapter's RAM enable line.
    if (!rame) return {};
    return {Chip::Ram, RamOffset((((bank & 0x7F) - 0x70) << 15) | low)};
  }
  return {Chip::Rom, RomOffset(((bank & 0x7F) << 15) | (low & 0x7FFF))};
}

}  // namespace ostrel::sim
