// GxROM (mapper 66, GNROM and MHROM boards): one latch at 0x8000-0xFFFF holds the
// 32 kB program bank (bits 4-5, up to 128 kB) and the 8 kB character ROM bank
// (bits 0-1, up to 32 kB). The ROM drives the bus during the write (a bus
// conflict); the latch loads when the select ends the write.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Gxrom final : public NesLatchBoard {
 public:
  explicit Gxrom(const NesBoardSize& size) : NesLatchBoard(size, true) {}
  uint32_t PrgOffset(uint16_t cpu) const override { return Prg32k((reg_ >> 4) & 0x03u, cpu); }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(reg_ & 0x03u, ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeGxrom(const NesBoardSize& size) {
  return std::make_unique<Gxrom>(size);
}

}  // namespace ostrel::sim
