// Jaleco JF-13 (mapper 86, Moero!! Pro Yakyuu): a 74LS174 latch below the program
// ROM at 0x6000-0x6FFF (A14-A12 = 110), taken on the falling CPU clock of the
// write (no bus conflict): [.CPP ..CC], bits 4-5 the 32 kB program bank, bits 0-1
// the 8 kB character bank with its third bit in bit 6. 0x7000-0x7FFF drives the
// µPD7755 speech chip, not modelled. The latch comes up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class JalecoJf13 final : public NesLatchBoard {
 public:
  explicit JalecoJf13(const NesBoardSize& size) : NesLatchBoard(size, LowDecode{0x7000, 0x6000}) {}
  uint32_t PrgOffset(uint16_t cpu) const override { return Prg32k((reg_ >> 4) & 3u, cpu); }
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t bank = (reg_ & 3u) | ((reg_ >> 4) & 4u);
    return Chr8k(bank, ppu);
  }
};

}  // namespace

std::unique_ptr<NesMapper> MakeJalecoJf13(const NesBoardSize& size) {
  return std::make_unique<JalecoJf13>(size);
}

}  // namespace ostrel::sim
