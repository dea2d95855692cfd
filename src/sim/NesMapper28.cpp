// Action 53 (mapper 28): a multicart mapper with four registers. A write at
// 0x5000-0x5FFF (below the program ROM, taken on the falling CPU clock) chooses
// which one writes at 0x8000-0xFFFF reach, by bits 7 and 0: 0x00 the character
// RAM bank, 0x01 the inner program bank, 0x80 the mode, 0x81 the outer bank. The
// data writes are taken when the select ends them; the ROM is kept off the bus
// (no conflict).
//   character [...M ..CC]: CC the 8 kB bank of 32 kB character RAM; M the
//     one-screen page while the mode's nametables are one-screen.
//   inner [...M PPPP]: the game's 16 kB (or 32 kB) bank inside its block.
//   mode [..GG PPMM]: MM the nametables (0/1 one-screen, 2 vertical, 3
//     horizontal), PP the program mode (0/1 32 kB, 2 the block's first 16 kB fixed
//     at 0x8000 and 0xC000 switched, 3 0x8000 switched and the block's last 16 kB
//     fixed at 0xC000), GG the game's size (32, 64, 128 or 256 kB): the inner
//     bank's bits above the size come from the outer bank.
//   outer [OOOO OOOO]: the 32 kB block, PRG A15-A22.
// At power-on the outer bank holds all ones and the mode is 32 kB: the last 32 kB
// show, with the last 16 kB at 0xC000.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Action53 final : public NesMapper {
 public:
  explicit Action53(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const unsigned mode = (mode_ >> 2) & 3u, sizeBits = (mode_ >> 4) & 3u;
    const bool upper = cpu & 0x4000;
    // The game's 16 kB bank: in 32 kB modes the inner bank counts 32 kB and A14 is
    // the CPU's; in the UNROM modes one half is the block's first or last bank.
    uint32_t bank;  // in 16 kB, before the outer bank's bits are put above the size
    if (mode < 2)
      bank = (uint32_t(inner_) << 1) | (upper ? 1u : 0u);
    else if (mode == 2)
      bank = upper ? inner_ : 0u;
    else
      bank = upper ? 0x1Fu : inner_;
    const uint32_t low = sizeBits + 1;  // bits of the 16 kB bank the game owns
    const uint32_t ownMask = (1u << low) - 1;
    const uint32_t full = (uint32_t(outer_) << 1 & ~ownMask) | (bank & ownMask);
    return NesBankOffset(full, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(chr_ & 3u, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
  bool WriteLow(uint16_t cpu, uint8_t value) override {
    if ((cpu & 0x7000) != 0x5000) return false;
    select_ = value & 0x81;
    return true;
  }
  void Write(uint16_t, uint8_t value) override {
    switch (select_) {
      case 0x00: chr_ = value; break;
      case 0x01: inner_ = value & 0x0F; break;
      case 0x80: mode_ = value; break;
      default: outer_ = value; break;
    }
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }

 private:
  NesBoardSize size_;
  uint8_t select_ = 0x81;
  uint8_t chr_ = 0, inner_ = 0, mode_ = 0, outer_ = 0xFF;
};

}  // namespace

std::unique_ptr<NesMapper> MakeAction53(const NesBoardSize& size) {
  return std::make_unique<Action53>(size);
}

}  // namespace ostrel::sim
