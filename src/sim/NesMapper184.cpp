// Sunsoft-1 (mapper 184, Atlantis no Nazo, Wing of Madoola): a latch below the
// program ROM at 0x6000-0x7FFF, taken on the falling CPU clock (no bus conflict):
// [.HHH .LLL], L the 4 kB character bank at PPU 0x0000, H the one at 0x1000. The
// board drives CHR A14 high for the upper window, so H reaches only banks 4-7. The
// 32 kB of program ROM are unbanked.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Sunsoft1 final : public NesLatchBoard {
 public:
  explicit Sunsoft1(const NesBoardSize& size) : NesLatchBoard(size, LowDecode{0x6000, 0x6000}) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(0, 0, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t bank = (ppu & 0x1000) ? ((reg_ >> 4) & 7u) | 4u : reg_ & 7u;
    return NesBankOffset(bank, 0x1000, ppu & 0x0FFFu, size_.chrBytes);
  }
};

}  // namespace

std::unique_ptr<NesMapper> MakeSunsoft1(const NesBoardSize& size) {
  return std::make_unique<Sunsoft1>(size);
}

}  // namespace ostrel::sim
