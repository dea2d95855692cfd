// Jaleco JF-17 (mapper 72) and JF-19 (mapper 92): a 74161 takes D4-D7 when the
// select ends a write at 0x8000-0xFFFF (the ROM drives the bus meanwhile, so it
// sees the written value ANDed with the ROM byte). Its Q3 (D7) clocks one 74174
// and its Q2 (D6) another; each takes D0-D3 on its clock's rising edge: the
// program bank when D7 goes from 0 to 1, the 8 kB character bank when D6 does. Its
// Q1/Q0 drive the µPD7756 speech chip, not modelled.
//   JF-17: the 16 kB bank at 0x8000 (three bits), the last bank fixed at 0xC000.
//   JF-19: the first bank fixed at 0x8000, the 16 kB bank (four bits) at 0xC000.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Jaleco7417 final : public NesMapper {
 public:
  explicit Jaleco7417(const NesBoardSize& size) : size_(size), highSwitched_(size.mapper == 92) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const bool upper = cpu & 0x4000;
    uint32_t bank;
    if (highSwitched_)
      bank = upper ? prg_ : 0;
    else
      bank = upper ? size_.prgBytes / 0x4000 - 1 : prg_ & 7u;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(chr_, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override {
    const uint8_t q = value >> 4;
    if ((q & 8) && !(q161_ & 8)) prg_ = value & 0x0F;
    if ((q & 4) && !(q161_ & 4)) chr_ = value & 0x0F;
    q161_ = q;
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return true; }

 private:
  NesBoardSize size_;
  bool highSwitched_;
  uint8_t q161_ = 0;
  uint8_t prg_ = 0, chr_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeJaleco7417(const NesBoardSize& size) {
  return std::make_unique<Jaleco7417>(size);
}

}  // namespace ostrel::sim
