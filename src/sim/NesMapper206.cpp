// Namco 118 / DxROM (mapper 206): the bank-register part of the MMC3 without its
// layout bits. Even addresses of 0x8000-0x9FFF select one of eight registers
// (bits 0-2), odd ones write it; 0xA000-0xFFFF decode nothing. R6/R7 are the 8 kB
// program banks at 0x8000/0xA000 (6 bits, up to 128 kB), the last two banks are
// fixed; R0/R1 are 2 kB character banks (bit 0 ignored), R2-R5 1 kB banks (6
// bits, up to 64 kB). The chip samples on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Namco118 final : public NesMapper {
 public:
  explicit Namco118(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t banks = size_.prgBytes / 0x2000;
    uint32_t slot = (cpu >> 13) & 3;
    uint32_t bank = slot < 2 ? regs_[6 + slot] : banks - 4 + slot;
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    uint32_t slot = a >> 10;
    uint32_t bank = slot < 4 ? (regs_[slot / 2] & 0x3Eu) + (slot & 1) : regs_[2 + (slot - 4)];
    return NesBankOffset(bank, 0x400, a & 0x3FFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    switch (cpu & 0xE001) {
      case 0x8000: select_ = value & 7; break;
      case 0x8001: regs_[select_] = value & 0x3F; break;
      default: break;
    }
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t select_ = 0;
  std::array<uint8_t, 8> regs_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeNamco118(const NesBoardSize& size) {
  return std::make_unique<Namco118>(size);
}

}  // namespace ostrel::sim
