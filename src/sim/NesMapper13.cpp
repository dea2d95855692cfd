// CPROM (mapper 13): 32 kB of program ROM, unbanked, and 16 kB of character RAM.
// A latch at 0x8000-0xFFFF (bits 0-1) picks which 4 kB page of the RAM shows at
// 0x1000-0x1FFF; 0x0000-0x0FFF always shows the first page. The ROM drives the
// bus during the write (a bus conflict); the latch loads when the select ends it.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Cprom final : public NesMapper {
 public:
  explicit Cprom(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(0, 0, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t page = (ppu & 0x1000) ? page_ : 0;
    return NesBankOffset(page, 0x1000, ppu & 0x0FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override { page_ = value & 0x03; }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return true; }

 private:
  NesBoardSize size_;
  uint8_t page_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeCprom(const NesBoardSize& size) {
  return std::make_unique<Cprom>(size);
}

}  // namespace ostrel::sim
