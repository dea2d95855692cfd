#pragma once
// What the boards built round one mapper chip share: the chip takes every write
// at 0x8000-0xFFFF on the falling CPU clock, and the character ROM is reached in
// 1 kB banks. Each board adds where it sends the chip's lines.
#include <cstdint>

#include "sim/NesMapper.h"

namespace ostrel::sim {

template <class Chip>
class NesChipBoard : public NesMapper {
 public:
  explicit NesChipBoard(const NesBoardSize& size, Chip chip = Chip()) : size_(size), chip_(chip) {}
  void Write(uint16_t cpu, uint8_t value) override { chip_.Write(cpu, value); }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 protected:
  // 1 kB bank `bank` of the character memory at picture address `ppu`.
  uint32_t ChrAt(uint32_t bank, uint16_t ppu) const { return NesChr1kOffset(ppu, bank, size_.chrBytes); }

  NesBoardSize size_;
  Chip chip_;
};

// A board that sends one of the chip's character lines to the console's nametable
// line (CIRAM A10) instead of the ROM: the ROM sees `kRomBanks` 1 kB banks below it,
// and the nametable select has no line on the card.
template <class Board, uint32_t kRomBanks>
class NesNametableLineBoard final : public Board {
 public:
  using Board::Board;
  uint32_t ChrOffset(uint16_t ppu) const override {
    return this->ChrAt(this->chip_.ChrBank(ppu) & (kRomBanks - 1), ppu);
  }
};

}  // namespace ostrel::sim
