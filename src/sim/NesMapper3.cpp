// CNROM (mapper 3): a latch selects the 8 kB character ROM bank; the 16 or 32 kB
// of program ROM are unbanked. The ROM drives the bus during the write too, so
// the latch sees the written value ANDed with the ROM byte (a bus conflict). It
// loads when the select ends the write.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Cnrom final : public NesMapper {
 public:
  explicit Cnrom(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(0, 0, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(bank_, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override { bank_ = value & 0x03; }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return true; }

 private:
  NesBoardSize size_;
  uint8_t bank_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeCnrom(const NesBoardSize& size) {
  return std::make_unique<Cnrom>(size);
}

}  // namespace ostrel::sim
