#include "card/DevPortBus.h"

#include <unistd.h>

namespace ostrel {

void DevPortBus::Out(uint16_t port, uint8_t value) {
  if (!IsCardPortInForce(port)) return;  // never touch anything but the card
  (void)!::pwrite(fd_, &value, 1, port);
}

uint8_t DevPortBus::In(uint16_t port) {
  uint8_t value = 0xFF;
  if (!IsCardPortInForce(port)) return value;
  if (::pread(fd_, &value, 1, port) != 1) value = 0xFF;
  return value;
}

}  // namespace ostrel
