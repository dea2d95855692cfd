// Irem 74161/32 with character RAM (mapper 77, Napoleon Senki): one latch at
// 0x8000-0xFFFF, loaded as the select ends the write, with the ROM driving the bus
// as well (a bus conflict). Bits 0-3 pick the 32 kB program bank (up to 512 kB),
// bits 4-7 the 2 kB character ROM bank at PPU 0x0000-0x07FF (up to 32 kB). The rest
// of the pattern tables, 0x0800-0x1FFF, is 6 kB of an 8 kB static RAM whose other
// 2 kB gives the board four name tables; the card sees the pattern-table part only.
// The RAM takes every picture-bus write there; the ROM ignores writes.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

constexpr uint32_t kRomWindow = 0x0800;
constexpr uint32_t kRamBytes = 0x1800;

class Irem7416132 final : public NesLatchBoard {
 public:
  explicit Irem7416132(const NesBoardSize& size) : NesLatchBoard(size, true) {}
  uint32_t PrgOffset(uint16_t cpu) const override { return Prg32k(reg_ & 0x0Fu, cpu); }
  uint32_t ChrOffset(uint16_t ppu) const override {
    const uint32_t a = ppu & 0x1FFFu;
    if (size_.chrRam) return a % size_.chrBytes;  // a file without the ROM: the RAM alone
    if (a < kRomWindow) return NesBankOffset(reg_ >> 4, kRomWindow, a, size_.chrBytes);
    return size_.chrBytes + (a - kRomWindow);
  }
  uint32_t ChrRamBesideRom() const override { return kRamBytes; }
};

}  // namespace

std::unique_ptr<NesMapper> MakeIrem74161(const NesBoardSize& size) {
  return std::make_unique<Irem7416132>(size);
}

}  // namespace ostrel::sim
