// Sunsoft-3 (mapper 67): registers decoded by A11-A14 (0xF800), sampled on the
// falling CPU clock of a write. With A11 low any write acknowledges the interrupt;
// with A11 high 0x8800, 0x9800, 0xA800 and 0xB800 are the four 2 kB character banks
// (six bank lines: 128 kB), 0xC800 the interrupt count (high byte, then low),
// 0xD800 its enable, 0xE800 the mirroring and 0xF800 the 16 kB program bank at
// 0x8000 (four bank lines: 256 kB). 0xC000-0xFFFF shows the last 16 kB. No work RAM,
// no bus conflicts.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Sunsoft3 final : public NesMapper {
 public:
  explicit Sunsoft3(const NesBoardSize& size) : size_(size) {}

  uint32_t PrgOffset(uint16_t cpu) const override { return NesBankThenLast16k(cpu, prg_, size_.prgBytes); }

  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 11], 0x800, a & 0x7FFu, size_.chrBytes);
  }

  void Write(uint16_t cpu, uint8_t value) override {
    if (!(cpu & 0x0800)) return;  // the interrupt acknowledge (no interrupt is raised here)
    switch (cpu & 0x7000) {
      case 0x0000:
      case 0x1000:
      case 0x2000:
      case 0x3000: chr_[(cpu >> 12) & 3] = value & 0x3F; break;
      case 0x4000:
        count_ = irqLow_ ? uint16_t((count_ & 0xFF00) | value) : uint16_t((count_ & 0x00FF) | (value << 8));
        irqLow_ = !irqLow_;
        break;
      case 0x5000:
        irqEnable_ = value;
        irqLow_ = false;
        break;
      case 0x6000: mirroring_ = value; break;
      default: prg_ = value & 0x0F; break;
    }
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t prg_ = 0;
  std::array<uint8_t, 4> chr_{};
  // The interrupt counter is kept, not counted.
  uint16_t count_ = 0;
  bool irqLow_ = false;
  uint8_t irqEnable_ = 0, mirroring_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeSunsoft3(const NesBoardSize& size) {
  return std::make_unique<Sunsoft3>(size);
}

}  // namespace ostrel::sim
