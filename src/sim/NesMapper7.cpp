// AxROM (mapper 7): a latch holds the 32 kB program bank (bits 0-2) and the
// one-screen mirroring page (bit 4); character memory is 8 kB, unbanked. The ROM
// is disabled during writes on these boards, so there is no bus conflict. The
// latch loads when the select ends the write.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Axrom final : public NesMapper {
 public:
  explicit Axrom(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(bank_, 0x8000, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override {
    bank_ = value & 0x07;
    page_ = (value >> 4) & 1;
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }

 private:
  NesBoardSize size_;
  uint8_t bank_ = 0;
  uint8_t page_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeAxrom(const NesBoardSize& size) {
  return std::make_unique<Axrom>(size);
}

}  // namespace ostrel::sim
