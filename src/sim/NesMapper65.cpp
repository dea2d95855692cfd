// Irem H3001 (mapper 65): registers decoded by A12-A14 and A0-A2, sampled on the
// falling CPU clock of a write. 0x8000 is the 8 kB program bank at 0x8000 (at
// 0xC000 while bit 7 of 0x9000 is set), 0xA000 the one at 0xA000; the slot the first
// register leaves shows bank 0x3E, 0xE000 always bank 0x3F (the second last and last
// of the chip's 512 kB: a smaller ROM sees them wrapped). 0x9001 is the mirroring,
// 0x9003-0x9006 the CPU-cycle interrupt counter (kept, not counted), 0xB000-0xB007
// the eight 1 kB character banks (up to 256 kB). At power-on 0x8000 holds bank 0
// and 0xA000 bank 1.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class IremH3001 final : public NesMapper {
 public:
  explicit IremH3001(const NesBoardSize& size) : size_(size) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    // 0xE000 shows the chip's bank 0x3F: the last of every ROM size the boards carry.
    const bool high = layout_ & 0x80;
    return NesBanksThenLast8k(cpu, high ? 0x3Eu : prg0_, prg1_, high ? prg0_ : 0x3Eu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override { return NesChr1kOffset(ppu, chr_[(ppu >> 10) & 7], size_.chrBytes); }

  void Write(uint16_t cpu, uint8_t value) override {
    const unsigned reg = cpu & 0x7;
    switch (cpu & 0x7000) {
      case 0x0000: prg0_ = value & 0x3F; break;
      case 0x1000:
        if (reg == 0) layout_ = value;
        else if (reg == 1) mirroring_ = value;
        else if (reg >= 3 && reg <= 6) irq_[reg - 3] = value;
        break;
      case 0x2000: prg1_ = value & 0x3F; break;
      case 0x3000: chr_[reg] = value; break;
      default: break;  // 0xC000-0xFFFF: nothing there
    }
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t prg0_ = 0, prg1_ = 1;
  // The layout bit is not known at power-on; the bench starts with the first
  // register at 0xC000, so a dump has to set it.
  uint8_t layout_ = 0x80;
  uint8_t mirroring_ = 0;
  std::array<uint8_t, 4> irq_{};
  std::array<uint8_t, 8> chr_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeIremH3001(const NesBoardSize& size) {
  return std::make_unique<IremH3001>(size);
}

}  // namespace ostrel::sim
