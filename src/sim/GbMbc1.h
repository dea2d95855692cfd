#pragma once
// The MBC1 bank controller. Writes latch on the rising write strobe: 0x0000-0x1FFF
// enables the RAM when the low nibble is 0xA, 0x2000-0x3FFF is the 5-bit ROM bank
// (0 reads as 1), 0x4000-0x5FFF a 2-bit register (RAM bank, or ROM bank bits 5-6),
// 0x6000-0x7FFF the banking mode. In mode 0 the RAM window 0xA000-0xBFFF is locked
// to RAM bank 0 and 0x0000-0x3FFF shows ROM bank 0; mode 1 applies the 2-bit
// register to both. The disabled RAM window reads 0xFF.
//
// The multicart board wires the chip differently: bit 4 of the 5-bit register
// reaches no ROM pin and the 2-bit register drives ROM lines 18-19 instead of
// 19-20, so the board holds 64 banks (1 MB) in four games of 16 banks each.
#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbMbc1 final : public GbCartridge {
 public:
  GbMbc1(std::vector<uint8_t> rom, size_t ramSize, bool battery, bool multicart = false)
      : GbCartridge(std::move(rom), ramSize, battery), multicart_(multicart) {}
  std::string ChipName() const override { return multicart_ ? "MBC1 multicart" : "MBC1"; }
  bool LatchRegister(uint16_t address, uint8_t value) override;
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;

  bool RamEnabled() const { return ramEnabled_; }

 private:
  // Mode 1 applies the 2-bit register below 0x4000 too.
  size_t LowBank() const override { return mode_ == 1 ? Bank(bank2_, 0) : 0; }
  size_t HighBank() const override { return Bank(bank2_, bank1_); }
  // Index into the RAM for a window address, or -1 when the RAM does not answer.
  long RamIndex(uint16_t address) const;
  // The ROM bank the pins show for the two registers' values.
  size_t Bank(uint8_t high, uint8_t low) const;

  bool multicart_;
  bool ramEnabled_ = false;
  uint8_t bank1_ = 1;  // 5 bits, never 0
  uint8_t bank2_ = 0;  // 2 bits
  int mode_ = 0;
};

}  // namespace ostrel::sim
