// Tengen RAMBO-1 (mapper 64): Tengen's MMC3 with more registers. Four register
// pairs at 0x8000-0xFFFF, decoded by A13-A14 and A0: 0x8000 (even) selects the
// bank register (bits 0-3) and the layouts (bit 5 K: the first 4 kB in 1 kB banks,
// bit 6 P: the program layout, bit 7 C: the character halves swapped); 0x8001
// (odd) writes it; 0xA000 the mirroring (no line on the card); 0xC000-0xE001 the
// interrupt counter (not modelled). The registers:
//   R0/R1  2 kB character banks at 0x0000/0x0800 (bit 0 not used), or with K set
//          1 kB banks there with R8/R9 at 0x0400/0x0C00,
//   R2-R5  1 kB character banks at 0x1000-0x1C00 (with C the halves trade places),
//   R6, R7, RF  8 kB program banks: P clear at 0x8000, 0xA000, 0xC000; P set R6
//          and RF trade places (RF at 0x8000, R6 at 0xC000). The last bank is
//          fixed at 0xE000.
// Up to 256 kB of each ROM. The chip samples on the falling CPU clock of a write.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Rambo1 final : public NesMapper {
 public:
  explicit Rambo1(const NesBoardSize& size) : size_(size) {}

  void Write(uint16_t cpu, uint8_t value) override {
    if ((cpu & 0xE001) == 0x8000)
      control_ = value;
    else if ((cpu & 0xE001) == 0x8001)
      regs_[control_ & 0x0F] = value;
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    const bool p = control_ & 0x40;
    uint32_t bank = size_.prgBytes / 0x2000 - 1;
    switch ((cpu >> 13) & 3) {
      case 0: bank = regs_[p ? 15 : 6]; break;
      case 1: bank = regs_[7]; break;
      case 2: bank = regs_[p ? 6 : 15]; break;
      default: break;
    }
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = (ppu & 0x1FFFu) ^ ((control_ & 0x80) ? 0x1000u : 0u);
    const uint32_t kb = a >> 10;  // 0..7
    uint32_t bank;
    if (kb >= 4)
      bank = regs_[kb - 2];
    else if (control_ & 0x20)
      bank = regs_[(kb & 1) ? 8 + kb / 2 : kb / 2];
    else
      bank = (regs_[kb / 2] & ~1u) | (kb & 1);
    return NesBankOffset(bank, 0x400, ppu & 0x3FFu, size_.chrBytes);
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t control_ = 0;
  std::array<uint8_t, 16> regs_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeRambo1(const NesBoardSize& size) {
  return std::make_unique<Rambo1>(size);
}

}  // namespace ostrel::sim
