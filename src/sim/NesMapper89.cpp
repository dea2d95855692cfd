// Sunsoft-2 (a latch chip at 0x8000-0xFFFF loaded when the select ends the write;
// the ROM drives the bus meanwhile, so it takes the written value ANDed with the
// ROM byte) on its two boards. Both fix the last 16 kB bank at 0xC000 and take the
// 16 kB bank at 0x8000 from bits 4-6:
//   mapper 89 (Sunsoft-3 board, Tenka no Goikenban): [CPPP MCCC], the 8 kB
//     character ROM bank in bits 0-2 with its fourth bit in bit 7, bit 3 the
//     one-screen nametable page.
//   mapper 93 (Sunsoft-3R board, Fantasy Zone, Shanghai): [.PPP ...E], 8 kB of
//     character RAM that answers (read and written) only while bit 0 is set.
// The latch comes up clear, the character RAM off.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Sunsoft2 final : public NesMapper {
 public:
  explicit Sunsoft2(const NesBoardSize& size) : size_(size), ramBoard_(size.mapper == 93) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = (cpu & 0x4000) ? size_.prgBytes / 0x4000 - 1 : (latch_ >> 4) & 7u;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t bank = ramBoard_ ? 0 : (latch_ & 7u) | ((latch_ >> 4) & 8u);
    return NesBankOffset(bank, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override { latch_ = value; }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return true; }
  bool ChrDriven(uint16_t) const override { return !ramBoard_ || (latch_ & 1); }
  bool ChrWritable() const override { return !ramBoard_ || (latch_ & 1); }

 private:
  NesBoardSize size_;
  bool ramBoard_;
  uint8_t latch_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeSunsoft2(const NesBoardSize& size) {
  return std::make_unique<Sunsoft2>(size);
}

}  // namespace ostrel::sim
