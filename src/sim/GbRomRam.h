#pragma once
// A cartridge without a bank controller but with a static RAM: the 32 kB ROM at
// 0x0000-0x7FFF and up to 8 kB of RAM at 0xA000-0xBFFF, selected by the address
// decoder alone (no enable register: the RAM answers whenever its select is low).
// A RAM smaller than the window repeats through it. Writes below 0x8000 go nowhere.
#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbRomRam final : public GbCartridge {
 public:
  GbRomRam(std::vector<uint8_t> rom, size_t ramSize, bool battery) : GbCartridge(std::move(rom), ramSize, battery) {}
  std::string ChipName() const override { return "ROM+RAM"; }
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;
};

}  // namespace ostrel::sim
