// Konami VRC6 (mappers 24 and 26; the VRC6b board of mapper 26 swaps A0 and A1):
// registers decoded by A12-A15 and A0-A1. 0x8000 is the 16 kB program bank at
// 0x8000 (bits 0-3), 0xC000 the 8 kB bank at 0xC000 (bits 0-4), the last 8 kB
// are fixed at 0xE000 (up to 256 kB). 0xB003 sets the character banking style:
// mode 0 gives eight 1 kB banks from 0xD000-0xD003 and 0xE000-0xE003, mode 1 four
// 2 kB banks from the first four registers, modes 2 and 3 four 1 kB banks below
// 0x1000 and two 2 kB banks above (up to 256 kB). 0x9000-0xA002 are the sound
// channels, 0xF000-0xF002 the IRQ counter. The chip samples on the falling CPU
// clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Vrc6 final : public NesMapper {
 public:
  Vrc6(const NesBoardSize& size, bool swapped) : size_(size), swapped_(swapped) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    if (!(cpu & 0x4000)) return NesBankOffset(prg16_, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
    uint32_t bank = (cpu & 0x2000) ? size_.prgBytes / 0x2000 - 1 : prg8_;
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    uint32_t slot = a >> 10;
    uint32_t bank;
    switch (style_ & 3) {
      case 0: bank = chr_[slot]; break;
      case 1: bank = (chr_[slot >> 1] & 0xFEu) | (slot & 1); break;
      default: bank = slot < 4 ? chr_[slot] : (chr_[4 + ((slot - 4) >> 1)] & 0xFEu) | (slot & 1); break;
    }
    return NesBankOffset(bank, 0x400, a & 0x3FFu, size_.chrBytes);
  }

  void Write(uint16_t cpu, uint8_t value) override {
    int reg = cpu & 3;
    if (swapped_) reg = ((reg & 1) << 1) | ((reg >> 1) & 1);
    switch (cpu & 0xF000) {
      case 0x8000: prg16_ = value & 0x0F; break;
      case 0xB000:
        if (reg == 3) style_ = value;
        break;  // 0xB000-0xB002: sound
      case 0xC000: prg8_ = value & 0x1F; break;
      case 0xD000: chr_[size_t(reg)] = value; break;
      case 0xE000: chr_[size_t(4 + reg)] = value; break;
      default: break;  // sound and IRQ
    }
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  bool swapped_;
  uint8_t prg16_ = 0, prg8_ = 0;
  // Not defined at power-on; the bench starts in the 2 kB style, so a dump has to
  // set the style it reads in.
  uint8_t style_ = 0x01;
  std::array<uint8_t, 8> chr_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeVrc6(const NesBoardSize& size) {
  return std::make_unique<Vrc6>(size, size.mapper == 26);
}

}  // namespace ostrel::sim
