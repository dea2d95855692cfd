// TQROM (mapper 119): an MMC3 (sim/NesMmc3.h) with 64 kB of character ROM and an
// 8 kB character RAM beside it. Bit 6 of the 1 kB bank in use (the chip's CHR A16)
// selects the RAM instead of the ROM; the ROM takes CHR A10-A15, the RAM A10-A12.
// The RAM is written whenever the picture bus writes while it is selected; the
// ROM ignores writes. Program lines as TxROM's (up to 128 kB), no work RAM.
#include "sim/NesMmc3.h"

namespace ostrel::sim {

namespace {

class Tqrom final : public Mmc3Board {
 public:
  using Mmc3Board::Mmc3Board;
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t bank = chip_.ChrBank(ppu);
    if (size_.chrRam) return ChrAt(bank & 7u, ppu);  // a file without the ROM: the RAM alone
    if (bank & 0x40) return size_.chrBytes + NesBankOffset(bank & 7u, 0x400, ppu & 0x3FFu, 0x2000);
    return ChrAt(bank & 0x3Fu, ppu);
  }
  uint32_t ChrRamBesideRom() const override { return 0x2000; }
  int32_t PrgRamOffset(uint16_t, bool) const override { return -1; }
};

}  // namespace

std::unique_ptr<NesMapper> MakeTqrom(const NesBoardSize& size) {
  return std::make_unique<Tqrom>(size);
}

}  // namespace ostrel::sim
