// Bandai FCG (mapper 16): registers decoded by A0-A3 only. 0-7 are 1 kB character
// ROM banks (up to 256 kB), 8 the 16 kB program bank at 0x8000 (bits 0-3, up to
// 256 kB; the last bank is fixed at 0xC000), 9 the mirroring, A-C the IRQ counter.
// The chip samples on the falling CPU clock of a write cycle. Two chips, two
// address ranges:
//   FCG-1 / FCG-2 (submapper 4): the registers answer at 0x6000-0x7FFF only, write
//     cycles with the select high; a write at 0x8000 and up reaches nothing. No
//     EEPROM, no work RAM.
//   LZ93D50 (submapper 5, and the board the bench holds for submapper 0 and iNES
//     1.0 files): the registers answer at 0x8000-0xFFFF only. The board carries a
//     256-byte 24C02 serial EEPROM where the header gives it battery-kept memory,
//     or none. Mapper 159 is the same board with a 128-byte X24C01 (always fitted).
//     Register D drives the EEPROM's lines: bit 5 SCL, bit 6 SDA, bit 7 the read
//     enable, which lets SDA go (the board's side of the open drain released) and
//     puts the SDA level on D4 of every read at 0x6000-0x7FFF; the other data lines
//     of those reads float, and with bit 7 clear nothing answers there. After power-up
//     the register is 0 (both lines low).
#include <array>
#include <optional>

#include "sim/NesMapper.h"
#include "sim/SerialEeprom.h"

namespace ostrel::sim {

namespace {

class BandaiFcg final : public NesMapper {
 public:
  explicit BandaiFcg(const NesBoardSize& size)
      : size_(size), low_(size.mapper != 159 && NesBoardSubmapper(16, size) == 4) {}
  uint32_t PrgOffset(uint16_t cpu) const override {
    uint32_t last = size_.prgBytes / 0x4000 - 1;
    uint32_t bank = (cpu & 0x4000) ? last : prg_;
    return NesBankOffset(bank, 0x4000, cpu & 0x3FFFu, size_.prgBytes);
  }
  uint32_t ChrOffset(uint16_t ppu) const override {
    uint32_t a = ppu & 0x1FFFu;
    return NesBankOffset(chr_[a >> 10], 0x400, a & 0x3FFu, size_.chrBytes);
  }
  void Write(uint16_t cpu, uint8_t value) override { Register(cpu, value); }
  bool HasRegisters() const override { return !low_; }
  bool WriteLow(uint16_t cpu, uint8_t value) override {
    if (!low_ || cpu < 0x6000) return false;
    Register(cpu, value);
    return true;
  }
  Latch LatchEdge() const override { return Latch::CpuClockFall; }
  void KeepNonvolatile(std::vector<uint8_t>& cells) override {
    const uint32_t bytes = NesBoardEepromBytes(size_);
    if (low_ || bytes == 0 || cells.size() != bytes) return;
    eeprom_.emplace(size_.mapper == 159 ? SerialEeprom::Chip::X24C01 : SerialEeprom::Chip::C24C02, cells);
  }
  std::optional<uint8_t> ReadLow(uint16_t cpu) const override {
    if (low_ || cpu < 0x6000 || !(control_ & kReadEnable)) return std::nullopt;
    // Without a chip the pull-up holds SDA high.
    const bool sda = eeprom_ ? eeprom_->Sda() : true;
    return sda ? uint8_t(0x10) : uint8_t(0x00);
  }
  uint8_t ReadLowMask(uint16_t) const override { return 0x10; }

 private:
  static constexpr uint8_t kScl = 0x20, kSda = 0x40, kReadEnable = 0x80;

  void Register(uint16_t cpu, uint8_t value) {
    uint8_t reg = cpu & 0x0F;
    if (reg < 8) {
      chr_[reg] = value;
    } else if (reg == 8) {
      prg_ = value & 0x0F;
    } else if (reg == 0xD && !low_) {
      control_ = value;
      const bool sda = (value & kReadEnable) || (value & kSda);
      if (eeprom_) eeprom_->Lines(value & kScl, sda);
    }
    // 9: mirroring; A-C: IRQ
  }

  NesBoardSize size_;
  bool low_;  // the FCG-1/2's registers at 0x6000-0x7FFF
  std::array<uint8_t, 8> chr_{};
  uint8_t prg_ = 0;
  uint8_t control_ = 0;  // register D
  std::optional<SerialEeprom> eeprom_;
};

}  // namespace

std::unique_ptr<NesMapper> MakeBandaiFcg(const NesBoardSize& size) {
  return std::make_unique<BandaiFcg>(size);
}

}  // namespace ostrel::sim
