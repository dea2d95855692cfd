// The bench's serial EEPROMs driven line by line, as a board would: the commands of
// the data sheets do what they say (byte and page writes with the page's wrap,
// random, current-address and sequential reads with the counter's roll-over, the
// write cycle that answers nothing until it is over), and a sloppy sequence (bits
// least significant first, an acknowledge clock left out, a STOP inside a byte, a
// START before the STOP, the 24C02 sent another device address) leaves the memory
// other than meant.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "sim/SerialEeprom.h"

namespace ostrel {
namespace {

using sim::SerialEeprom;
using Chip = SerialEeprom::Chip;

// The board's side of the two lines, one line moving at a time.
class Board {
 public:
  explicit Board(SerialEeprom& chip) : chip_(chip) {}

  bool lsbFirst = false;     // the fault: bits the wrong way round
  bool skipAckClock = false;  // the fault: no ninth clock after a byte sent

  void Start() {
    Lines(false, true);
    Lines(true, true);
    Lines(true, false);
    Lines(false, false);
  }
  void Stop() {
    Lines(false, false);
    Lines(true, false);
    Lines(true, true);
  }
  // A byte out; true when the chip pulled SDA low through the acknowledge clock.
  bool Send(uint8_t byte) {
    for (int i = 0; i < 8; ++i) Bit(((byte >> (lsbFirst ? i : 7 - i)) & 1) != 0);
    if (skipAckClock) return true;
    return !Bit(true);
  }
  // A byte in, then the board's acknowledge (another byte wanted) or not.
  uint8_t Receive(bool acknowledge) {
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<uint8_t>(byte << 1 | (Bit(true) ? 1 : 0));
    Bit(!acknowledge);
    return byte;
  }
  // Acknowledge polling: START and `first` until the chip takes it; the tries.
  int Poll(uint8_t first) {
    for (int tries = 1; tries < 1000; ++tries) {
      Start();
      if (Send(first)) return tries;
    }
    return -1;
  }

 private:
  // One clock with SDA at `bit` (true: let go); the level seen while SCL was high.
  bool Bit(bool bit) {
    Lines(false, bit);
    Lines(true, bit);
    const bool seen = chip_.Sda();
    Lines(false, bit);
    return seen;
  }
  void Lines(bool scl, bool sda) { chip_.Lines(scl, sda); }

  SerialEeprom& chip_;
};

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t(0));
  return v;
}

// One command from START to STOP: `write` the bytes at `address` (a page write).
void Write(Board& board, Chip chip, uint8_t address, const std::vector<uint8_t>& bytes) {
  if (chip == Chip::X24C01) {
    ASSERT_GT(board.Poll(uint8_t(address << 1)), 0);
  } else {
    ASSERT_GT(board.Poll(0xA0), 0);
    ASSERT_TRUE(board.Send(address));
  }
  for (uint8_t b : bytes) ASSERT_TRUE(board.Send(b));
  board.Stop();
}

// `count` bytes from `address` in one sequential read.
std::vector<uint8_t> Read(Board& board, Chip chip, uint8_t address, size_t count) {
  if (chip == Chip::X24C01) {
    EXPECT_GT(board.Poll(uint8_t(address << 1 | 1)), 0);
  } else {
    EXPECT_GT(board.Poll(0xA0), 0);
    EXPECT_TRUE(board.Send(address));
    board.Start();
    EXPECT_TRUE(board.Send(0xA1));
  }
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(board.Receive(i + 1 < count));
  board.Stop();
  return out;
}

struct ChipCase {
  const char* name;
  Chip chip;
  size_t bytes, page;
};
const ChipCase kChips[] = {{"X24C01", Chip::X24C01, 128, 4}, {"24C02", Chip::C24C02, 256, 8}};

TEST(SimSerialEeprom, PageWritesWrapInsideThePageAndSequentialReadsRollOver) {
  for (const ChipCase& c : kChips) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> cells = Counting(c.bytes);
    SerialEeprom chip(c.chip, cells);
    Board board(chip);
    // A page and two more bytes from the page's second cell: the last two land on
    // the page's first cells, over what came first.
    const uint8_t page = uint8_t(3 * c.page);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < c.page + 2; ++i) bytes.push_back(uint8_t(0xC0 + i));
    Write(board, c.chip, uint8_t(page + 1), bytes);
    std::vector<uint8_t> expected = Counting(c.bytes);
    for (size_t i = 0; i < bytes.size(); ++i) expected[page + (1 + i) % c.page] = bytes[i];
    EXPECT_TRUE(cells == expected);
    EXPECT_TRUE(chip.Busy());
    // The whole memory in one read from the last cell: it rolls over to the first.
    const std::vector<uint8_t> all = Read(board, c.chip, uint8_t(c.bytes - 1), c.bytes);
    EXPECT_EQ(all.front(), expected.back());
    EXPECT_TRUE(std::vector<uint8_t>(all.begin() + 1, all.end()) ==
                std::vector<uint8_t>(expected.begin(), expected.end() - 1));
  }
}

