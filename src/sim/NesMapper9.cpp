// MMC2 (mapper 9, PxROM boards): 0xA000 selects the 8 kB program bank at 0x8000,
// the last three 8 kB banks are fixed at 0xA000-0xFFFF. Two 4 kB character
// windows each have two bank registers (0xB000/0xC000 for 0x0000, 0xD000/0xE000
// for 0x1000) and a latch picking one of them: a picture read of 0x0FD8 or
// 0x1FD8-0x1FDF selects the first, of 0x0FE8 or 0x1FE8-0x1FEF the second, once
// the read has ended. 0xF000 (the mirroring) does not matter to a dump. The chip
// samples on the falling CPU clock of a write cycle.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Mmc2 final : public NesMapper {
 public:
  explicit Mmc2(const NesBoardSize& size) : size_(size) {}

  void Write(uint16_t cpu, uint8_t value) override {
    switch (cpu & 0xF000) {
      case 0xA000: prg_ = value & 0x0F; break;
      case 0xB000: chr_[0] = value & 0x1F; break;
      case 0xC000: chr_[1] = value & 0x1F; break;
      case 0xD000: chr_[2] = value & 0x1F; break;
      case 0xE000: chr_[3] = value & 0x1F; break;
      default: break;
    }
  }

  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t banks = size_.prgBytes / 0x2000;
    uint32_t slot = (cpu >> 13) & 3;
    uint32_t bank = slot == 0 ? prg_ : banks - 4 + slot;
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    bool high = ppu & 0x1000;
    uint32_t bank = high ? chr_[latch_[1] ? 3 : 2] : chr_[latch_[0] ? 1 : 0];
    return NesBankOffset(bank, 0x1000, ppu & 0x0FFFu, size_.chrBytes);
  }

  void ChrFetched(uint16_t ppu) override {
    if (ppu == 0x0FD8) latch_[0] = false;
    if (ppu == 0x0FE8) latch_[0] = true;
    if ((ppu & 0x1FF8) == 0x1FD8) latch_[1] = false;
    if ((ppu & 0x1FF8) == 0x1FE8) latch_[1] = true;
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t prg_ = 0;
  std::array<uint8_t, 4> chr_{};
  std::array<bool, 2> latch_{{true, true}};
};

}  // namespace

std::unique_ptr<NesMapper> MakeMmc2(const NesBoardSize& size) {
  return std::make_unique<Mmc2>(size);
}

}  // namespace ostrel::sim
