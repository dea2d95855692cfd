#include "AccessCount.h"

#include <cstdio>
#include <initializer_list>

#include "card/CardIo.h"

namespace ostrel::testing {
namespace {

// The card's nine ports by offset.
constexpr int kControlA = 3;
constexpr int kControlB = 7;
constexpr int kPortCA = 2;
constexpr int kPortCB = 6;
constexpr int kPorts = 9;

constexpr uint16_t Ports(std::initializer_list<int> offsets) {
  uint16_t mask = 0;
  for (int o : offsets) mask = static_cast<uint16_t>(mask | (1u << o));
  return mask;
}

}  // namespace

std::string AccessCounts::Text(uint64_t bytes) const {
  char line[320];
  if (bytes == 0) {
    std::snprintf(line, sizeof line,
                  "%llu accesses (%llu reads, %llu writes, %llu mode words, %llu address writes), card minimum %llu",
                  static_cast<unsigned long long>(accesses), static_cast<unsigned long long>(reads),
                  static_cast<unsigned long long>(writes), static_cast<unsigned long long>(modeWords),
                  static_cast<unsigned long long>(addressWrites), static_cast<unsigned long long>(cardMinimum));
  } else {
    std::snprintf(line, sizeof line,
                  "%.4f accesses a byte (%.4f reads, %.4f writes, %.4f address writes), card minimum %.4f a byte, "
                  "ratio %.4f; %llu accesses, card minimum %llu, over %llu bytes",
                  PerByte(accesses, bytes), PerByte(reads, bytes), PerByte(writes, bytes),
                  PerByte(addressWrites, bytes), PerByte(cardMinimum, bytes),
                  cardMinimum ? double(accesses) / double(cardMinimum) : 0.0,
                  static_cast<unsigned long long>(accesses), static_cast<unsigned long long>(cardMinimum),
                  static_cast<unsigned long long>(bytes));
  }
  return line;
}

std::string AccessCounts::UnchangedText() const {
  std::string text = std::to_string(unchangedWrites) + " writes that change nothing";
  for (size_t i = 0; i < firstUnchanged.size(); ++i) {
    char one[48];
    std::snprintf(one, sizeof one, "%s access %llu: W 0x%03X 0x%02X", i ? "," : ";",
                  static_cast<unsigned long long>(firstUnchanged[i].first), firstUnchanged[i].second.port,
                  firstUnchanged[i].second.value);
    text += one;
  }
  return text;
}

CardAccessCounter::CardAccessCounter(uint16_t base, AddressLines lines) : base_(base) {
  switch (lines) {
    case AddressLines::Nes:
    case AddressLines::Gb: addressPorts_ = Ports({1, 0}); break;
    case AddressLines::Snes: addressPorts_ = Ports({5, 6, 0}); break;
  }
}

void CardAccessCounter::Reset() {
  for (Latch& l : latch_) l = Latch{};
  for (Latch& l : forgetful_) l = Latch{};
  counts_ = AccessCounts{};
}

bool CardAccessCounter::Write(Latch (&latch)[9], int offset, uint8_t value, bool zeroed) {
  if (offset == kControlA || offset == kControlB) {
    const int first = offset - 3;  // port A of that chip
    if (value & 0x80) {
      // A mode set: every output latch of the chip to 0.
      for (int p = first; p < first + 3; ++p) latch[p] = zeroed ? Latch{0xFF, 0x00} : Latch{};
      return true;
    }
    // Port C bit set/reset.
    Latch& c = latch[offset == kControlA ? kPortCA : kPortCB];
    const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
    const uint8_t level = (value & 1) ? bit : 0;
    const bool changes = !(c.known & bit) || (c.value & bit) != level;
    c.known = static_cast<uint8_t>(c.known | bit);
    c.value = static_cast<uint8_t>((c.value & ~bit) | level);
    return changes;
  }
  Latch& l = latch[offset];
  const bool changes = l.known != 0xFF || l.value != value;
  l = Latch{0xFF, value};
  return changes;
}

void CardAccessCounter::Add(const sim::BusAccess& access) {
  ++counts_.accesses;
  const int offset = access.port - base_;
  const bool card = access.port >= base_ && offset < kPorts;
  if (!access.write) {
    ++counts_.reads;
    ++counts_.cardMinimum;
    return;
  }
  ++counts_.writes;
  if (!card) {
    ++counts_.cardMinimum;
    return;
  }
  if ((addressPorts_ >> offset) & 1) ++counts_.addressWrites;
  if ((offset == kControlA || offset == kControlB) && (access.value & 0x80)) ++counts_.modeWords;
  if (Write(latch_, offset, access.value, true)) ++counts_.cardMinimum;
  if (!Write(forgetful_, offset, access.value, false)) {
    if (counts_.firstUnchanged.size() < 8) counts_.firstUnchanged.push_back({counts_.accesses - 1, access});
    ++counts_.unchangedWrites;
  }
}

AccessCounts CountCardAccesses(const std::vector<sim::BusAccess>& trace, uint16_t base, AddressLines lines) {
  CardAccessCounter counter(base, lines);
  for (const sim::BusAccess& a : trace) counter.Add(a);
  return counter.Counts();
}

void CountingBus::Out(uint16_t port, uint8_t value) {
  {
    std::lock_guard lock(mutex_);
    counter_.Add({true, port, value});
  }
  inner_.Out(port, value);
}

uint8_t CountingBus::In(uint16_t port) {
  const uint8_t value = inner_.In(port);
  std::lock_guard lock(mutex_);
  counter_.Add({false, port, value});
  return value;
}

AccessCounts CountingBus::Counts() const {
  std::lock_guard lock(mutex_);
  return counter_.Counts();
}

void CountingBus::Reset() {
  std::lock_guard lock(mutex_);
  counter_.Reset();
}

CountedCard::CountedCard(sim::SimulatedCard& card, AddressLines lines)
    : card_(card), bus_(card, card.Base(), lines) {
  SetPortBus(&bus_);
}

CountedCard::~CountedCard() { SetPortBus(&card_); }

}  // namespace ostrel::testing
