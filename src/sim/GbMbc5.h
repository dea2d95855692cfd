#pragma once
// The MBC5 bank controller. Writes latch on the rising write strobe: 0x0000-0x1FFF
// enables the RAM for the value 0x0A exactly, 0x2000-0x2FFF takes the low 8 bits of
// the ROM bank and 0x3000-0x3FFF its ninth bit (bank 0 is bank 0 here, so
// 0x4000-0x7FFF can show any of 512 banks), 0x4000-0x5FFF the 4-bit RAM bank. On a
// rumble board, bit 3 of that register drives the motor instead of a RAM line, so
// the RAM bank has three bits. 0x0000-0x3FFF always shows bank 0; the disabled RAM
// window reads 0xFF.
#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbMbc5 final : public GbCartridge {
 public:
  GbMbc5(std::vector<uint8_t> rom, size_t ramSize, bool battery, bool rumble)
      : GbCartridge(std::move(rom), ramSize, battery), rumble_(rumble) {}
  std::string ChipName() const override { return rumble_ ? "MBC5 with rumble" : "MBC5"; }
  bool LatchRegister(uint16_t address, uint8_t value) override;
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;

  bool MotorOn() const { return motor_; }

 private:
  size_t HighBank() const override { return romBank_; }
  long RamIndex(uint16_t address) const;

  bool rumble_;
  bool ramEnabled_ = false;
  bool motor_ = false;
  uint16_t romBank_ = 1;  // 9 bits
  uint8_t ramBank_ = 0;
};

}  // namespace ostrel::sim
