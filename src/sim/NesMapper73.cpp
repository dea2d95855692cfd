// Konami VRC3 (mapper 73): registers decoded by A12-A14, sampled on the falling CPU
// clock of a write. 0x8000-0xB000 take the four nibbles of the interrupt reload
// value, 0xC000 the interrupt control, 0xD000 its acknowledge (the counter is kept,
// not counted); 0xF000 bits 0-2 the 16 kB program bank at 0x8000 (128 kB); the last
// 16 kB sit at 0xC000. 8 kB of unbanked character RAM, and the optional 8 kB of work
// RAM at 0x6000-0x7FFF always answers (the chip has no enable for it).
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Vrc3 final : public NesMapper {
 public:
  explicit Vrc3(const NesBoardSize& size) : size_(size) {}

  void Write(uint16_t cpu, uint8_t value) override {
    switch (cpu & 0x7000) {
      case 0x0000:
      case 0x1000:
      case 0x2000:
      case 0x3000: {
        const int shift = ((cpu >> 12) & 3) * 4;
        reload_ = uint16_t((reload_ & ~(0xF << shift)) | ((value & 0x0F) << shift));
        break;
      }
      case 0x4000: control_ = value & 0x07; break;
      case 0x5000: control_ = uint8_t((control_ & ~0x02) | ((control_ & 0x01) << 1)); break;
      case 0x7000: prg_ = value & 0x07; break;
      default: break;  // 0xE000: nothing there
    }
  }

  uint32_t PrgOffset(uint16_t cpu) const override { return NesBankThenLast16k(cpu, prg_, size_.prgBytes); }

  uint32_t ChrOffset(uint16_t ppu) const override { return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes); }

  int32_t PrgRamOffset(uint16_t cpu, bool) const override { return NesSingleRamOffset(cpu, size_); }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t prg_ = 0;
  uint16_t reload_ = 0;
  uint8_t control_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeVrc3(const NesBoardSize& size) {
  return std::make_unique<Vrc3>(size);
}

}  // namespace ostrel::sim
