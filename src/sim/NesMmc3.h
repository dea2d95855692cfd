#pragma once
// The MMC3 chip itself, as the boards built round it see its pins: it decodes
// A0, A13 and A14 of its writes at 0x8000-0xFFFF (even 0x8000-0x9FFF selects one
// of eight bank registers in bits 0-2 and the PRG and CHR layouts in bits 6 and
// 7; odd writes the selected register; 0xA000 mirroring, 0xA001 the work-RAM
// enable in bit 7 and its write protect in bit 6; 0xC000-0xFFFF the scanline
// counter, not modelled; the mirroring has no line on the card). Its PRG A13-A18 outputs carry R6/R7 or a fixed bank,
// its CHR A10-A17 outputs R0-R5, and its work-RAM chip enable and write enable
// follow 0xA001. Each board decides where those lines go (mapper 4 straight to
// the ROMs, the multicarts through an outer bank register, TxSROM's CHR A17 to
// the console's nametable line, TQROM's CHR A16 to a RAM select).
#include <array>
#include <cstdint>

#include "sim/NesChipBoard.h"

namespace ostrel::sim {

class Mmc3Chip {
 public:
  // MMC6: 0x8000 bit 5 enables its RAM; while that bit is clear 0xA001 stays 0
  // and takes no writes.
  explicit Mmc3Chip(bool mmc6 = false) : mmc6_(mmc6) {}

  void Write(uint16_t cpu, uint8_t value) {
    switch (cpu & 0xE001) {
      case 0x8000:
        select_ = value;
        if (mmc6_ && !(value & 0x20)) ramControl_ = 0;
        break;
      case 0x8001: regs_[select_ & 7] = value; break;
      case 0xA001:
        if (!mmc6_ || (select_ & 0x20)) ramControl_ = value;
        break;
      default: break;
    }
  }

  // The 8 kB bank on the PRG lines for CPU `cpu` (0x8000-0xFFFF); `last` is what
  // the board takes for the fixed last bank (the one below it is the second last).
  uint32_t PrgBank(uint16_t cpu, uint32_t last) const {
    const bool swapped = select_ & 0x40;
    switch ((cpu >> 13) & 3) {
      case 0: return swapped ? last - 1 : regs_[6];
      case 1: return regs_[7];
      case 2: return swapped ? regs_[6] : last - 1;
      default: return last;
    }
  }

  // The 1 kB bank on the CHR lines for picture address `ppu`.
  uint32_t ChrBank(uint16_t ppu) const {
    return NesChr2k1kBank((ppu & 0x1FFFu) ^ ((select_ & 0x80) ? 0x1000u : 0u), regs_);  // R0, R1: 2 kB pairs
  }

  // Whether the chip's work-RAM enable is on for a read or a write (the write
  // protect off as well).
  bool RamSelected(bool write) const { return (ramControl_ & 0x80) && !(write && (ramControl_ & 0x40)); }
  uint8_t RamControl() const { return ramControl_; }

 private:
  bool mmc6_;
  uint8_t select_ = 0;
  std::array<uint8_t, 8> regs_{};
  uint8_t ramControl_ = 0;
};

// A board of the chip as TxROM wires it: the program and character lines straight
// to the ROMs (the last bank the ROM's own), one 8 kB RAM at 0x6000-0x7FFF on the
// chip's enable and protect. The other boards change what they wire otherwise.
class Mmc3Board : public NesChipBoard<Mmc3Chip> {
 public:
  explicit Mmc3Board(const NesBoardSize& size, bool mmc6 = false) : NesChipBoard(size, Mmc3Chip(mmc6)) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = chip_.PrgBank(cpu, size_.prgBytes / 0x2000 - 1);
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override { return ChrAt(chip_.ChrBank(ppu), ppu); }
  int32_t PrgRamOffset(uint16_t cpu, bool write) const override {
    return chip_.RamSelected(write) ? NesSingleRamOffset(cpu, size_) : -1;
  }
};

// Nintendo's MMC3 multicarts: the chip's RAM select clocks an outer bank register
// (`bits` wide, clear at power-on) instead of a RAM, so a write at 0x6000-0x7FFF
// reaches it with the RAM on and not protected, and nothing answers a read there.
// Each board says what the register does to the ROMs' lines.
class Mmc3Multicart : public Mmc3Board {
 public:
  Mmc3Multicart(const NesBoardSize& size, uint8_t bits) : Mmc3Board(size), mask_(uint8_t((1u << bits) - 1)) {}
  bool WriteLow(uint16_t cpu, uint8_t value) override {
    if ((cpu & 0xE000) != 0x6000 || !chip_.RamSelected(true)) return false;
    outer_ = value & mask_;
    return true;
  }
  int32_t PrgRamOffset(uint16_t, bool) const override { return -1; }

 protected:
  uint8_t mask_;
  uint8_t outer_ = 0;
};

}  // namespace ostrel::sim
