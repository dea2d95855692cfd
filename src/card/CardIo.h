#pragma once
#include <atomic>
#include <cstdint>

#include "card/PortBus.h"
#include "card/Registers.h"
#include "ops/Stop.h"

namespace ostrel {

// The process-wide port bus every card access goes through. Set once at start-up
// (real card or bench); until then accesses go nowhere.
void SetPortBus(PortBus* bus);

namespace detail {
// Read at every card access, so the accesses below are inline.
extern std::atomic<PortBus*> gPortBus;
extern std::atomic<int32_t>& gCardAddress;  // the CardAddress setting
}  // namespace detail

// Base port of the card for the current CardAddress setting: 0x300 + 16 * index.
inline uint16_t CardBasePort() { return static_cast<uint16_t>(0x300 + 16 * detail::gCardAddress.load()); }

// One byte transfer at base + offset. Both are stop points of a running job.
inline void CardWrite(int offset, uint8_t value) {
  StopPoint();
  detail::gPortBus.load()->Out(static_cast<uint16_t>(CardBasePort() + offset), value);
}

inline int CardRead(int offset) {
  StopPoint();
  return detail::gPortBus.load()->In(static_cast<uint16_t>(CardBasePort() + offset));
}

}  // namespace ostrel
