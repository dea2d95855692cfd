// Bandai FCG (mapper 16, the LZ93D50 boards): registers at 0x8000-0xFFFF decoded
// by A0-A3 only. 0-7 are 1 kB character ROM banks (up to 256 kB), 8 the 16 kB
// program bank at 0x8000 (bits 0-3, up to 256 kB; the last bank is fixed at
// 0xC000), 9 the mirroring, A-D the IRQ counter and the serial EEPROM. The older
// FCG-1/2 chips answer at 0x6000-0x7FFF instead; this board is the 0x8000 kind.
// The chip samples on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class BandaiFcg final : public NesMapper {
 public:
  explicit BandaiFcg(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t last = size_.prgBytes / 0x4000 - 1;
    uint32_t bank = (cpu & 0x4000) ? last : prg_;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 10], 0x400, a & 0x3FFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    uint8_t reg = cpu & 0x0F;
    if (reg < 8)
      chr_[reg] = value;
    else if (reg == 8)
      prg_ = value & 0x0F;
    // 9: mirroring; A-D: IRQ and EEPROM, not modelled
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  std::array<uint8_t, 8> chr_{};
  uint8_t prg_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeBandaiFcg(const NesBoardSize& size) {
  return std::make_unique<BandaiFcg>(size);
}

}  // namespace ostrel::sim
