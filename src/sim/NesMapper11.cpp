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
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(reg_ & 0x03u, 0x8000, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(reg_ >> 4, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
};

}  // namespace

std::unique_ptr<NesMapper> MakeColorDreams(const NesBoardSize& size) {
  return std::make_unique<ColorDreams>(size);
}

}  // namespace ostrel::sim
