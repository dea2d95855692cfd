// Jaleco JF-11 / JF-14 (mapper 140, Bio Senshi Dan, Mississippi Satsujin Jiken): a
// 74LS174 latch below the program ROM at 0x6000-0x7FFF, taken on the falling CPU
// clock (no bus conflict): [..PP CCCC], bits 4-5 the 32 kB program bank, bits 0-3
// the 8 kB character bank. The latch comes up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class JalecoJf11 final : public NesLatchBoard {
 public:
  explicit JalecoJf11(const NesBoardSize& size) : NesLatchBoard(size, LowDecode{0x6000, 0x6000}) {}
  uint32_t PrgOffset(uint16_t cpu) const override { return Prg32k(uint32_t(reg_ >> 4) & 3u, cpu); }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(reg_ & 0x0Fu, ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeJalecoJf11(const NesBoardSize& size) {
  return std::make_unique<JalecoJf11>(size);
}

}  // namespace ostrel::sim
