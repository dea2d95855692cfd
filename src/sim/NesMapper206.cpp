// Namco 118 / DxROM (mapper 206): the Namco 108 chip (sim/NesNamco108.h) with its
// lines straight to the ROMs: up to 128 kB of program ROM and 64 kB of character
// ROM, hard-wired mirroring.
#include "sim/NesNamco108.h"

namespace ostrel::sim {

namespace {

class Namco118 final : public Namco108Board {
 public:
  using Namco108Board::Namco108Board;
  uint32_t ChrOffset(uint16_t ppu) const override { return ChrAt(chip_.ChrBank(ppu), ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeNamco118(const NesBoardSize& size) {
  return std::make_unique<Namco118>(size);
}

}  // namespace ostrel::sim
