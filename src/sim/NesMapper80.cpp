// Taito X1-005 (mappers 80 and 207): registers at 0x7EF0-0x7EFF below the program
// ROM (A4-A14 decoded, the select high), taken on the falling CPU clock of a write.
//   0x7EF0, 0x7EF1  the 2 kB character banks at 0x0000 and 0x0800 (bits 1-7, in
//                   1 kB units), 0x7EF2-0x7EF5 the 1 kB banks at 0x1000-0x1C00;
//   0x7EF6/7        the mirroring (mapper 80);
//   0x7EF8/9        0xA3 turns the chip's 128 bytes of RAM on, any other value off;
//   0x7EFA/B, 0x7EFC/D, 0x7EFE/F  the 8 kB program banks at 0x8000, 0xA000 and
//                   0xC000; the last 8 kB sit at 0xE000.
// From 0x7EF6 up A0 is not decoded. The RAM answers at 0x7F00-0x7FFF with A7 not
// decoded (0x7F80 shows 0x7F00 again); it is off at power-on. On the mapper 207
// board the chip's character line A17 drives the name-table RAM's A10 instead of
// the ROM, so bit 7 of every character bank is the mirroring and the ROM sees
// 128 kB at most.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class TaitoX1005 final : public NesMapper {
 public:
  explicit TaitoX1005(const NesBoardSize& size) : size_(size), bankMask_(size.mapper == 207 ? 0x7F : 0xFF) {}

  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBanksThenLast8k(cpu, prg_[0], prg_[1], prg_[2], size_.prgBytes);
  }

  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesChr1kOffset(ppu, NesChr2k1kBank(ppu, chr_) & bankMask_, size_.chrBytes);
  }

  // Program ROM writes reach no register of this chip.
  void Write(uint16_t, uint8_t) override {}

  bool WriteLow(uint16_t cpu, uint8_t value) override {
    if ((cpu & 0x7FF0) != 0x7EF0) return false;
    const unsigned reg = cpu & 0x0F;
    if (reg < 6) {
      chr_[reg] = value;
    } else {
      switch (reg & 0x0E) {
        case 0x6: mirroring_ = value; break;
        case 0x8: ramOn_ = value == 0xA3; break;
        case 0xA: prg_[0] = value; break;
        case 0xC: prg_[1] = value; break;
        default: prg_[2] = value; break;
      }
    }
    return true;
  }

  int32_t PrgRamOffset(uint16_t cpu, bool) const override {
    if (!ramOn_ || (cpu & 0x7F00) != 0x7F00) return -1;
    return NesRamOffset(cpu & 0x7Fu, NesWorkRamBytes(size_));
  }

  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint32_t bankMask_;
  std::array<uint8_t, 3> prg_{};
  std::array<uint8_t, 6> chr_{};
  uint8_t mirroring_ = 0;
  bool ramOn_ = false;
};

}  // namespace

std::unique_ptr<NesMapper> MakeTaitoX1005(const NesBoardSize& size) {
  return std::make_unique<TaitoX1005>(size);
}

}  // namespace ostrel::sim
