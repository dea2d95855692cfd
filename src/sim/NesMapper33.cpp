// Taito TC0190 (mapper 33): registers at 0x8000-0xBFFF decoded by A13 and A0-A1.
// 0x8000 is the 8 kB program bank at 0x8000 (bits 0-5; bit 6 the mirroring),
// 0x8001 the one at 0xA000; the second last and last 8 kB are fixed above (up to
// 512 kB). 0x8002 and 0x8003 select 2 kB character banks (counted in 2 kB) at
// 0x0000 and 0x0800, 0xA000-0xA003 1 kB banks at 0x1000-0x1C00 (up to 256 kB).
// The chip samples on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class TaitoTc0190 final : public NesMapper {
 public:
  explicit TaitoTc0190(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t banks = size_.prgBytes / 0x2000;
    uint32_t slot = (cpu >> 13) & 3;
    uint32_t bank = slot < 2 ? prg_[slot] : banks - 4 + slot;
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    if (a < 0x1000) return NesBankOffset(chr2_[a >> 11], 0x800, a & 0x7FFu, size_.chrBytes);
    return NesBankOffset(chr1_[(a >> 10) & 3], 0x400, a & 0x3FFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    const int reg = cpu & 3;
    switch (cpu & 0xE000) {
      case 0x8000:
        if (reg < 2)
          prg_[size_t(reg)] = value & 0x3F;
        else
          chr2_[size_t(reg - 2)] = value;
        break;
      case 0xA000: chr1_[size_t(reg)] = value; break;
      default: break;  // 0xC000-0xFFFF: nothing on this chip
    }
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  std::array<uint8_t, 2> prg_{};
  std::array<uint8_t, 2> chr2_{};
  std::array<uint8_t, 4> chr1_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeTaitoTc0190(const NesBoardSize& size) {
  return std::make_unique<TaitoTc0190>(size);
}

}  // namespace ostrel::sim
