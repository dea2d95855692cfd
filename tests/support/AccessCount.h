#pragma once
// What a job costs in port accesses, against the fewest a card needs to put the same
// line states on the cartridge.
//
// The card minimum replays the accesses against a model of the card's latches taken
// from the 8255 data sheet, not from the bench or the bus code: each 8255 holds an
// output latch for each of its ports A, B and C, and the output latch at offset 8 is one
// more. All of them start unknown.
//   - A read always counts (it is the point of the access).
//   - A write to a data port counts when the latch is unknown or holds another value.
//   - A control word with bit 7 set is a mode set: it always counts, and it clears the
//     chip's three output latches, which are known 0 after it.
// Beside it the counts keep the writes that change nothing even on a card that forgets
// its latches on a mode set (the bus code does not count on a second source's 8255
// clearing them): the program's own writes that it could have left out.
//   - A control word with bit 7 clear sets or resets one line of port C (bits 3-1 the
//     line, bit 0 the level): it counts when that line's level is unknown or different.
// An access outside the card's nine ports counts as it is.
//
// "Address writes" are the writes, changing or not, to the ports that carry a system's
// address lines; the second read of a byte ("x2") should need none of its own.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "card/PortBus.h"
#include "sim/BusTrace.h"
#include "sim/SimulatedCard.h"

namespace ostrel::testing {

// Whose address lines the address writes are counted on:
//   Nes:  PPI A port B (A8-A15) and port A (A0-A7);
//   Snes: PPI B port B, PPI B port C and PPI A port A (the 24 lines spread over three);
//   Gb:   PPI A port B (A8-A15) and port A (A0-A7).
enum class AddressLines { Nes, Snes, Gb };

struct AccessCounts {
  uint64_t accesses = 0;
  uint64_t reads = 0;
  uint64_t writes = 0;
  uint64_t cardMinimum = 0;    // every read and every write that changes something
  uint64_t modeWords = 0;      // control words with bit 7 set (part of the minimum)
  uint64_t addressWrites = 0;  // writes to the address ports, changing or not
  // Writes that change nothing on a card that forgets its latches on a mode set, and
  // the first few of them with their place in the job's accesses.
  uint64_t unchangedWrites = 0;
  std::vector<std::pair<uint64_t, sim::BusAccess>> firstUnchanged;
  std::string UnchangedText() const;

  uint64_t SpareWrites() const { return accesses - cardMinimum; }
  // Per byte of an image (or of a RAM pass) of `bytes` bytes.
  static double PerByte(uint64_t count, uint64_t bytes) { return bytes ? double(count) / double(bytes) : 0.0; }
  // "3145754 accesses (1048576 reads, 2097178 writes, 1048581 address writes), card minimum
  //  2101290", with the figures per byte when `bytes` is given.
  std::string Text(uint64_t bytes = 0) const;
};

// The counter itself, one access at a time.
class CardAccessCounter {
 public:
  CardAccessCounter(uint16_t base, AddressLines lines);
  void Add(const sim::BusAccess& access);
  const AccessCounts& Counts() const { return counts_; }
  // Counts back to 0 and every latch unknown again.
  void Reset();

 private:
  // `known`: the bits whose level is known; `value`: those bits' levels.
  struct Latch {
    uint8_t known = 0;
    uint8_t value = 0;
  };
  // True when the write changes something; a mode set leaves the latches known 0
  // (`zeroed`) or unknown.
  static bool Write(Latch (&latch)[9], int offset, uint8_t value, bool zeroed);

  uint16_t base_;
  uint16_t addressPorts_ = 0;  // bit per offset
  Latch latch_[9];             // by offset; 3 and 7 (the control ports) unused
  Latch forgetful_[9];         // the same on a card that forgets on a mode set
  AccessCounts counts_;
};

AccessCounts CountCardAccesses(const std::vector<sim::BusAccess>& trace, uint16_t base, AddressLines lines);

// A port bus that passes every access on to `inner` and counts it on the way, for jobs
// whose traces would be too long to keep.
class CountingBus final : public PortBus {
 public:
  CountingBus(PortBus& inner, uint16_t base, AddressLines lines) : inner_(inner), counter_(base, lines) {}
  void Out(uint16_t port, uint8_t value) override;
  uint8_t In(uint16_t port) override;
  AccessCounts Counts() const;
  void Reset();

 private:
  PortBus& inner_;
  mutable std::mutex mutex_;
  CardAccessCounter counter_;
};

// For the object's lifetime every card access goes through a CountingBus over `card`
// (at the card's base); afterwards the port bus is `card` again.
class CountedCard {
 public:
  CountedCard(sim::SimulatedCard& card, AddressLines lines);
  ~CountedCard();
  CountedCard(const CountedCard&) = delete;
  CountedCard& operator=(const CountedCard&) = delete;
  AccessCounts Counts() const { return bus_.Counts(); }
  void Reset() { bus_.Reset(); }

 private:
  sim::SimulatedCard& card_;
  CountingBus bus_;
};

}  // namespace ostrel::testing
