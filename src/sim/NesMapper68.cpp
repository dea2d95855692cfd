// Sunsoft-4 (mapper 68): registers decoded by A12-A14, sampled on the falling CPU
// clock of a write; the chip has CPU D0-D6 only (D7 is not connected). 0x8000,
// 0x9000, 0xA000 and 0xB000 are the four 2 kB character banks (seven bank lines:
// 256 kB), 0xC000 and 0xD000 the 1 kB character banks the chip can show in place of
// the name tables, 0xE000 the name-table control (bit 4 puts the character ROM
// there; the picture bus above 0x1FFF is not this extension's), 0xF000 the 16 kB
// program bank at 0x8000 (bits 0-3: 256 kB) and in bit 4 the work RAM's second chip
// enable. 0xC000-0xFFFF shows the last 16 kB. The work RAM at 0x6000-0x7FFF
// answers, for reads and writes, only while bit 4 is set; it is clear at power-on.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Sunsoft4 final : public NesMapper {
 public:
  explicit Sunsoft4(const NesBoardSize& size) : size_(size) {}

  uint32_t PrgOffset(uint16_t cpu) const override { return NesBankThenLast16k(cpu, prg_ & 0x0Fu, size_.prgBytes); }

  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 11], 0x800, a & 0x7FFu, size_.chrBytes);
  }

  void Write(uint16_t cpu, uint8_t value) override {
    const uint8_t v = value & 0x7F;  // D7 never reaches the chip
    switch (cpu & 0x7000) {
      case 0x0000:
      case 0x1000:
      case 0x2000:
      case 0x3000: chr_[(cpu >> 12) & 3] = v; break;
      case 0x4000: nameTable_[0] = v; break;
      case 0x5000: nameTable_[1] = v; break;
      case 0x6000: control_ = v; break;
      default: prg_ = v; break;
    }
  }

  int32_t PrgRamOffset(uint16_t cpu, bool) const override {
    return (prg_ & 0x10) ? NesSingleRamOffset(cpu, size_) : -1;
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t prg_ = 0;  // bit 4 clear: the work RAM is off
  std::array<uint8_t, 4> chr_{};
  std::array<uint8_t, 2> nameTable_{};
  uint8_t control_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeSunsoft4(const NesBoardSize& size) {
  return std::make_unique<Sunsoft4>(size);
}

}  // namespace ostrel::sim
