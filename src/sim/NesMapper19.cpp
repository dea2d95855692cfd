// Namco 163 (mapper 19). Registers decoded by A11-A15:
//   0x8000-0xBFFF eight 1 kB character pages (0x8000, 0x8800, ... 0xB800); a page
//     number 0xE0 or above selects the console's name-table RAM instead, unless
//     0xE800 bit 6 (pages for 0x0000-0x0FFF) or bit 7 (0x1000-0x1FFF) is set,
//   0xE000 / 0xE800 / 0xF000 the 8 kB program pages at 0x8000 / 0xA000 / 0xC000
//     (bits 0-5); the last page is fixed at 0xE000,
//   0xF800 work RAM write protect: writes reach the 8 kB RAM at 0x6000 only while
//     bits 4-7 hold 0100, and not into a 2 kB quarter whose bit (0-3) is set.
// The chip samples on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Namco163 final : public NesMapper {
 public:
  explicit Namco163(const NesBoardSize& size) : size_(size) {}

  void Write(uint16_t cpu, uint8_t value) override {
    const uint16_t reg = cpu & 0xF800;
    if (reg < 0xC000) {
      chr_[size_t((reg - 0x8000) >> 11)] = value;
    } else if (reg == 0xE000) {
      prg_[0] = value & 0x3F;
    } else if (reg == 0xE800) {
      prg_[1] = value & 0x3F;
      chrRomOnly_ = value & 0xC0;
    } else if (reg == 0xF000) {
      prg_[2] = value & 0x3F;
    } else if (reg == 0xF800) {
      protect_ = value;
    }
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t slot = (cpu >> 13) & 3;
    uint32_t bank = slot == 3 ? size_.prgBytes / 0x2000 - 1 : prg_[slot];
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 10], 0x400, a & 0x3FFu, size_.chrBytes);
  }

  bool ChrDriven(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    if (chr_[a >> 10] < 0xE0) return true;
    return chrRomOnly_ & ((a & 0x1000) ? 0x80 : 0x40);
  }

  int32_t PrgRamOffset(uint16_t cpu, bool write) const override {
    uint32_t within = cpu & 0x1FFFu;
    if (write && ((protect_ & 0xF0) != 0x40 || (protect_ >> (within >> 11)) & 1)) return -1;
    return NesRamOffset(within, size_.prgRamBytes);
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  std::array<uint8_t, 8> chr_{};
  std::array<uint8_t, 3> prg_{};
  uint8_t chrRomOnly_ = 0;
  uint8_t protect_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeNamco163(const NesBoardSize& size) {
  return std::make_unique<Namco163>(size);
}

}  // namespace ostrel::sim
