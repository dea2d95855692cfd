// Konami VRC2 and VRC4 (mappers 21, 22, 23, 25): registers decoded by A12-A15 and
// two lines out of A0-A7, which the boards wire differently (the submapper says
// which). 0x8000 is the 8 kB program bank at 0x8000 (or 0xC000 in the VRC4's swap
// mode, 0x9000 register 2 bit 1), 0xA000 the one at 0xA000; the second last and
// the last 8 kB sit in the remaining slots. 0xB000-0xE003 hold the eight 1 kB
// character banks, low nibble at register 0/2 and high nibble at 1/3 of each
// group. VRC2: 4-bit program banks (128 kB), 8-bit character banks (256 kB); on
// the VRC2a board (mapper 22) the bank's bit 0 is not wired, so the ROM sees the
// bank number halved. VRC4: 5-bit program banks (256 kB), 9-bit character banks
// (512 kB). The chips sample on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

struct Wiring {
  int mapper;
  unsigned submapper;
  const char* name;
  uint16_t bit0, bit1;  // the CPU address lines that give register bits 0 and 1
  bool vrc4;
};

// Submapper 0 stands for the mapper's first board.
constexpr Wiring kWirings[] = {
    {21, 1, "VRC4a", 0x02, 0x04, true},  {21, 2, "VRC4c", 0x40, 0x80, true},
    {22, 0, "VRC2a", 0x02, 0x01, false}, {23, 1, "VRC4f", 0x01, 0x02, true},
    {23, 2, "VRC4e", 0x04, 0x08, true},  {23, 3, "VRC2b", 0x01, 0x02, false},
    {25, 1, "VRC4b", 0x02, 0x01, true},  {25, 2, "VRC4d", 0x08, 0x04, true},
    {25, 3, "VRC2c", 0x02, 0x01, false},
};

const Wiring& FindWiring(int mapper, unsigned submapper) {
  const Wiring* first = nullptr;
  for (const Wiring& w : kWirings) {
    if (w.mapper != mapper) continue;
    if (!first) first = &w;
    if (w.submapper == submapper) return w;
  }
  return *first;
}

class Vrc2Vrc4 final : public NesMapper {
 public:
  Vrc2Vrc4(const NesBoardSize& size, const Wiring& wiring) : size_(size), w_(wiring) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t banks = size_.prgBytes / 0x2000;
    uint32_t secondLast = banks - 2, last = banks - 1;
    bool swapped = w_.vrc4 && (swap_ & 0x02);
    uint32_t bank;
    switch ((cpu >> 13) & 3) {
      case 0: bank = swapped ? secondLast : prg0_; break;
      case 1: bank = prg1_; break;
      case 2: bank = swapped ? prg0_ : secondLast; break;
      default: bank = last; break;
    }
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    uint32_t bank = chr_[a >> 10];
    if (w_.mapper == 22) bank >>= 1;
    return NesBankOffset(bank, 0x400, a & 0x3FFu, size_.chrBytes);
  }

  void Write(uint16_t cpu, uint8_t value) override {
    const int reg = ((cpu & w_.bit0) ? 1 : 0) | ((cpu & w_.bit1) ? 2 : 0);
    const uint8_t prgMask = w_.vrc4 ? 0x1F : 0x0F;
    switch (cpu & 0xF000) {
      case 0x8000: prg0_ = value & prgMask; break;
      case 0x9000:
        if (w_.vrc4 && reg == 2) swap_ = value;  // VRC4: swap mode and RAM control
        break;                                   // otherwise mirroring
      case 0xA000: prg1_ = value & prgMask; break;
      case 0xB000:
      case 0xC000:
      case 0xD000:
      case 0xE000: {
        int slot = ((cpu >> 12) - 0xB) * 2 + (reg >> 1);
        uint16_t& r = chr_[size_t(slot)];
        if (reg & 1)
          r = uint16_t((r & 0x0F) | ((value & (w_.vrc4 ? 0x1F : 0x0F)) << 4));
        else
          r = uint16_t((r & ~0x0F) | (value & 0x0F));
        break;
      }
      default: break;  // 0xF000: the VRC4's IRQ counter, not modelled
    }
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  Wiring w_;
  uint8_t prg0_ = 0, prg1_ = 0;
  // The swap mode is not defined at power-on; the bench starts swapped, so a dump
  // has to set it.
  uint8_t swap_ = 0x02;
  std::array<uint16_t, 8> chr_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeVrc2Vrc4(const NesBoardSize& size) {
  return std::make_unique<Vrc2Vrc4>(size, FindWiring(size.mapper, size.submapper));
}

std::string Vrc2Vrc4BoardName(int mapper, unsigned submapper) {
  return FindWiring(mapper, submapper).name;
}

}  // namespace ostrel::sim
