#include "sim/SnesHiRomBoard.h"

namespace ostrel::sim {

SnesCartridge::Select SnesHiRomBoard::Decode(uint32_t address, bool romsel, bool rame) const {
  if (!romsel) return {Chip::Rom, RomOffset(address & 0x3FFFFF)};
  const uint32_t bank = (address >> 16) & 0x7F;
  const uint32_t low = address & 0xFFFF;
  if (HasRam() && rame && bank >= 0x20 && bank <= 0x3F && low >= 0x6000 && low < 0x8000) {
    return {Chip::Ram, RamOffset(((bank - 0x20) << 13) | (low - 0x6000))};
  }
  return {};
}

}  // namespace ostrel::sim
