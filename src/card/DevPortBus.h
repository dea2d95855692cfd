#pragma once
#include "card/PortBus.h"

namespace ostrel {

// The real card through Linux /dev/port: every access is one pread/pwrite at the port's
// offset (one system call per access). Used where the direct path is not available. The
// descriptor is opened at start-up, while the process still holds CAP_SYS_RAWIO, and is not
// owned here. Only the nine ports of the base in force are touched.
class DevPortBus final : public PortBus {
 public:
  explicit DevPortBus(int fd) : fd_(fd) {}

  void Out(uint16_t port, uint8_t value) override;
  uint8_t In(uint16_t port) override;

 private:
  int fd_;
};

}  // namespace ostrel
