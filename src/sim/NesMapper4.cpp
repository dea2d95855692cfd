// MMC3 (mapper 4, TxROM boards): even addresses of 0x8000-0x9FFF select one of
// eight bank registers (bits 0-2) and the PRG and CHR layouts (bits 6, 7); odd
// addresses write the selected register. R6/R7 are 8 kB program banks, the last
// two program banks are fixed; R0/R1 are 2 kB and R2-R5 1 kB character banks.
// 0xA001 bit 7 turns the work RAM at 0x6000 on, bit 6 protects it from writes.
// The chip samples on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Mmc3 final : public NesMapper {
 public:
  explicit Mmc3(const NesBoardSize& size) : size_(size) {}

  void Write(uint16_t cpu, uint8_t value) override {
    switch (cpu & 0xE001) {
      case 0x8000: select_ = value; break;
      case 0x8001: regs_[select_ & 7] = value; break;
      case 0xA000: mirroring_ = value & 1; break;
      case 0xA001: ramControl_ = value; break;
      default: break;  // the scanline counter: not modelled
    }
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t banks = size_.prgBytes / 0x2000;
    uint32_t secondLast = banks - 2, last = banks - 1;
    bool swapped = select_ & 0x40;
    uint32_t bank;
    switch ((cpu >> 13) & 3) {
      case 0: bank = swapped ? secondLast : regs_[6]; break;
      case 1: bank = regs_[7]; break;
      case 2: bank = swapped ? regs_[6] : secondLast; break;
      default: bank = last; break;
    }
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = (ppu & 0x1FFFu) ^ ((select_ & 0x80) ? 0x1000u : 0u);
    uint32_t slot = a >> 10;  // 1 kB slot 0..7
    uint32_t bank;
    if (slot < 4)
      bank = (regs_[slot / 2] & 0xFEu) + (slot & 1);  // R0, R1: 2 kB pairs
    else
      bank = regs_[2 + (slot - 4)];
    return NesBankOffset(bank, 0x400, a & 0x3FFu, size_.chrBytes);
  }

  int32_t PrgRamOffset(uint16_t cpu, bool write) const override {
    if (!(ramControl_ & 0x80) || (write && (ramControl_ & 0x40))) return -1;
    return NesRamOffset(cpu & 0x1FFFu, size_.prgRamBytes);
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t select_ = 0;
  std::array<uint8_t, 8> regs_{};
  uint8_t mirroring_ = 0;
  uint8_t ramControl_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc3(const NesBoardSize& size) {
  return std::make_unique<Mmc3>(size);
}

}  // namespace ostrel::sim
