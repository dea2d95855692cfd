// Namco 3453 (mapper 154): the Namco 3433 board (CHR A16 from PPU A12, see
// NesMapper88.cpp) with a latch beside the Namco 108 chip: bit 6 of every write
// to 0x8000-0xFFFF picks one nametable for the whole screen; the chip takes the
// same writes as ever. The nametable select has no line on the card, so on the
// card's lines the board is the Namco 3433.
#include "sim/NesMapper.h"

namespace ostrel::sim {

std::unique_ptr<NesMapper> MakeNamco3453(const NesBoardSize& size) {
  return MakeNamco3433(size);
}

}  // namespace ostrel::sim
