// Namco 3425 (mapper 95): the Namco 108 chip (sim/NesNamco108.h) with its CHR A15
// output on the console's nametable line (CIRAM A10) instead of the ROM: the
// character ROM takes CHR A10-A14 (32 kB), and bit 5 of the bank in use picks the
// nametable. The program side is the chip's (R6/R7, up to 128 kB).
#include "sim/NesNamco108.h"

namespace ostrel::sim {

std::unique_ptr<NesMapper> MakeNamco3425(const NesBoardSize& size) {
  return std::make_unique<NesNametableLineBoard<Namco108Board, 32>>(size);
}

}  // namespace ostrel::sim
