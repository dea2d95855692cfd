// Irem G-101 (mapper 32): registers decoded by A12-A14 and A0-A2. 0x8000-0x8007
// is the 8 kB program bank at 0x8000 (or at 0xC000 when bit 1 of 0x9000-0x9007 is
// set), 0xA000-0xA007 the one at 0xA000; the second last and last 8 kB fill the
// other slots (up to 256 kB). 0xB000-0xB007 are the eight 1 kB character ROM
// banks (up to 256 kB). The chip samples on the falling CPU clock of a write.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class IremG101 final : public NesMapper {
 public:
  explicit IremG101(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t banks = size_.prgBytes / 0x2000;
    bool swapped = control_ & 0x02;
    uint32_t bank;
    switch ((cpu >> 13) & 3) {
      case 0: bank = swapped ? banks - 2 : prg0_; break;
      case 1: bank = prg1_; break;
      case 2: bank = swapped ? prg0_ : banks - 2; break;
      default: bank = banks - 1; break;
    }
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 10], 0x400, a & 0x3FFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    switch (cpu & 0xF000) {
      case 0x8000: prg0_ = value & 0x1F; break;
      case 0x9000: control_ = value; break;
      case 0xA000: prg1_ = value & 0x1F; break;
      case 0xB000: chr_[cpu & 7] = value; break;
      default: break;
    }
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t prg0_ = 0, prg1_ = 0;
  // Not defined at power-on; the bench starts swapped, so a dump has to set it.
  uint8_t control_ = 0x02;
  std::array<uint8_t, 8> chr_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeIremG101(const NesBoardSize& size) {
  return std::make_unique<IremG101>(size);
}

}  // namespace ostrel::sim
