// MMC1 (mapper 1, SxROM boards): a five-bit serial port. Each write shifts bit 0
// in; the fifth write moves the value into the register chosen by A13-A14
// (control, CHR bank 0, CHR bank 1, PRG bank). A write with bit 7 set clears the
// shift register and sets the control's PRG mode to 3. The chip samples the data
// on the falling CPU clock of a write cycle. Bit 4 of the PRG register set turns
// the work RAM at 0x6000 off.
//
// The boards with 8 kB of character RAM need no character banking and wire the
// chip's upper character outputs elsewhere: CHR A16, A15 and A14 carry bits 4, 3
// and 2 of the character bank register in use. In the 8 kB character mode that is
// always CHR bank 0; in the 4 kB mode PPU A12 picks CHR bank 0 or 1, and on this
// extension PPU A12 is the same card line as CPU A12, so a program or work RAM
// access at an address with A12 set goes through CHR bank 1.
//   SxROM (submapper 0): character ROM boards use every line for the ROM; with
//     character RAM (SNROM) CHR A16 is a second enable of the 8 kB RAM (1: off).
//   SUROM (1): CHR A16 is program ROM A18, the 256 kB half of its 512 kB; the
//     fixed 16 kB bank is the last one of the half in use. One 8 kB RAM.
//   SOROM (2): CHR A15 picks one of two 8 kB RAM chips: 0 the first, which has no
//     battery, 1 the second, battery-backed one (the save).
//   SXROM (4): CHR A16 is program ROM A18 as on SUROM; CHR A15 and A14 (bits 3
//     and 2: the 8 kB bank number of one 32 kB battery-backed RAM) are its A14 and
//     A13.
// MMC1A (mapper 155, on SKROM and SJROM: up to 256 kB of program ROM, character
// ROM, one 8 kB RAM): the chip's first revision has no RAM disable: bit 4 of the
// PRG register leaves the RAM on and instead sends bit 3 straight to PRG A17,
// past the fixed-bank logic (in the 16 kB modes the fixed bank is then the last or
// first of that 128 kB half).
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Mmc1 final : public NesMapper {
 public:
  explicit Mmc1(const NesBoardSize& size)
      : size_(size), revisionA_(size.mapper == 155), wiring_(revisionA_ ? 0 : NesBoardSubmapper(1, size)) {}

  void Write(uint16_t cpu, uint8_t value) override {
    if (value & 0x80) {
      shift_ = kEmpty;
      control_ |= 0x0C;
      return;
    }
    bool fifth = shift_ & 1;
    shift_ = static_cast<uint8_t>((shift_ >> 1) | ((value & 1) << 4));
    if (!fifth) return;
    uint8_t reg = shift_ & 0x1F;
    switch ((cpu >> 13) & 3) {
      case 0: control_ = reg; break;
      case 1: chr0_ = reg; break;
      case 2: chr1_ = reg; break;
      default:
        prg_ = reg & 0x0F;
        ramOff_ = revisionA_ ? 0 : reg & 0x10;
        a17Straight_ = revisionA_ && (reg & 0x10);
        break;
    }
    shift_ = kEmpty;
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t within = cpu & 0x3FFFu;
    bool high = cpu & 0x4000;
    const bool a18 = wiring_ == kSurom || wiring_ == kSxrom;
    // The chip's own program lines reach 256 kB; the last bank is the last of the
    // ROM, or of the 256 kB half where A18 comes from the character lines.
    uint32_t last = a18 ? 15 : size_.prgBytes / 0x4000 - 1;
    uint32_t bank;
    switch ((control_ >> 2) & 3) {
      case 0:
      case 1: bank = (prg_ & 0x0Eu) + (high ? 1 : 0); break;  // 32 kB at a time
      case 2: bank = high ? prg_ : 0; break;                  // first bank fixed low
      default: bank = high ? last : prg_; break;              // last bank fixed high
    }
    if (a17Straight_) bank = (bank & 7u) | (prg_ & 8u);
    if (a18 && (ChrLines(cpu) & 0x10)) bank += 16;
    return NesBankOffset(bank, 0x4000, within, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t within = ppu & 0x0FFFu;
    bool high = ppu & 0x1000;
    uint32_t bank;
    if (control_ & 0x10)
      bank = high ? chr1_ : chr0_;  // two 4 kB banks
    else
      bank = (chr0_ & 0x1Eu) + (high ? 1 : 0);  // one 8 kB bank
    return NesBankOffset(bank, 0x1000, within, size_.chrBytes);
  }

  int32_t PrgRamOffset(uint16_t cpu, bool) const override {
    if (ramOff_) return -1;
    const uint8_t chr = ChrLines(cpu);
    const uint32_t within = cpu & 0x1FFFu;
    switch (wiring_) {
      case kSorom:
        if (chr & 0x08) return NesRamOffset(within, size_.prgRamBytes);
        if (size_.prgVolatileBytes == 0) return -1;
        return static_cast<int32_t>(size_.prgRamBytes + within % size_.prgVolatileBytes);
      case kSxrom: {
        const uint32_t page = (chr >> 2) & 3u;
        return NesRamOffset(page * 0x2000u + within, NesWorkRamBytes(size_));
      }
      case kSurom: return NesSingleRamOffset(cpu, size_);
      default:
        if (size_.chrRam && (chr & 0x10)) return -1;
        return NesSingleRamOffset(cpu, size_);
    }
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  static constexpr uint8_t kEmpty = 0x10;  // marker bit: the fifth write brings it to bit 0
  static constexpr unsigned kSurom = 1, kSorom = 2, kSxrom = 4;

  // The character bank register whose upper bits stand on the CHR lines while the
  // cartridge sees `address` (A12 is PPU A12 too).
  uint8_t ChrLines(uint16_t address) const { return (control_ & 0x10) && (address & 0x1000) ? chr1_ : chr0_; }

  NesBoardSize size_;
  bool revisionA_;
  unsigned wiring_;
  uint8_t shift_ = kEmpty;
  uint8_t control_ = 0x0C;
  uint8_t chr0_ = 0, chr1_ = 0, prg_ = 0, ramOff_ = 0;
  bool a17Straight_ = false;
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc1(const NesBoardSize& size) {
  return std::make_unique<Mmc1>(size);
}

std::unique_ptr<NesMapper> MakeMmc1A(const NesBoardSize& size) {
  NesBoardSize a = size;
  a.mapper = 155;
  return std::make_unique<Mmc1>(a);
}

}  // namespace ostrel::sim
