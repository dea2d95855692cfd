#pragma once
// A cartridge without a bank controller: the 32 kB ROM sits straight at 0x0000 to
// 0x7FFF, writes go nowhere, and nothing answers above 0x7FFF. A bigger image shows
// its first 32 kB only, since no register can reach the rest.
#include "sim/GbCartridge.h"

namespace ostrel::sim {

class GbRomOnly final : public GbCartridge {
 public:
  explicit GbRomOnly(std::vector<uint8_t> rom) : GbCartridge(std::move(rom), 0, false) {}
  std::string ChipName() const override { return "ROM only"; }
};

}  // namespace ostrel::sim
