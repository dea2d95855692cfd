// MMC1 (mapper 1, SxROM boards): a five-bit serial port. Each write shifts bit 0
// in; the fifth write moves the value into the register chosen by A13-A14
// (control, CHR bank 0, CHR bank 1, PRG bank). A write with bit 7 set clears the
// shift register and sets the control's PRG mode to 3. The chip samples the data
// on the falling CPU clock of a write cycle. Bit 4 of the PRG register set turns
// the work RAM at 0x6000 off; on SNROM (8 kB of character RAM) bit 4 of the
// character bank in use for the address's A12 turns it off as well.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Mmc1 final : public NesMapper {
 public:
  explicit Mmc1(const NesBoardSize& size) : size_(size) {}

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
        ramOff_ = reg & 0x10;
        break;
    }
    shift_ = kEmpty;
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t within = cpu & 0x3FFFu;
    bool high = cpu & 0x4000;
    uint32_t last = size_.prgBytes / 0x4000 - 1;
    uint32_t bank;
    switch ((control_ >> 2) & 3) {
      case 0:
      case 1: bank = (prg_ & 0x0Eu) + (high ? 1 : 0); break;  // 32 kB at a time
      case 2: bank = high ? prg_ : 0; break;                  // first bank fixed low
      default: bank = high ? last : prg_; break;              // last bank fixed high
    }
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
    if (size_.chrRam) {
      uint8_t chr = (control_ & 0x10) && (cpu & 0x1000) ? chr1_ : chr0_;
      if (chr & 0x10) return -1;
    }
    return NesRamOffset(cpu & 0x1FFFu, size_.prgRamBytes);
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  static constexpr uint8_t kEmpty = 0x10;  // marker bit: the fifth write brings it to bit 0
  NesBoardSize size_;
  uint8_t shift_ = kEmpty;
  uint8_t control_ = 0x0C;
  uint8_t chr0_ = 0, chr1_ = 0, prg_ = 0, ramOff_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc1(const NesBoardSize& size) {
  return std::make_unique<Mmc1>(size);
}

}  // namespace ostrel::sim
