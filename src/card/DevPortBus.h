#pragma once
#include <memory>
#include <string>

#include "card/PortBus.h"

namespace ostrel {

// The real card through Linux /dev/port: every access is one pread/pwrite at the
// port's offset. Only the card's own ports (0x300..0x308, 0x310..0x318) are touched.
class DevPortBus final : public PortBus {
 public:
  ~DevPortBus() override;
  // Opens /dev/port (needs CAP_SYS_RAWIO), then drops every capability of the
  // process. On failure returns nullptr and sets `error` to a message that says
  // why and how to grant access or use --simulate.
  static std::unique_ptr<DevPortBus> Open(std::string& error, const char* path = "/dev/port");

  void Out(uint16_t port, uint8_t value) override;
  uint8_t In(uint16_t port) override;

 private:
  explicit DevPortBus(int fd) : fd_(fd) {}
  int fd_;
};

bool IsCardPort(uint16_t port);

}  // namespace ostrel
