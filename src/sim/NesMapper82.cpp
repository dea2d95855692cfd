// Taito X1-017 (mapper 82): registers at 0x7EF0-0x7EFF below the program ROM (the
// select high), taken on the falling CPU clock of a write.
//   0x7EF0, 0x7EF1  the 2 kB character banks (bits 1-7, in 1 kB units), 0x7EF2-
//                   0x7EF5 the four 1 kB banks; 0x7EF6 bit 1 clear puts the 2 kB
//                   banks at 0x0000-0x0FFF and the 1 kB banks at 0x1000-0x1FFF, set
//                   the other way round (CHR A12 inverted); bit 0 the mirroring;
//   0x7EF7, 0x7EF8, 0x7EF9  the RAM's three regions: 0xCA turns on 2 kB at 0x6000,
//                   0x69 2 kB at 0x6800, 0x84 1 kB at 0x7000, any other value off;
//   0x7EFA, 0x7EFB, 0x7EFC  the 8 kB program banks at 0x8000, 0xA000 and 0xC000, the
//                   bank number in bits 2-7 (mapper 82's order); the last 8 kB sit
//                   at 0xE000; 0x7EFD-0x7EFF the interrupt (kept, not counted).
// The 5 kB of RAM are the chip's own (0x6000-0x73FF). Strong pull-downs in the
// chip make every read at 0x6000-0x7FFF that no enabled RAM answers read 0.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class TaitoX1017 final : public NesMapper {
 public:
  explicit TaitoX1017(const NesBoardSize& size) : size_(size) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBanksThenLast8k(cpu, prg_[0] >> 2, prg_[1] >> 2, prg_[2] >> 2, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = (control_ & 0x02) ? ppu ^ 0x1000u : ppu;
    return NesChr1kOffset(ppu, NesChr2k1kBank(a, chr_), size_.chrBytes);
  }

  // Program ROM writes reach no register of this chip.
  void Write(uint16_t, uint8_t) override {}

  bool WriteLow(uint16_t cpu, uint8_t value) override {
    if ((cpu & 0x7FF0) != 0x7EF0) return false;
    const unsigned reg = cpu & 0x0F;
    if (reg < 6)
      chr_[reg] = value;
    else if (reg == 6)
      control_ = value;
    else if (reg < 10)
      enable_[reg - 7] = value;
    else if (reg < 13)
      prg_[reg - 10] = value;
    else
      irq_[reg - 13] = value;
    return true;
  }

  int32_t PrgRamOffset(uint16_t cpu, bool write) const override {
    const uint32_t at = cpu & 0x1FFFu;  // from 0x6000
    const bool on = (at < 0x800 && enable_[0] == 0xCA) || (at >= 0x800 && at < 0x1000 && enable_[1] == 0x69) ||
                    (at >= 0x1000 && at < 0x1400 && enable_[2] == 0x84);
    if (on) return NesRamOffset(at, NesWorkRamBytes(size_));
    return write ? -1 : kReadsZero;
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  // Not known at power-on; the bench starts with the character halves swapped, so a
  // dump has to set it.
  uint8_t control_ = 0x02;
  NesBoardSize size_;
  std::array<uint8_t, 6> chr_{};
  std::array<uint8_t, 3> prg_{};
  std::array<uint8_t, 3> enable_{};
  std::array<uint8_t, 3> irq_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeTaitoX1017(const NesBoardSize& size) {
  return std::make_unique<TaitoX1017>(size);
}

}  // namespace ostrel::sim
