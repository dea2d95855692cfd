// Camerica (mapper 71, BF909x boards, 128 or 256 kB): a latch at 0xC000-0xFFFF
// holds the 16 kB program bank seen at 0x8000 (bits 0-3); the last bank is fixed
// at 0xC000. On the Fire Hawk board 0x8000-0x9FFF picks the one-screen page, and
// A0 of a write at 0xE000-0xFFFF drives the lockout-chip stun latch; the other
// registers are not modelled. Character memory is 8 kB of RAM. The ROM is
// disabled during writes (no bus conflict); the latch loads when the select ends
// the write.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Camerica final : public NesMapper {
 public:
  explicit Camerica(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t last = size_.prgBytes / 0x4000 - 1;
    uint32_t bank = (cpu & 0x4000) ? last : bank_;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    if (cpu & 0x4000) bank_ = value & 0x0F;
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }

 private:
  NesBoardSize size_;
  uint8_t bank_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeCamerica(const NesBoardSize& size) {
  return std::make_unique<Camerica>(size);
}

}  // namespace ostrel::sim
