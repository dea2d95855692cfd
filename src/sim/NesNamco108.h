#pragma once
// The Namco 108 chip (Namco 118, 129, 3401 ... and the boards 3425, 3433, 3446,
// 3453 built round it): the bank-register part of the MMC3 without its layout bits.
// It decodes A0, A13 and A14 of its writes at 0x8000-0xFFFF: even addresses of
// 0x8000-0x9FFF select one of eight registers (bits 0-2), odd ones write it (six
// bits); 0xA000-0xFFFF reach nothing. R6/R7 are the 8 kB program banks at
// 0x8000/0xA000, its PRG lines show the last two banks above; R0/R1 are 2 kB
// character banks (bit 0 not used) at 0x0000/0x0800, R2-R5 1 kB banks at
// 0x1000-0x1C00. The boards decide where the character lines go. The chip samples
// on the falling CPU clock of a write cycle.
#include <array>
#include <cstdint>

#include "sim/NesChipBoard.h"

namespace ostrel::sim {

class Namco108Chip {
 public:
  void Write(uint16_t cpu, uint8_t value) {
    switch (cpu & 0xE001) {
      case 0x8000: select_ = value & 7; break;
      case 0x8001: regs_[select_] = value & 0x3F; break;
      default: break;
    }
  }

  // The 8 kB bank on the PRG lines for CPU `cpu`: R6, R7, then the ROM's last two
  // (`banks` of them).
  uint32_t PrgBank(uint16_t cpu, uint32_t banks) const {
    const uint32_t slot = (cpu >> 13) & 3;
    return slot < 2 ? regs_[6 + slot] : banks - 4 + slot;
  }

  // The 1 kB bank on the CHR lines for picture address `ppu`.
  uint32_t ChrBank(uint16_t ppu) const {
    return NesChr2k1kBank(ppu & 0x1FFFu, regs_);
  }

  // A register as written (six bits).
  uint8_t Reg(int r) const { return regs_[size_t(r)]; }

 private:
  uint8_t select_ = 0;
  std::array<uint8_t, 8> regs_{};
};

// A board of the chip with its program lines straight to the ROM: the boards
// differ in where the character lines go.
class Namco108Board : public NesChipBoard<Namco108Chip> {
 public:
  using NesChipBoard::NesChipBoard;
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(chip_.PrgBank(cpu, size_.prgBytes / 0x2000), 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
};

}  // namespace ostrel::sim
