#pragma once
// The HuC1 bank controller (with its infrared port). It has no RAM enable:
// 0x0000-0x1FFF switches the window 0xA000-0xBFFF between the RAM (any value but
// 0x0E) and the infrared register (0x0E), 0x2000-0x3FFF is the 6-bit ROM bank for
// 0x4000-0x7FFF (0 reads as 1), 0x4000-0x5FFF the 2-bit RAM bank, and 0x6000-0x7FFF
// decodes nothing. In infrared mode the window reads 0xC0 (no light seen) and a
// write sets the LED.
#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbHuc1 final : public GbCartridge {
 public:
  GbHuc1(std::vector<uint8_t> rom, size_t ramSize, bool battery) : GbCartridge(std::move(rom), ramSize, battery) {}
  std::string ChipName() const override { return "HuC1"; }
  bool LatchRegister(uint16_t address, uint8_t value) override;
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;

 private:
  size_t HighBank() const override { return romBank_; }
  bool infrared_ = false;
  bool led_ = false;  // the infrared LED
  uint8_t romBank_ = 1;
  uint8_t ramBank_ = 0;
};

}  // namespace ostrel::sim
