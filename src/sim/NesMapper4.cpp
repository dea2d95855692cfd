// MMC3 (mapper 4, TxROM boards): even addresses of 0x8000-0x9FFF select one of
// eight bank registers (bits 0-2) and the PRG and CHR layouts (bits 6, 7); odd
// addresses write the selected register. R6/R7 are 8 kB program banks, the last
// two program banks are fixed; R0/R1 are 2 kB and R2-R5 1 kB character banks.
// The chip samples on the falling CPU clock of a write cycle. The work RAM:
//   MMC3 (TxROM, submapper 0): an 8 kB RAM at 0x6000-0x7FFF; 0xA001 bit 7 turns it
//     on, bit 6 protects it from writes.
//   MMC6 (HKROM, submapper 1): no RAM chip on the board; the MMC6 holds 1 kB
//     itself, at 0x7000-0x7FFF (mirrored; A9 picks one of two 512-byte halves,
//     nothing answers at 0x6000-0x6FFF), battery-backed when the board has the
//     battery. 0x8000 bit 5 enables it; while that bit is clear 0xA001 stays 0 and
//     takes no writes. 0xA001 bits 7/6 enable reads/writes of the upper half
//     (0x7200), bits 5/4 those of the lower half (0x7000); a half takes writes only
//     while it is readable too. With neither half readable nothing answers; a half
//     that is not readable while the other one is reads 0.
#include "sim/NesMmc3.h"

namespace ostrel::sim {

namespace {

class Mmc3 final : public Mmc3Board {
 public:
  explicit Mmc3(const NesBoardSize& size) : Mmc3(size, NesBoardSubmapper(4, size) == 1) {}
  Mmc3(const NesBoardSize& size, bool mmc6) : Mmc3Board(size, mmc6), mmc6_(mmc6) {}

  int32_t PrgRamOffset(uint16_t cpu, bool write) const override {
    return mmc6_ ? Mmc6RamOffset(cpu, write) : Mmc3Board::PrgRamOffset(cpu, write);
  }

 private:
  int32_t Mmc6RamOffset(uint16_t cpu, bool write) const {
    if ((cpu & 0x7000) != 0x7000) return -1;
    const uint8_t control = chip_.RamControl();
    const bool upper = cpu & 0x0200;
    const bool readable = control & (upper ? 0x80 : 0x20);
    const bool writable = control & (upper ? 0x40 : 0x10);
    if (write) return readable && writable ? NesRamOffset(cpu & 0x3FFu, NesWorkRamBytes(size_)) : -1;
    if (readable) return NesRamOffset(cpu & 0x3FFu, NesWorkRamBytes(size_));
    return (control & 0xA0) ? kReadsZero : -1;
  }

  bool mmc6_;
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc3(const NesBoardSize& size) {
  return std::make_unique<Mmc3>(size);
}

}  // namespace ostrel::sim
