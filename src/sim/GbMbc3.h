#pragma once
// The MBC3 bank controller, optionally with its real-time clock (a 32768 Hz crystal
// and the battery on the board). Writes latch on the rising write strobe:
// 0x0000-0x1FFF enables RAM and clock when the low nibble is 0xA, 0x2000-0x3FFF is
// the 7-bit ROM bank (0 reads as 1), 0x4000-0x5FFF selects what the window
// 0xA000-0xBFFF shows (RAM banks 0x00-0x03, clock registers 0x08-0x0C), and writing
// 0x00 then 0x01 to 0x6000-0x7FFF latches the running clock into the registers that
// reads show. The clock registers: seconds (6 bits), minutes (6), hours (5), day
// counter low byte, and a control byte with the day counter's bit 8 (bit 0), the
// halt bit (bit 6, the clock stands while it is set) and the day carry (bit 7, set
// when the 9-bit day counter overflows; it stays set until written as 0). A write
// to a register reaches the running clock; reads show the latched copy, which a
// write updates too. The disabled window reads 0xFF.
//
// The MBC30 is the same chip grown: its ROM bank register takes all eight bits (256
// banks, 4 MB) and the selection at 0x4000 reaches RAM banks 0x00-0x07 (64 kB); an
// MBC3 ignores bit 7 of the ROM bank and shows no RAM for banks 0x04-0x07.
#include <cstdint>
#include <functional>

#include "sim/GbCartridge.h"

namespace ostrel::sim {

// The five clock registers in selection order (0x08 to 0x0C).
struct GbClock {
  uint8_t seconds = 0;
  uint8_t minutes = 0;
  uint8_t hours = 0;
  uint8_t dayLow = 0;
  uint8_t dayHigh = 0;  // bit 0 day bit 8, bit 6 halt, bit 7 day carry
};

class GbMbc3 final : public GbCartridge {
 public:
  // `clock` gives the time in whole seconds (UNIX time by default); the board's
  // clock advances with it.
  GbMbc3(std::vector<uint8_t> rom, size_t ramSize, bool battery, bool hasClock, bool mbc30 = false);
  std::string ChipName() const override {
    return std::string(mbc30_ ? "MBC30" : "MBC3") + (hasClock_ ? " with clock" : "");
  }
  bool LatchRegister(uint16_t address, uint8_t value) override;
  std::optional<uint8_t> ReadRam(uint16_t address) const override;
  bool WriteRam(uint16_t address, uint8_t value) override;

  bool KeepsClock() const override { return hasClock_ && battery_; }
  std::vector<uint8_t> ClockFooter(int64_t now) const override;
  bool LoadClockFooter(const std::vector<uint8_t>& footer, int64_t now) override;
  // The time source; the running clock is brought up to date first.
  void SetTimeSource(std::function<int64_t()> now);
  // The running clock now, and setting it (as the battery kept it).
  GbClock Running() const;
  void SetRunning(const GbClock& clock);

 private:
  size_t HighBank() const override { return romBank_; }
  long RamIndex(uint16_t address) const;
  // Adds the seconds passed since the last look while the clock runs.
  void Advance() const;
  static void Tick(GbClock& c);

  bool hasClock_;
  bool mbc30_;
  bool ramEnabled_ = false;
  uint8_t romBank_ = 1;
  uint8_t select_ = 0;
  uint8_t lastLatchWrite_ = 0xFF;
  std::function<int64_t()> now_;
  mutable GbClock running_;
  mutable int64_t last_ = 0;
  GbClock latched_;
};

}  // namespace ostrel::sim
