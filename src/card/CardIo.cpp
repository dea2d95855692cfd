#include "card/CardIo.h"

#include <atomic>

#include "core/Settings.h"
#include "ops/Stop.h"

namespace ostrel {

namespace {
NullPortBus gNowhere;
std::atomic<PortBus*> gBus{&gNowhere};
}  // namespace

void SetPortBus(PortBus* bus) { gBus.store(bus ? bus : &gNowhere); }

uint16_t CardBasePort() {
  return static_cast<uint16_t>(0x300 + 16 * TheSettings().CardAddress.load());
}

void CardWrite(int offset, uint8_t value) {
  StopPoint();
  gBus.load()->Out(static_cast<uint16_t>(CardBasePort() + offset), value);
}

int CardRead(int offset) {
  StopPoint();
  return gBus.load()->In(static_cast<uint16_t>(CardBasePort() + offset));
}

}  // namespace ostrel
