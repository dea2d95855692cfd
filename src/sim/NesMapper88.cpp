// Namco 3433 (mapper 88): the Namco 108 chip (sim/NesNamco108.h) with CHR A16
// taken from PPU A12 instead of the chip: R0/R1 (2 kB at 0x0000/0x0800) reach
// the lower 64 kB of character ROM, R2-R5 (1 kB at 0x1000-0x1C00) the upper 64 kB,
// 128 kB in all; the chip's CHR A16 output goes nowhere. The program side is the
// chip's (R6/R7, up to 128 kB). Mirroring is hard-wired.
#include "sim/NesNamco108.h"

namespace ostrel::sim {

namespace {

class Namco3433 final : public Namco108Board {
 public:
  using Namco108Board::Namco108Board;
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a16 = (ppu & 0x1000u) ? 0x40u : 0u;
    return ChrAt((chip_.ChrBank(ppu) & 0x3Fu) | a16, ppu);
  }
};

}  // namespace

std::unique_ptr<NesMapper> MakeNamco3433(const NesBoardSize& size) {
  return std::make_unique<Namco3433>(size);
}

}  // namespace ostrel::sim
