// Mapper 180 (Crazy Climber's UNROM): a 74HC161 at 0x8000-0xFFFF, loaded when the
// select ends the write (the ROM drives the bus meanwhile: a bus conflict), takes
// D0-D2 as the 16 kB program bank; a 74HC08 in place of UNROM's 74HC32 fixes the
// FIRST bank at 0x8000 and switches 0xC000-0xFFFF. The latch comes up clear, so
// bank 0 shows at both halves at power-on. 8 kB of character RAM, unbanked.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class UnromFixedLow final : public NesLatchBoard {
 public:
  explicit UnromFixedLow(const NesBoardSize& size) : NesLatchBoard(size, true) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    // A14 AND'd with each latch output: bank 0 wherever A14 is low.
    const uint32_t bank = (cpu & 0x4000) ? reg_ & 7u : 0;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(0, ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeUnromFixedLow(const NesBoardSize& size) {
  return std::make_unique<UnromFixedLow>(size);
}

}  // namespace ostrel::sim
