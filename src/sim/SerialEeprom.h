#pragma once
// The two-wire serial EEPROMs of the Bandai boards, as their data sheets describe
// them: Xicor's X24C01 (128 bytes) and the 24C02 (256 bytes, Atmel AT24C02 and
// the like). The chip sees two lines: SCL, driven by the board, and SDA, which
// both sides may pull low (an open drain with a pull-up: the level is low while
// either pulls).
//
// What both chips share:
//   - START: SDA falls while SCL is high; STOP: SDA rises while SCL is high. SDA
//     moves only while SCL is low otherwise; a START anywhere begins a new
//     command, a STOP anywhere ends it.
//   - Bytes go most significant bit first, one bit a clock: the receiver samples
//     SDA while SCL is high. The ninth clock of every byte is the acknowledge: the
//     receiver pulls SDA low through it (the chip after every byte it takes; the
//     board after every byte it reads and wants another). The sender lets SDA go
//     for that clock.
//   - A byte read is followed by the next one (a sequential read) as long as the
//     board acknowledges; the address counter steps through the whole memory and
//     rolls over from the last cell to the first. Without the acknowledge the chip
//     lets SDA go and waits for the STOP.
//   - Written bytes go to a page buffer; the low address bits step within the page
//     and roll over inside it (a fifth byte of a four-byte page lands on the
//     first). The STOP after an acknowledged byte starts the write cycle (tWR, up
//     to 10 ms on the real chips), which puts the page's bytes in the memory;
//     meanwhile the chip's inputs are off: it answers nothing, acknowledges
//     nothing, so the board asks again until it does (acknowledge polling). A STOP
//     in the middle of a byte, or a START before the STOP, writes nothing.
// Where they differ:
//   - X24C01: no device address. The first byte after a START is the word address
//     in its upper seven bits (A6 first) and the R/W bit (1: read) last. A read
//     starts at that address right after the acknowledge; a write takes up to four
//     bytes (the page is the address's upper five bits).
//   - 24C02: the first byte is the device address 1010 A2 A1 A0 R/W (the board ties
//     A2-A0 low: 0xA0 to write, 0xA1 to read); another device address is not
//     acknowledged and the chip waits for the next START. A write names the word
//     address (eight bits) in the second byte, then takes up to eight bytes of a
//     page. A read reads from the address counter (the cell after the last one
//     accessed), so a random read is a write of the word address alone followed by
//     a START and the read's device address.
// The write cycle is counted in SCL clocks, not in time: the board's polling clocks
// the chip, and a real board's register writes pass the time the same way.
#include <cstdint>
#include <vector>

namespace ostrel::sim {

class SerialEeprom {
 public:
  enum class Chip { X24C01, C24C02 };
  // SCL clocks the write cycle lasts: a few rounds of acknowledge polling.
  static constexpr int kWriteCycleClocks = 64;

  // `cells` is the memory (kept by its owner: what a save file holds), 128 or 256
  // bytes.
  SerialEeprom(Chip chip, std::vector<uint8_t>& cells);

  // The lines after a change: SCL and what the board does with SDA (true: lets it
  // go). A change of both at once is taken as SDA first, then SCL.
  void Lines(bool scl, bool boardSda);
  // The SDA level as it stands: low while the board or the chip pulls it.
  bool Sda() const { return boardSda_ && out_; }
  bool Busy() const { return busy_ > 0; }
  Chip Kind() const { return chip_; }

 private:
  enum class Stage {
    Standby,   // waiting for a START
    Address,   // the first byte (device address, or the X24C01's word address and R/W)
    Word,      // the 24C02's word address
    Data,      // bytes to write
    Send,      // bytes to read out
  };

  void Start();
  void Stop();
  void ClockRises();
  void ClockFalls();
  // A byte received: what it means, and whether the chip acknowledges it.
  bool Take(uint8_t byte);
  uint32_t PageBytes() const { return chip_ == Chip::X24C01 ? 4 : 8; }
  uint32_t Size() const { return uint32_t(cells_.size()); }

  Chip chip_;
  std::vector<uint8_t>& cells_;
  bool scl_ = false, boardSda_ = true;
  bool out_ = true;  // false while the chip pulls SDA low
  int busy_ = 0;     // SCL clocks left of the write cycle
  Stage stage_ = Stage::Standby;
  Stage next_ = Stage::Standby;  // the stage after this byte's acknowledge clock
  int clock_ = 0;                // SCL rises counted in the byte (1-8 the bits, 9 the acknowledge)
  uint8_t shift_ = 0;            // the byte coming in, or going out
  bool acknowledge_ = false;     // the chip acknowledges the byte received
  uint32_t address_ = 0;         // the address counter
  std::vector<uint8_t> page_;    // the page buffer
  std::vector<bool> loaded_;     // its cells written since the command began
};

}  // namespace ostrel::sim
