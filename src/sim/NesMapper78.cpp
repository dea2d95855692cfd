// Mapper 78: a CNROM and a UNROM on one board. Two 74HC161 make an 8-bit latch at
// 0x8000-0xFFFF, loaded when the select ends the write, with the ROM driving the
// bus meanwhile (a bus conflict): [CCCC MPPP], bits 0-2 the 16 kB program bank at
// 0x8000 (a 74HC32 pins the last bank at 0xC000), bits 4-7 the 8 kB character
// bank, bit 3 the nametables, wired two ways:
//   submapper 1 (Uchuusen - Cosmo Carrier, JF-16): straight to CIRAM A10, a
//     one-screen page as on AxROM;
//   submapper 3 (Holy Diver, Irem): through a 74HC00 that picks PPU A10 or A11,
//     0 horizontal, 1 vertical.
// A file without a submapper gets the Cosmo Carrier wiring.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class IremJaleco78 final : public NesLatchBoard {
 public:
  explicit IremJaleco78(const NesBoardSize& size)
      : NesLatchBoard(size, true), holyDiver_(NesBoardSubmapper(78, size) == 3) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankThenLast16k(cpu, reg_ & 0x07u, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override { return Chr8k(uint32_t(reg_ >> 4), ppu); }
  // The nametable CIRAM A10 follows for PPU address `ppu` (0x2000-0x2FFF).
  unsigned CiramA10(uint16_t ppu) const {
    if (!holyDiver_) return (reg_ >> 3) & 1u;
    return (reg_ & 0x08) ? (ppu >> 10) & 1u : (ppu >> 11) & 1u;
  }

 private:
  bool holyDiver_;
};

}  // namespace

std::unique_ptr<NesMapper> MakeIremJaleco78(const NesBoardSize& size) {
  return std::make_unique<IremJaleco78>(size);
}

}  // namespace ostrel::sim
