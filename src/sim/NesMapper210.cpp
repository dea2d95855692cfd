// Namco 175 and Namco 340 (mapper 210): the Namco 163's banking without its
// sound, interrupt counter, chip RAM and nametable pages. Twelve registers over
// 0x8000-0xFFFF, each 0x800 bytes wide (A11-A14):
//   0x8000-0xBFFF  eight 1 kB character banks (0x8000, 0x8800, ... 0xB800), all
//                  eight bits (256 kB),
//   0xC000         Namco 175 (submapper 1): bit 0 enables the work RAM; the 340
//                  decodes nothing there,
//   0xE000 / 0xE800 / 0xF000  8 kB program banks at 0x8000 / 0xA000 / 0xC000
//                  (bits 0-5: 512 kB); the last bank is fixed at 0xE000. On the
//                  Namco 340 (submapper 2) bits 6-7 of 0xE000 are the mirroring
//                  (no line on the card).
// The Namco 175's RAM sits at 0x6000-0x7FFF: 2 kB, seen four times (A11-A12 not
// connected), battery-backed where the board has the battery; off at power-on.
// The 175's mirroring is hard-wired. The chips sample on the falling CPU clock of
// a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Namco175Or340 final : public NesMapper {
 public:
  explicit Namco175Or340(const NesBoardSize& size) : size_(size), n175_(NesBoardSubmapper(210, size) == 1) {}

  void Write(uint16_t cpu, uint8_t value) override {
    const unsigned reg = (cpu >> 11) & 0x0F;  // 0..15 over 0x8000-0xFFFF
    if (reg < 8) {
      chr_[reg] = value;
    } else if (reg == 8) {
      if (n175_) ramOn_ = value & 1;
    } else if (reg >= 12 && reg <= 14) {
      prg_[reg - 12] = value & 0x3F;
    }
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t window = (cpu >> 13) & 3;
    const uint32_t bank = window == 3 ? size_.prgBytes / 0x2000 - 1 : prg_[window];
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(chr_[(ppu & 0x1FFFu) >> 10], 0x400, ppu & 0x3FFu, size_.chrBytes);
  }

  int32_t PrgRamOffset(uint16_t cpu, bool) const override {
    return n175_ && ramOn_ ? NesRamOffset(cpu & 0x7FFu, NesWorkRamBytes(size_)) : -1;
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  bool n175_;
  std::array<uint8_t, 8> chr_{};
  std::array<uint8_t, 3> prg_{};
  bool ramOn_ = false;
};

}  // namespace

std::unique_ptr<NesMapper> MakeNamco175Or340(const NesBoardSize& size) {
  return std::make_unique<Namco175Or340>(size);
}

}  // namespace ostrel::sim
