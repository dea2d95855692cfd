// Mapper 37 (ZZ: Super Mario Bros. + Tetris + Nintendo World Cup): an MMC3
// multicart (sim/NesMmc3.h) with a three-bit outer bank register Q on the chip's
// work-RAM select. Q bit 2 drives PRG A17 and CHR A17; PRG A16 is high when Q
// bits 0-1 are both set, else it is the MMC3's A16 gated by Q bit 2; the MMC3
// gives PRG A13-A15 and CHR A10-A16. So Q 0-2 shows the first 64 kB of program
// ROM, 3 the second, 4-6 the last 128 kB and 7 its upper 64 kB; the character ROM
// is seen in 128 kB halves.
#include "sim/NesMmc3.h"

namespace ostrel::sim {

namespace {

class Mmc3Zz final : public Mmc3Multicart {
 public:
  explicit Mmc3Zz(const NesBoardSize& size) : Mmc3Multicart(size, 3) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t inner = chip_.PrgBank(cpu, 0x3F);
    const bool a16 = (outer_ & 3) == 3 || ((outer_ & 4) && (inner & 8));
    const uint32_t bank = (inner & 7) | (a16 ? 8u : 0u) | ((outer_ & 4) ? 16u : 0u);
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return ChrAt((chip_.ChrBank(ppu) & 0x7Fu) | ((outer_ & 4) ? 0x80u : 0u), ppu);
  }
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc3Zz(const NesBoardSize& size) {
  return std::make_unique<Mmc3Zz>(size);
}

}  // namespace ostrel::sim
