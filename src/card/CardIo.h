#pragma once
#include <atomic>
#include <cstdint>

#include "card/PortBus.h"
#include "card/Registers.h"
#include "core/StopFlag.h"

namespace ostrel {

// The process-wide port bus every card access goes through. Set once at start-up
// (real card or bench); until then accesses go nowhere. Setting it forgets what the
// card's ports were known to hold.
void SetPortBus(PortBus* bus);

namespace detail {
// Read at every card access, so the accesses below are inline.
extern std::atomic<PortBus*> gPortBus;
extern std::atomic<int32_t>& gCardAddress;  // the CardAddress setting

// What each of the nine registers of the card is known to hold, for the base it was
// learnt at: the byte last written, or kUnknown. Every write is noted here (CardWrite
// as much as CardSet), so the memory never lags the card; CardSet skips a write that
// would leave a port as it is.
//   - A data port (8255 ports A, B, C, the output latch) holds the byte last written
//     to it. An 8255 takes the byte into its latch whatever the port's direction.
//   - A mode word clears the three latches of its chip; they are forgotten rather
//     than taken as 0, so what follows a mode word is always written (a second
//     source's 8255 need not clear them alike).
//   - A port C bit set/reset word changes one bit of a known port C.
// Relaxed atomics: one job drives the card at a time; the diagnostics' live panel may
// look from the UI thread in between.
inline constexpr int16_t kUnknown = -1;
struct PortMemory {
  std::atomic<uint16_t> base{0};
  std::atomic<int16_t> held[kRegisterCount];
  PortMemory() {
    for (auto& h : held) h.store(kUnknown, std::memory_order_relaxed);
  }
};
extern PortMemory gPorts;

inline bool IsControl(int offset) { return offset == PPI_A_CONTROL || offset == PPI_B_CONTROL; }

// The memory for `base`: learnt anew when the card address changed.
inline void PortsAt(uint16_t base) {
  if (gPorts.base.load(std::memory_order_relaxed) == base) return;
  for (auto& h : gPorts.held) h.store(kUnknown, std::memory_order_relaxed);
  gPorts.base.store(base, std::memory_order_relaxed);
}

inline void NoteWrite(int offset, uint8_t value) {
  if (offset < 0 || offset >= kRegisterCount) return;
  if (!IsControl(offset)) {
    gPorts.held[offset].store(value, std::memory_order_relaxed);
    return;
  }
  std::atomic<int16_t>& portC = gPorts.held[offset - 1];
  if (value & 0x80) {  // mode word
    for (int port = offset - 3; port < offset; ++port) gPorts.held[port].store(kUnknown, std::memory_order_relaxed);
    return;
  }
  const int16_t c = portC.load(std::memory_order_relaxed);
  if (c == kUnknown) return;
  const int bit = (value >> 1) & 7;
  portC.store(static_cast<int16_t>((value & 1) ? (c | (1 << bit)) : (c & ~(1 << bit))), std::memory_order_relaxed);
}

// True when writing `value` at `offset` would change no latch. A mode word always
// changes something.
inline bool WouldChangeNothing(int offset, uint8_t value) {
  if (offset < 0 || offset >= kRegisterCount) return false;
  if (!IsControl(offset)) return gPorts.held[offset].load(std::memory_order_relaxed) == value;
  if (value & 0x80) return false;
  const int16_t c = gPorts.held[offset - 1].load(std::memory_order_relaxed);
  return c != kUnknown && ((c >> ((value >> 1) & 7)) & 1) == (value & 1);
}
}  // namespace detail

// Base port of the card for the current CardAddress setting: 0x300 + 16 * index.
inline uint16_t CardBasePort() { return CardBaseOf(detail::gCardAddress.load()); }

// One byte transfer at base + offset. Both are stop points of a running job. A write
// always reaches the card.
inline void CardWrite(int offset, uint8_t value) {
  StopPoint();
  const uint16_t base = CardBasePort();
  detail::PortsAt(base);
  detail::NoteWrite(offset, value);
  detail::gPortBus.load()->Out(static_cast<uint16_t>(base + offset), value);
}

// The same where the write only matters for the level it leaves: skipped when the
// port already holds `value` (a bit set/reset word: when the bit is already at its
// level). The lines at the cartridge go through the same states as with CardWrite.
inline void CardSet(int offset, uint8_t value) {
  StopPoint();
  const uint16_t base = CardBasePort();
  detail::PortsAt(base);
  if (detail::WouldChangeNothing(offset, value)) return;
  detail::NoteWrite(offset, value);
  detail::gPortBus.load()->Out(static_cast<uint16_t>(base + offset), value);
}

inline int CardRead(int offset) {
  StopPoint();
  return detail::gPortBus.load()->In(static_cast<uint16_t>(CardBasePort() + offset));
}

// Forgets what the ports were known to hold: the start of every job (the card may have
// been switched off, or another program may have used it, since the last one), and
// every port set-up.
void CardForgetPorts();

}  // namespace ostrel
