// NROM (mapper 0): no banking at all. 16 kB of program ROM appear twice in the
// CPU window, 32 kB once; 8 kB of character ROM or RAM sit at 0x0000..0x1FFF.
// Writes to the ROM area go nowhere.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Nrom final : public NesMapper {
 public:
  explicit Nrom(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(0, 0, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t) override {}
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool HasRegisters() const override { return false; }

 private:
  NesBoardSize size_;
};

}  // namespace

std::unique_ptr<NesMapper> MakeNrom(const NesBoardSize& size) {
  return std::make_unique<Nrom>(size);
}

}  // namespace ostrel::sim
