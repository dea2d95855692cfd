// UxROM (mapper 2): a 74HC161 latch (with a 74HC32 gating it) holds the 16 kB
// program bank seen at 0x8000; the last bank is fixed at 0xC000. Character memory
// is 8 kB, unbanked. The ROM stays enabled during a write, so the latch loads the
// written value ANDed with the ROM byte (a bus conflict). It loads when the select
// ends the write.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Uxrom final : public NesMapper {
 public:
  explicit Uxrom(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t last = size_.prgBytes / 0x4000 - 1;
    uint32_t bank = (cpu & 0x4000) ? last : bank_;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override { bank_ = value & 0x0F; }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return true; }

 private:
  NesBoardSize size_;
  uint8_t bank_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeUxrom(const NesBoardSize& size) {
  return std::make_unique<Uxrom>(size);
}

}  // namespace ostrel::sim
