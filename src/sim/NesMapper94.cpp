// HVC-UN1ROM (mapper 94, Senjou no Ookami): UNROM with the latch's inputs moved up
// two bits. A 74HC161 at 0x8000-0xFFFF, loaded when the select ends the write
// (the ROM drives the bus meanwhile: a bus conflict), takes D2-D4 as the 16 kB
// program bank at 0x8000; the 74HC32 pins the last bank at 0xC000. 8 kB of
// character RAM, unbanked.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Un1rom final : public NesLatchBoard {
 public:
  explicit Un1rom(const NesBoardSize& size) : NesLatchBoard(size, true) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = (cpu & 0x4000) ? size_.prgBytes / 0x4000 - 1 : (reg_ >> 2) & 7u;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(0, ppu); }
};

}  // namespace

std::unique_ptr<NesMapper> MakeUn1rom(const NesBoardSize& size) {
  return std::make_unique<Un1rom>(size);
}

}  // namespace ostrel::sim
