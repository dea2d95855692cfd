// Irem TAM-S1 (mapper 97, Kaiketsu Yanchamaru): the chip fixes the last 16 kB bank
// at 0x8000 and switches 16 kB at 0xC000 from a register at 0x8000-0xBFFF
// ([MM.. PPPP]: bits 0-3 the bank, bits 6-7 the nametables), taken on the falling
// CPU clock of the write; the ROM is kept off the bus (no conflict). 0xC000-0xFFFF
// takes no write. Character ROM 8 kB, unbanked. The register comes up clear.
#include "sim/NesMapper.h"

namespace ostrel::sim {

namespace {

class IremTamS1 final : public NesMapper {
 public:
  explicit IremTamS1(const NesBoardSize& size) : size_(size) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    const uint32_t bank = (cpu & 0x4000) ? reg_ & 0x0Fu : size_.prgBytes / 0x4000 - 1;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    return NesBankOffset(0, 0, ppu & 0x1FFFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override {
    if (!(cpu & 0x4000)) reg_ = value;
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }

 private:
  NesBoardSize size_;
  uint8_t reg_ = 0;
};

}  // namespace

std::unique_ptr<NesMapper> MakeIremTamS1(const NesBoardSize& size) {
  return std::make_unique<IremTamS1>(size);
}

}  // namespace ostrel::sim
