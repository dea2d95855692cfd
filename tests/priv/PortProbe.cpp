// Asks the kernel for the card's ports the way the programs do and prints what it answered,
// so the tests know which cause the programs' message must name:
//   "ioperm=ENOSYS port=ENOENT eff=0000000000020000"
#include <fcntl.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main() {
  std::string eff = "?";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("CapEff:", 0) == 0) eff = line.substr(line.find_first_not_of(" \t", 7));
#if defined(__x86_64__) || defined(__i386__)
  int ports = ioperm(0x300, 9, 1) == 0 ? 0 : errno;
#else
  int ports = ENOSYS;
#endif
  int fd = open("/dev/port", O_RDWR | O_CLOEXEC);
  int device = fd >= 0 ? 0 : errno;
  std::printf("ioperm=%s port=%s eff=%s\n", ports ? strerrorname_np(ports) : "0",
              device ? strerrorname_np(device) : "0", eff.c_str());
  return 0;
}
