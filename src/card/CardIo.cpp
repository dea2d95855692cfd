#include "card/CardIo.h"

#include <atomic>

#include "core/Settings.h"
#include "ops/Stop.h"

namespace ostrel {

namespace {
NullPortBus gNowhere;
std::atomic<PortBus*> gBus{&gNowhere};
// The setting every access reads, found once.
std::atomic<int32_t>& gCardAddress = TheSettings().CardAddress;
}  // namespace

void SetPortBus(PortBus* bus) { gBus.store(bus ? bus : &gNowhere); }

uint16_t CardBasePort() {
  return static_cast<uint16_t>(0x300 + 16 * gCardAddress.load());
}

bool IsCardPortInForce(uint16_t port) { return IsCardPort(port, CardBasePort()); }

void CardWrite(int offset, uint8_t value) {
  StopPoint();
  gBus.load()->Out(static_cast<uint16_t>(CardBasePort() + offset), value);
}

int CardRead(int offset) {
  StopPoint();
  return gBus.load()->In(static_cast<uint16_t>(CardBasePort() + offset));
}

}  // namespace ostrel
