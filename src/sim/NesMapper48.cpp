// Taito TC0690 (mapper 48): the TC0190's bank registers plus an interrupt
// counter, decoded by A13-A14 and A0-A1 over 0x8000-0xFFFF:
//   0x8000 / 0x8001  8 kB program banks at 0x8000 / 0xA000 (six bits: 512 kB); the
//                    second last and the last bank sit at 0xC000 / 0xE000,
//   0x8002 / 0x8003  2 kB character banks at 0x0000 / 0x0800, counted in 2 kB,
//   0xA000-0xA003    1 kB character banks at 0x1000-0x1C00 (256 kB),
//   0xC000-0xC003    the scanline counter (not modelled),
//   0xE000           bit 6 the mirroring (no line on the card).
// Unlike the TC0190, bit 6 of 0x8000 is not the mirroring. The chip samples on
// the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class TaitoTc0690 final : public NesMapper {
 public:
  explicit TaitoTc0690(const NesBoardSize& size) : size_(size) {}

  void Write(uint16_t cpu, uint8_t value) override {
    const unsigned low = cpu & 3u;
    if ((cpu & 0xE000) == 0x8000)
      regs_[low] = low < 2 ? value & 0x3F : value;  // 0x8000-0x8003
    else if ((cpu & 0xE000) == 0xA000)
      regs_[4 + low] = value;  // 0xA000-0xA003
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t last = size_.prgBytes / 0x2000 - 1;
    const uint32_t window = (cpu >> 13) & 3;
    const uint32_t bank = window == 3 ? last : window == 2 ? last - 1 : regs_[window];
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = ppu & 0x1FFFu;
    if (a & 0x1000) return NesBankOffset(regs_[4 + ((a >> 10) & 3)], 0x400, a & 0x3FFu, size_.chrBytes);
    return NesBankOffset(regs_[2 + (a >> 11)], 0x800, a & 0x7FFu, size_.chrBytes);
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  // 0-1 program, 2-3 the 2 kB and 4-7 the 1 kB character banks.
  std::array<uint8_t, 8> regs_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeTaitoTc0690(const NesBoardSize& size) {
  return std::make_unique<TaitoTc0690>(size);
}

}  // namespace ostrel::sim
