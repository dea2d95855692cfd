// Konami VRC7 (mapper 85): registers decoded by A12-A15 and one more line that the
// two boards wire differently: A3 on VRC7b (submapper 1, Tiny Toon Adventures 2,
// character ROM), A4 on VRC7a (submapper 2, Lagrange Point, 8 kB of banked
// character RAM); A5 picks the sound chip's data port. Sampled on the falling CPU
// clock of a write:
//   0x8000 / 0x8000+line  the 8 kB program banks at 0x8000 and 0xA000, 0x9000 the
//                   one at 0xC000 (six bits: 512 kB); the last 8 kB sit at 0xE000;
//   0x9000+line, 0x9000+line+A5  the sound chip's address and data (taken, not played);
//   0xA000-0xD000 (+line)  the eight 1 kB character banks (256 kB);
//   0xE000          bits 0-1 the mirroring, 6 the sound off, 7 the work RAM on;
//   0xE000+line, 0xF000 (+line)  the interrupt latch, control and acknowledge.
// The 8 kB of work RAM at 0x6000-0x7FFF answers, for reads and writes, only while
// 0xE000 bit 7 is set; it is clear at power-on.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Vrc7 final : public NesMapper {
 public:
  Vrc7(const NesBoardSize& size, uint16_t line) : size_(size), line_(line) {}

  void Write(uint16_t cpu, uint8_t value) override {
    const unsigned odd = (cpu & line_) ? 1 : 0;
    switch (cpu & 0xF000) {
      case 0x8000: prg_[odd] = value & 0x3F; break;
      case 0x9000:
        if (!odd)
          prg_[2] = value & 0x3F;
        else
          sound_[(cpu & 0x20) ? 1 : 0] = value;
        break;
      case 0xA000:
      case 0xB000:
      case 0xC000:
      case 0xD000: chr_[((cpu >> 12) - 0xA) * 2 + odd] = value; break;
      case 0xE000:
        if (odd)
          irq_[0] = value;
        else
          control_ = value;
        break;
      default: irq_[1 + odd] = value; break;
    }
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBanksThenLast8k(cpu, prg_[0], prg_[1], prg_[2], size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override { return NesChr1kOffset(ppu, chr_[(ppu >> 10) & 7], size_.chrBytes); }

  int32_t PrgRamOffset(uint16_t cpu, bool) const override {
    return (control_ & 0x80) ? NesSingleRamOffset(cpu, size_) : -1;
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  uint8_t control_ = 0;  // the work RAM off
  std::array<uint8_t, 8> chr_{};
  std::array<uint8_t, 3> prg_{};
  NesBoardSize size_;
  uint16_t line_;
  std::array<uint8_t, 2> sound_{};
  std::array<uint8_t, 3> irq_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeVrc7(const NesBoardSize& size) {
  return std::make_unique<Vrc7>(size, NesBoardSubmapper(85, size) == 2 ? 0x10 : 0x08);
}

}  // namespace ostrel::sim
