#pragma once
#include "sim/SnesCartridge.h"

namespace ostrel::sim {

// The ExHiROM board (mode 25/35), up to 8 MB: the ROM sees A0-A21 like HiROM, and
// its A22 is the inverse of A23, so banks 0xC0-0xFF (and 0x80-0xBF upper halves)
// show the first 4 MB and banks 0x40-0x7F (and 0x00-0x3F upper halves) the rest.
// The internal header at 0x00FFC0 is therefore ROM byte 0x40FFC0. Static RAM sits
// in banks 0x80-0xBF at 0x6000-0x7FFF, 8 kB a bank, where /ROMSEL is high.
class SnesExHiRomBoard final : public SnesCartridge {
 public:
  using SnesCartridge::SnesCartridge;
  const char* BoardName() const override { return "ExHiROM"; }
  bool IsHiRom() const override { return true; }
  SnesBoardMap Map() const override { return SnesBoardMap::ExHiRom; }
  size_t HeaderOffset() const override { return 0x40FFC0; }
  Select Decode(uint32_t address, bool romsel, bool rame) const override;
};

}  // namespace ostrel::sim
