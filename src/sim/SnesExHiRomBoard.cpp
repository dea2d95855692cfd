#include "sim/SnesExHiRomBoard.h"

namespace ostrel::sim {

SnesCartridge::Select SnesExHiRomBoard::Decode(uint32_t address, bool romsel, bool rame) const {
  if (!romsel) {
    const uint32_t a22 = (~address & 0x800000) >> 1;
    return {Chip::Rom, RomOffset((address & 0x3FFFFF) | a22)};
  }
  const uint32_t bank = (address >> 16) & 0xFF;
  const uint32_t low = address & 0xFFFF;
  if (HasRam() && rame && bank >= 0x80 && bank <= 0xBF && low >= 0x6000 && low < 0x8000) {
    return {Chip::Ram, RamOffset(((bank - 0x80) << 13) | (low - 0x6000))};
  }
  return {};
}

}  // namespace ostrel::sim
