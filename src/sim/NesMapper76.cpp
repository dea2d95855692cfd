// Namco 3446 (mapper 76): the Namco 108 chip (sim/NesNamco108.h) with its
// character lines rewired for four 2 kB banks: the chip sees PPU A11-A12 as its
// A10-A11 with its A12 held high, so R2-R5 serve 0x0000, 0x0800, 0x1000 and
// 0x1800; its CHR outputs are shifted up one line (six bits of 2 kB: up to
// 128 kB) and PPU A10 is CHR A10. R0/R1 reach nothing.
// The program side is the chip's (R6/R7, up to 128 kB). Mirroring is hard-wired.
#include "sim/NesNamco108.h"

namespace ostrel::sim {

namespace {

class Namco3446 final : public Namco108Board {
 public:
  using Namco108Board::Namco108Board;
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t quarter = (ppu & 0x1FFFu) >> 11;  // 2 kB slot 0..3
    const uint32_t bank = chip_.Reg(2 + int(quarter));
    return NesBankOffset(bank, 0x800, ppu & 0x7FFu, size_.chrBytes);
  }
};

}  // namespace

std::unique_ptr<NesMapper> MakeNamco3446(const NesBoardSize& size) {
  return std::make_unique<Namco3446>(size);
}

}  // namespace ostrel::sim
