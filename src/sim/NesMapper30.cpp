// UNROM 512 (mapper 30, RetroUSB, InfiniteNESLives, Broke Studio): a latch
// [MCCP PPPP] taken when the select ends the write: bits 0-4 the 16 kB program
// bank at 0x8000 (the last bank fixed at 0xC000), bits 5-6 the 8 kB bank of the
// 32 kB character RAM, bit 7 the one-screen page. Two configurations:
//   not flashable (submapper 2, and submapper 0 without the battery flag): the
//     latch answers at 0x8000-0xFFFF and the ROM drives the bus during the write
//     (a bus conflict: the latch takes the written value ANDed with the ROM byte);
//   self-flashable (submappers 1, 3, 4, and 0 with the battery flag): the ROM is
//     kept off the bus (no conflict), the latch answers at 0xC000-0xFFFF only, and
//     0x8000-0xBFFF reaches the flash chip's command port. The program memory is
//     held here as a plain ROM behind the latch; the flash chip's commands are not
//     modelled yet and such writes go nowhere.
// The nametables follow the solder pads, which the header's flags 6 bits 3 and 0
// give: 00 horizontal, 01 vertical, 10 one-screen chosen by bit 7, 11 four-screen
// (the board's own RAM). Submapper 3 (Mega Man II 30th Anniversary Edition) takes
// bit 7 as horizontal (0) or vertical (1); submapper 4's LED register is not
// modelled. The latch comes up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Unrom512 final : public NesMapper {
 public:
  enum class Nametables { Horizontal, Vertical, OneScreen, FourScreen, Switched };

  explicit Unrom512(const NesBoardSize& size) : size_(size) {
    const unsigned sub = NesBoardSubmapper(30, size);
    flashable_ = sub == 1 || sub == 3 || sub == 4 || (sub == 0 && size.battery);
    if (sub == 3)
      nametables_ = Nametables::Switched;
    else if (size.fourScreen)
      nametables_ = size.vertical ? Nametables::FourScreen : Nametables::OneScreen;
    else
      nametables_ = size.vertical ? Nametables::Vertical : Nametables::Horizontal;
  }
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = (cpu & 0x4000) ? size_.prgBytes / 0x4000 - 1 : latch_ & 0x1Fu;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(uint32_t(latch_ >> 5) & 3u, 0x2000, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    // On the flashable board 0x8000-0xBFFF is the flash chip's, not the latch's.
    if (flashable_ && !(cpu & 0x4000)) return;
    latch_ = value;
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool BusConflicts() const override { return !flashable_; }

 private:
  NesBoardSize size_;
  bool flashable_ = false;
  Nametables nametables_ = Nametables::Horizontal;
  uint8_t latch_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeUnrom512(const NesBoardSize& size) {
  return std::make_unique<Unrom512>(size);
}

}  // namespace ostrel::sim
