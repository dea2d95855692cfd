// Bandai 74161/7432 boards, one 8-bit latch at 0x8000-0xFFFF loaded when the select
// ends the write, the ROM driving the bus meanwhile (a bus conflict: the latch
// takes the written value ANDed with the ROM byte):
//   mapper 70: [PPPP CCCC] the 16 kB program bank at 0x8000 (the 7432 pins the
//     last bank at 0xC000) and the 8 kB character bank; mirroring is soldered.
//   mapper 152: [MPPP CCCC] the same with three program bits and bit 7 choosing
//     the one-screen nametable page (Arkanoid II, Pocket Zaurus).
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Bandai74161 final : public NesLatchBoard {
 public:
  explicit Bandai74161(const NesBoardSize& size)
      : NesLatchBoard(size, true), oneScreen_(size.mapper == 152) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankThenLast16k(cpu, uint32_t(reg_ >> 4) & (oneScreen_ ? 7u : 15u), size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(reg_ & 0x0Fu, ppu); }

 private:
  bool oneScreen_;  // bit 7 is the nametable page, not a bank bit
};

}  // namespace

std::unique_ptr<NesMapper> MakeBandai74161(const NesBoardSize& size) {
  return std::make_unique<Bandai74161>(size);
}

}  // namespace ostrel::sim
