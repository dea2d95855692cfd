// Mapper 47 (QJ: Super Spike V'Ball + Nintendo World Cup): an MMC3 multicart
// (sim/NesMmc3.h) with a one-bit outer bank register on the chip's work-RAM
// select. Its bit 0 is PRG A17 and CHR A17, so each game sees a 128 kB block of
// program ROM (the MMC3's A13-A16) and of character ROM (its A10-A16); the
// MMC3's own A17 lines go nowhere.
#include "sim/NesMmc3.h"

namespace ostrel::sim {

namespace {

class Mmc3Qj final : public Mmc3Multicart {
 public:
  explicit Mmc3Qj(const NesBoardSize& size) : Mmc3Multicart(size, 1) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = (chip_.PrgBank(cpu, 0x3F) & 0x0Fu) | uint32_t(outer_ << 4);
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override { return ChrAt((chip_.ChrBank(ppu) & 0x7Fu) | uint32_t(outer_ << 7), ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc3Qj(const NesBoardSize& size) {
  return std::make_unique<Mmc3Qj>(size);
}

}  // namespace ostrel::sim
