#pragma once
#include <cstdint>

#include "card/PortBus.h"
#include "card/Registers.h"

namespace ostrel {

// The process-wide port bus every card access goes through. Set once at start-up
// (real card or bench); until then accesses go nowhere.
void SetPortBus(PortBus* bus);

// Base port of the card for the current CardAddress setting: 0x300 + 16 * index.
uint16_t CardBasePort();

// One byte transfer at base + offset. Both are stop points of a running job.
void CardWrite(int offset, uint8_t value);
int CardRead(int offset);

}  // namespace ostrel
