// Mapper 185: CNROM with only 8 kB of character ROM, used as copy protection. The
// 74HC161 latch at 0x8000-0xFFFF (loaded when the select ends the write; the ROM
// drives the bus meanwhile, a bus conflict) is [..DC ..BA]: A and B go to pins 27
// and 26 of the character ROM (a Sharp LH2367 or alike), which the maker made two
// chip selects: the ROM drives its data lines only while they hold the chip's own
// number, and its outputs float otherwise (the picture bus reads as nothing
// drives it). C and D feed the security diodes. The number is the NES 2.0
// submapper less 4: submapper 4 answers to 0, 5 to 1, 6 to 2, 7 to 3. A file
// without one gets the Mighty Bomb Jack chip (1). The latch comes up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class CnromKeyed final : public NesMapper {
 public:
  explicit CnromKeyed(const NesBoardSize& size) : size_(size), key_(uint8_t(NesBoardSubmapper(185, size) - 4)) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    return NesBankOffset(0, 0, cpu & 0x7FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t, uint8_t value) override { latch_ = value; }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return true; }
  bool ChrDriven(uint16_t) const override { return (latch_ & 3u) == key_; }

 private:
  NesBoardSize size_;
  uint8_t key_;
  uint8_t latch_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeCnromKeyed(const NesBoardSize& size) {
  return std::make_unique<CnromKeyed>(size);
}

}  // namespace ostrel::sim
