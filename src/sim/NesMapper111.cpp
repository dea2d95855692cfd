// GTROM (mapper 111, Membler Industries' Cheapocabra): one register below the
// program ROM at 0x5000-0x5FFF and 0x7000-0x7FFF (A14 and A12 high), taken on the
// falling CPU clock (no bus conflict): [GRNC PPPP], PPPP the 32 kB program bank of
// the 512 kB flash, C the 8 kB bank of 16 kB character RAM, N the nametable page
// of its own 16 kB of nametable RAM, R and G the red and green LEDs. The flash is
// held here as a plain ROM: its command writes are not modelled. The register
// comes up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Gtrom final : public NesLatchBoard {
 public:
  explicit Gtrom(const NesBoardSize& size) : NesLatchBoard(size, LowDecode{0x5000, 0x5000}) {}
  uint32_t PrgOffset(uint16_t cpu) const override { return Prg32k(reg_ & 0x0Fu, cpu); }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(uint32_t(reg_ >> 4) & 1u, ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeGtrom(const NesBoardSize& size) {
  return std::make_unique<Gtrom>(size);
}

}  // namespace ostrel::sim