TEST(SimSerialEeprom, TheWriteCycleAnswersNothingUntilItIsOver) {
  for (const ChipCase& c : kChips) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> cells(c.bytes, 0xFF);
    SerialEeprom chip(c.chip, cells);
    Board board(chip);
    Write(board, c.chip, 5, {0x12});
    // Each try is ten clocks (the START's and the byte's nine): the chip takes the
    // first byte once the cycle's clocks have gone by, and only then. The poll is a
    // write that sends no byte: its STOP writes nothing.
    const int tries = board.Poll(c.chip == Chip::X24C01 ? uint8_t(5 << 1) : 0xA0);
    EXPECT_GT(tries * 10, SerialEeprom::kWriteCycleClocks);
    EXPECT_LE((tries - 2) * 10, SerialEeprom::kWriteCycleClocks);
    EXPECT_FALSE(chip.Busy());
    board.Stop();
    EXPECT_EQ(Read(board, c.chip, 5, 1), std::vector<uint8_t>{0x12});
    // A command started during the cycle is not taken: a write sent without polling
    // changes nothing.
    Write(board, c.chip, 6, {0x34});
    board.Start();
    board.Send(c.chip == Chip::X24C01 ? uint8_t(7 << 1) : 0xA0);
    if (c.chip == Chip::C24C02) board.Send(7);
    board.Send(0x56);
    board.Stop();
    EXPECT_EQ(Read(board, c.chip, 6, 2), (std::vector<uint8_t>{0x34, 0xFF}));
  }
}

TEST(SimSerialEeprom, The24C02ReadsFromItsCounterAndAnswersOnlyItsAddress) {
  std::vector<uint8_t> cells = Counting(256);
  SerialEeprom chip(Chip::C24C02, cells);
  Board board(chip);
  // A word address alone sets the counter; a current-address read goes on from it.
  ASSERT_GT(board.Poll(0xA0), 0);
  ASSERT_TRUE(board.Send(0x40));
  board.Stop();
  board.Start();
  ASSERT_TRUE(board.Send(0xA1));
  EXPECT_EQ(board.Receive(false), 0x40);
  board.Stop();
  board.Start();
  ASSERT_TRUE(board.Send(0xA1));
  EXPECT_EQ(board.Receive(false), 0x41);
  board.Stop();
  // Another device on the bus (A0 high): no acknowledge, nothing written.
  board.Start();
  EXPECT_FALSE(board.Send(0xA2));
  board.Send(0x10);
  board.Send(0x99);
  board.Stop();
  EXPECT_FALSE(chip.Busy());
  EXPECT_TRUE(cells == Counting(256));
}

// What a board that gets the protocol wrong leaves in the chip: never what it meant.
TEST(SimSerialEeprom, ASloppySequenceWritesSomethingElse) {
  enum class Fault { None, LsbFirst, NoAckClock, StopInsideAByte, StartBeforeTheStop };
  struct Case {
    const char* what;
    Chip chip;
    Fault fault;
  } cases[] = {
      {"X24C01, as the data sheet has it", Chip::X24C01, Fault::None},
      {"24C02, as the data sheet has it", Chip::C24C02, Fault::None},
      {"X24C01, bits least significant first", Chip::X24C01, Fault::LsbFirst},
      {"24C02, bits least significant first", Chip::C24C02, Fault::LsbFirst},
      {"X24C01, no acknowledge clock", Chip::X24C01, Fault::NoAckClock},
      {"24C02, no acknowledge clock", Chip::C24C02, Fault::NoAckClock},
      {"24C02, a STOP inside the data byte", Chip::C24C02, Fault::StopInsideAByte},
      {"X24C01, a START before the STOP", Chip::X24C01, Fault::StartBeforeTheStop},
  };
  // Neither reads the same both ways round, nor do the X24C01's address byte and the
  // 24C02's device address.
  constexpr uint8_t kAddress = 0x13, kValue = 0x35;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t size = c.chip == Chip::X24C01 ? 128 : 256;
    std::vector<uint8_t> cells(size, 0x00);
    SerialEeprom chip(c.chip, cells);
    Board board(chip);
    board.lsbFirst = c.fault == Fault::LsbFirst;
    board.skipAckClock = c.fault == Fault::NoAckClock;
    board.Start();
    if (c.chip == Chip::X24C01) {
      board.Send(uint8_t(kAddress << 1));
    } else {
      board.Send(0xA0);
      board.Send(kAddress);
    }
    if (c.fault == Fault::StopInsideAByte) {
      for (int i = 0; i < 4; ++i) {
        chip.Lines(false, true);
        chip.Lines(true, true);
        chip.Lines(false, true);
      }
    } else {
      board.Send(kValue);
    }
    if (c.fault == Fault::StartBeforeTheStop) board.Start();
    board.Stop();
    // Read back the way the data sheet has it: the byte is where it was meant only
    // after the right sequence.
    board.lsbFirst = board.skipAckClock = false;
    EXPECT_EQ(Read(board, c.chip, kAddress, 1) == std::vector<uint8_t>{kValue}, c.fault == Fault::None);
  }
}

}  // namespace
}  // namespace ostrel
