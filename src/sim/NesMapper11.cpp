// Color Dreams (mapper 11): one latch at 0x8000-0xFFFF holds the 32 kB program
// bank (bits 0-1) and the 8 kB character ROM bank (bits 4-7), so up to 128 kB of
// each. The ROM drives the bus during the write (a bus conflict); the latch loads
// when the select ends the write.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class ColorDreams final : public NesLatchBoard {
 public:
  explicit ColorDreams(const NesBoardSize& size) : NesLatchBoard(size, true) {}
  uint32_t PrgOffset(uint16_t cpu) const override { return Prg32k(reg_ & 0x03u, cpu); }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(reg_ >> 4, ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeColorDreams(const NesBoardSize& size) {
  return std::make_unique<ColorDreams>(size);
}

}  // namespace ostrel::sim
