#pragma once
// The MBC2 bank controller with its built-in RAM of 512 four-bit cells. Below
// 0x4000 address bit 8 picks the register: clear, RAM enable (low nibble 0xA); set,
// the 4-bit ROM bank for 0x4000-0x7FFF (0 reads as 1). The cells repeat through
// 0xA000-0xBFFF, their upper nibble reads as 1s, and the disabled window reads 0xFF.
#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbMbc2 final : public GbCartridge {
 public:
  static constexpr size_t kCells = 512;
  GbMbc2(std::vector<uint8_t> rom, bool battery) : GbCartridge(std::move(rom), kCells, battery) {}
  std::string ChipName() const override { return "MBC2"; }
  std::string RamText() const override { return ", 512 x 4 bit RAM"; }
  bool LatchRegister(uint16_t address, uint8_t value) override;
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;
  std::vector<uint8_t> RamImage() const override;
  void LoadRamImage(const std::vector<uint8_t>& image) override;

 private:
  size_t HighBank() const override { return romBank_; }
  bool ramEnabled_ = false;
  uint8_t romBank_ = 1;
};

}  // namespace ostrel::sim
