// Camerica BF9096 (mapper 232, the Quattro multicarts): two latches, each taken
// when the select ends the write; the ROM is kept off the bus (no conflict).
// 0x8000-0xBFFF: [...B B...] the 64 kB block; 0xC000-0xFFFF: [.... ..PP] the 16 kB
// page in it. 0x8000 shows page PP of the block, 0xC000 its last page (3). On the
// Aladdin Deck Enhancer (submapper 1) the two block bits reach the ROM crossed:
// D4 drives PRG A16, D3 PRG A17. 8 kB of character RAM. Both latches come up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Quattro final : public NesMapper {
 public:
  explicit Quattro(const NesBoardSize& size) : size_(size), aladdin_(NesBoardSubmapper(232, size) == 1) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t page = (cpu & 0x4000) ? 3u : page_;
    return NesBankOffset(block_ * 4 + page, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    if (cpu & 0x4000) {
      page_ = value & 3u;
      return;
    }
    const uint32_t d3 = (value >> 3) & 1u, d4 = (value >> 4) & 1u;
    block_ = aladdin_ ? (d3 << 1) | d4 : (d4 << 1) | d3;
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }

 private:
  NesBoardSize size_;
  bool aladdin_;
  uint32_t block_ = 0, page_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeQuattro(const NesBoardSize& size) {
  return std::make_unique<Quattro>(size);
}

}  // namespace ostrel::sim
