#pragma once
#include "sim/SnesCartridge.h"

namespace ostrel::sim {

// The HiROM board (mode 21/31): the ROM sees A0-A21 directly, 64 kB a bank, and
// answers while /ROMSEL is low. Static RAM sits in banks 0x20-0x3F (and their
// mirrors 0xA0-0xBF) at 0x6000-0x7FFF, 8 kB a bank, where /ROMSEL is high.
class SnesHiRomBoard final : public SnesCartridge {
 public:
  using SnesCartridge::SnesCartridge;
  const char* BoardName() const override { return "HiROM"; }
  bool IsHiRom() const override { return true; }
  size_t HeaderOffset() const override { return 0xFFC0; }
  Select Decode(uint32_t address, bool romsel, bool rame) const override;
};

}  // namespace ostrel::sim
