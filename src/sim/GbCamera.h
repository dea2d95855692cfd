#pragma once
// The Pocket Camera board: its own bank controller with 1 MB of ROM, 128 kB of
// battery RAM (the photos) and the image sensor's registers. 0x0000-0x1FFF enables
// RAM writes when the low nibble is 0xA (the RAM reads without it), 0x2000-0x3FFF is
// the 6-bit ROM bank for 0x4000-0x7FFF (bank 0 included), and 0x4000-0x5FFF selects
// the window: RAM banks 0x00-0x0F, or with bit 4 set the sensor's registers, which
// repeat every 128 bytes; register 0 reads back its capture bit (0: idle), the others
// read 0x00 and are write-only.
#include <array>

#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbCamera final : public GbCartridge {
 public:
  GbCamera(std::vector<uint8_t> rom, size_t ramSize) : GbCartridge(std::move(rom), ramSize, true) {}
  std::string ChipName() const override { return "Pocket Camera"; }
  bool LatchRegister(uint16_t address, uint8_t value) override;
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;

  const std::array<uint8_t, 0x36>& SensorRegisters() const { return sensor_; }

 private:
  size_t HighBank() const override { return romBank_; }
  bool writeEnabled_ = false;
  uint8_t romBank_ = 1;
  uint8_t select_ = 0;
  std::array<uint8_t, 0x36> sensor_{};
};

}  // namespace ostrel::sim
