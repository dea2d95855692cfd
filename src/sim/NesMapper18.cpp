// Jaleco SS88006 (mapper 18): registers decoded by A12-A14 and A0-A1, each taking
// four bits. 0x8000/0x8001 are the low and high nibble of the 8 kB program bank
// at 0x8000, 0x8002/0x8003 the one at 0xA000, 0x9000/0x9001 the one at 0xC000;
// the last 8 kB are fixed at 0xE000 (up to 512 kB). 0xA000-0xD003 hold the eight
// 1 kB character banks, two nibbles each (up to 256 kB); 0xE000-0xF003 the IRQ
// counter, mirroring and sound. The chip samples on the falling CPU clock.
#include <array>

#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Ss88006 final : public NesMapper {
 public:
  explicit Ss88006(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t slot = (cpu >> 13) & 3;
    uint32_t bank = slot == 3 ? size_.prgBytes / 0x2000 - 1 : prg_[slot];
    return NesBankOffset(bank, 0x2000, cpu & 0x1FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 10], 0x400, a & 0x3FFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    const int group = (cpu >> 12) & 7;  // 0x8000 -> 0 ... 0xF000 -> 7
    const int reg = cpu & 3;
    const bool high = reg & 1;
    const uint8_t nibble = value & 0x0F;
    auto put = [&](uint8_t& r) {
      r = high ? uint8_t((r & 0x0F) | (nibble << 4)) : uint8_t((r & 0xF0) | nibble);
    };
    if (group == 0) {
      put(prg_[reg >> 1]);
    } else if (group == 1) {
      if (reg < 2) put(prg_[2]);  // 0x9002: RAM protect
    } else if (group <= 5) {
      put(chr_[(group - 2) * 2 + (reg >> 1)]);
    }
    // 0xE000-0xF003: IRQ, mirroring, sound; not modelled
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  std::array<uint8_t, 3> prg_{};
  std::array<uint8_t, 8> chr_{};
};

}  // namespace

std::unique_ptr<NesMapper> MakeSs88006(const NesBoardSize& size) {
  return std::make_unique<Ss88006>(size);
}

}  // namespace ostrel::sim
