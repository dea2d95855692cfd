// TxSROM (mapper 118: TKSROM, TLSROM): an MMC3 (sim/NesMmc3.h) whose CHR A17
// output drives the console's nametable line (CIRAM A10) instead of the character
// ROM, so the ROM takes CHR A10-A16 (up to 128 kB) and bit 7 of the bank in use
// picks the nametable. Program lines and the work RAM as TxROM's (TKSROM's 8 kB
// battery RAM on 0xA001).
#include "sim/NesMmc3.h"

namespace ostrel::sim {

std::unique_ptr<NesMapper> MakeTxsrom(const NesBoardSize& size) {
  return std::make_unique<NesNametableLineBoard<Mmc3Board, 128>>(size);
}

}  // namespace ostrel::sim
