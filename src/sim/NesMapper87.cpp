// Mapper 87 (Jaleco JF-05 to JF-10, Konami and Taito boards alike): a latch below
// the program ROM at 0x6000-0x7FFF, taken on the falling CPU clock (no bus
// conflict), selects the 8 kB character bank with its two bits crossed: D0 drives
// CHR A14, D1 CHR A13. The 16 or 32 kB of program ROM are unbanked.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Jaleco87 final : public NesMapper {
 public:
  explicit Jaleco87(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(0, 0, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(a14a13_, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t) override {}
  bool WriteLow(uint16_t cpu, uint8_t value) override {
    if ((cpu & 0x6000) != 0x6000) return false;
    a14a13_ = uint8_t(((value & 1) << 1) | ((value >> 1) & 1));
    return true;
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t a14a13_ = 0;  // CHR A14 and A13 as the latch drives them
};

}  // namespace

std::unique_ptr<NesMapper> MakeJaleco87(const NesBoardSize& size) {
  return std::make_unique<Jaleco87>(size);
}

}  // namespace ostrel::sim
