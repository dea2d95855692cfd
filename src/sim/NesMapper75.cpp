// Konami VRC1 (mapper 75): registers decoded by A12-A14, sampled on the falling CPU
// clock of a write. 0x8000, 0xA000 and 0xC000 are the 8 kB program banks at 0x8000,
// 0xA000 and 0xC000 (four bits: 128 kB); the last 8 kB sit at 0xE000. 0xE000 and
// 0xF000 hold the low four bits of the 4 kB character banks at 0x0000 and 0x1000,
// 0x9000 bits 1 and 2 their fifth (128 kB), bit 0 the mirroring.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Vrc1 final : public NesMapper {
 public:
  explicit Vrc1(const NesBoardSize& size) : size_(size) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBanksThenLast8k(cpu, prg_[0], prg_[1], prg_[2], size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = ppu & 0x1FFFu;
    const uint32_t half = a >> 12;
    const uint32_t bank = chrLow_[half] | (((control_ >> (half + 1)) & 1u) << 4);
    return NesBankOffset(bank, 0x1000, a & 0xFFFu, size_.chrBytes);
  }

  void Write(uint16_t cpu, uint8_t value) override {
    switch (cpu & 0x7000) {
      case 0x0000: prg_[0] = value & 0x0F; break;
      case 0x1000: control_ = value & 0x07; break;
      case 0x2000: prg_[1] = value & 0x0F; break;
      case 0x4000: prg_[2] = value & 0x0F; break;
      case 0x6000: chrLow_[0] = value & 0x0F; break;
      case 0x7000: chrLow_[1] = value & 0x0F; break;
      default: break;  // 0xB000, 0xD000: nothing there
    }
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  std::array<uint8_t, 3> prg_{};
  std::array<uint8_t, 2> chrLow_{};
  // Both fifth character bits set at power-on (not known on the chip), so a dump
  // has to clear them.
  uint8_t control_ = 0x06;
};

}  // namespace

std::unique_ptr<NesMapper> MakeVrc1(const NesBoardSize& size) {
  return std::make_unique<Vrc1>(size);
}

}  // namespace ostrel::sim
