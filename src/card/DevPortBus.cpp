#include "card/DevPortBus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef OSTREL_HAVE_LIBCAP
#include <sys/capability.h>
#endif

namespace ostrel {

bool IsCardPort(uint16_t port) {
  return (port >= 0x300 && port <= 0x308) || (port >= 0x310 && port <= 0x318);
}

namespace {
// Once /dev/port is open the process needs no privilege at all; give every
// capability back so a fault elsewhere cannot use them.
void DropCapabilities() {
#ifdef OSTREL_HAVE_LIBCAP
  cap_t none = cap_init();
  if (none) {
    cap_set_proc(none);
    cap_free(none);
  }
#endif
}
}  // namespace

std::unique_ptr<DevPortBus> DevPortBus::Open(std::string& error, const char* path) {
  int fd = ::open(path, O_RDWR | O_CLOEXEC);
  int err = errno;
  DropCapabilities();
  if (fd < 0) {
    error = std::string("The Ostrel card cannot be reached: opening ") + path + " failed (" +
            std::strerror(err) + ").\n\n";
    if (err == EACCES || err == EPERM) {
      error +=
          "Port access needs the CAP_SYS_RAWIO capability. Grant it to the program once, "
          "for example:\n    sudo setcap cap_sys_rawio+ep <path to the program>\n"
          "or run it as root.";
    } else {
      error += "This kernel may not offer /dev/port.";
    }
    error += "\n\nTo work without the card, start the program with --simulate test.";
    return nullptr;
  }
  return std::unique_ptr<DevPortBus>(new DevPortBus(fd));
}

DevPortBus::~DevPortBus() { ::close(fd_); }

void DevPortBus::Out(uint16_t port, uint8_t value) {
  if (!IsCardPort(port)) return;  // never touch anything but the card
  (void)!::pwrite(fd_, &value, 1, port);
}

uint8_t DevPortBus::In(uint16_t port) {
  uint8_t value = 0xFF;
  if (!IsCardPort(port)) return value;
  if (::pread(fd_, &value, 1, port) != 1) value = 0xFF;
  return value;
}

}  // namespace ostrel
