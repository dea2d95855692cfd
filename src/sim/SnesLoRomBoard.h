#pragma once
#include "sim/SnesCartridge.h"

namespace ostrel::sim {

// The LoROM board (mode 20/30): the ROM sees A0-A14 and A16-A22, so each bank
// shows 32 kB of ROM and A15 is not connected. With static RAM fitted, the decoder
// gives banks 0x70-0x7F and 0xF0-0xFF at 0x0000-0x7FFF (A15 low, 32 kB a bank) to
// the RAM instead; both answer only while /ROMSEL is low.
class SnesLoRomBoard final : public SnesCartridge {
 public:
  using SnesCartridge::SnesCartridge;
  const char* BoardName() const override { return "LoROM"; }
  bool IsHiRom() const override { return false; }
  size_t HeaderOffset() const override { return 0x7FC0; }
  Select Decode(uint32_t address, bool romsel, bool rame) const override;
};

}  // namespace ostrel::sim
