// 100-in-1 multicart (mapper 15, K-1029/K-1030P boards): one 10-bit register at
// 0x8000-0xFFFF. Address lines A0-A1 give the banking mode (0 NROM-256, 1 UNROM
// with the top bank of the 128 kB block fixed at 0xC000, 2 NROM-64, 3 NROM-128);
// data bits 0-5 the 16 kB bank (up to 1 MB), bit 6 the mirroring and bit 7 the
// 8 kB half in mode 2. The 8 kB of character RAM is write-protected in modes 0
// and 3. No bus conflict; the register loads when the select ends the write. At
// power-on every bit is clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class Multicart100 final : public NesMapper {
 public:
  explicit Multicart100(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t bank = value_ & 0x3Fu;
    bool high = cpu & 0x4000;
    uint32_t within = cpu & 0x3FFFu;
    switch (mode_) {
      case 0: bank = high ? (bank | 1u) : bank; break;
      case 1: bank = high ? (bank | 7u) : bank; break;
      case 2: within = ((value_ >> 7) & 1u) * 0x2000u + (cpu & 0x1FFFu); break;
      default: break;
    }
    return NesBankOffset(bank, 0x4000, within, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    mode_ = cpu & 3;
    value_ = value;
  }
  Latch LatchEdge() const override { return Latch::SelectRise; }
  bool ChrWritable() const override { return mode_ == 1 || mode_ == 2; }

 private:
  NesBoardSize size_;
  uint8_t mode_ = 0;
  uint8_t value_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeMulticart100(const NesBoardSize& size) {
  return std::make_unique<Multicart100>(size);
}

}  // namespace ostrel::sim
