// American Video Entertainment NINA-03/NINA-06 (mapper 79) and the HES multicart
// built on it (mapper 113): a 74LS175/74LS174 latch below the program ROM, at
// every address of 0x4100-0x5FFF whose A8 is set (A15-A13 = 010, A8 = 1; mask
// 0xE100 = 0x4100), taken on the falling CPU clock of the write. The ROM is not
// on the bus then, so there is no bus conflict.
//   mapper 79: [.... PCCC] the 32 kB program bank (bit 3) and the 8 kB
//     character bank (bits 0-2).
//   mapper 113: [MCPP PCCC] the 32 kB program bank in bits 3-5, the 8 kB
//     character bank in bits 0-2 with its fourth bit in bit 6, bit 7 the
//     nametables (1 vertical).
// The latch comes up clear: bank 0 at power-on.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Nina0306 final : public NesLatchBoard {
 public:
  // The cartridge sees A0-A14 with the select high (A15 low): A8 set in 0x4100-0x5FFF.
  explicit Nina0306(const NesBoardSize& size)
      : NesLatchBoard(size, LowDecode{0x6100, 0x4100}), multicart_(size.mapper == 113) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = (reg_ >> 3) & (multicart_ ? 7u : 1u);
    return Prg32k(bank, cpu);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t bank = reg_ & 7u;
    if (multicart_) bank |= (reg_ >> 3) & 8u;
    return Chr8k(bank, ppu);
  }

 private:
  bool multicart_;
};

}  // namespace

std::unique_ptr<NesMapper> MakeNina0306(const NesBoardSize& size) {
  return std::make_unique<Nina0306>(size);
}

}  // namespace ostrel::sim
