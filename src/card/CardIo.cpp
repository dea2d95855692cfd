#include "card/CardIo.h"

#include "core/Settings.h"

namespace ostrel {

namespace {
NullPortBus gNowhere;
}  // namespace

namespace detail {
std::atomic<PortBus*> gPortBus{&gNowhere};
// The setting every access reads, found once.
std::atomic<int32_t>& gCardAddress = TheSettings().CardAddress;
PortMemory gPorts;
}  // namespace detail

void SetPortBus(PortBus* bus) {
  detail::gPortBus.store(bus ? bus : &gNowhere);
  CardForgetPorts();
}

void CardForgetPorts() {
  for (auto& h : detail::gPorts.held) h.store(detail::kUnknown, std::memory_order_relaxed);
}

bool IsCardPortInForce(uint16_t port) { return IsCardPort(port, CardBasePort()); }

}  // namespace ostrel
