#include "card/PortAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/capability.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "card/CardIo.h"
#include "card/CardLock.h"
#include "card/DevPortBus.h"
#include "card/DirectPortBus.h"

namespace ostrel {

namespace {

constexpr const char* kCannotReach = "The Ostrel card cannot be reached: ";
constexpr const char* kSimulateHint = "\n\nTo work without the card, start the program with --simulate test.";

PortAccessResult gAccess;
bool gRequested = false;
std::function<std::unique_ptr<PortBus>()> gStandIn;  // tests: ports "obtained" at start-up

std::string ErrnoText(int err) {
  return std::strerror(err);
}

bool IsRefusal(int err) {
  return err == EPERM;
}
bool IsMissing(int err) {
  return err == ENOENT || err == ENODEV || err == ENXIO;
}

// `word` as one word of a shell command line.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_./+-:@%,=") == std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What an administrator runs to give the program at `self` (and its sibling) the capability.
std::string SetupAdvice(const std::string& self) {
  std::string command = "    sudo scripts/realcard-setup.sh --group ostrel";
  const std::vector<std::string> programs = SetupRecipePrograms(self);
  for (const std::string& p : programs) {
    command += ' ';
    command += ShellWord(p);
  }
  if (programs.empty()) command += " PATH/TO/ostrel PATH/TO/ostrel-cli";
  std::string advice =
      "An administrator can install copies of the programs that hold it, for the members of one "
      "group, with the set-up recipe in the source tree (\"Using a real card\" in the README):\n" +
      command +
      "\nIt puts the copies in /usr/local/lib/ostrel/, and the members of the group ostrel run them "
      "from there (from their next log-in on; add a user with \"adduser USER ostrel\").";
  if (self.rfind("/usr/bin/", 0) == 0)
    advice += "\nInstalled from the Debian package, the package grants it instead: sudo dpkg-reconfigure "
              "ostrel, and answer Yes.";
  return advice;
}

// Why neither ioperm nor /dev/port gave access, in the user's terms.
std::string Cause(int portsErr, int deviceErr, bool holdsRawIo, const std::string& lockdown,
                  const char* device, const std::function<std::string()>& programPath) {
  const bool refused = IsRefusal(portsErr) || IsRefusal(deviceErr);
  if (refused && !lockdown.empty() && lockdown != "none") {
    return "the kernel is locked down (lockdown mode \"" + lockdown +
           "\"), and a locked-down kernel refuses I/O port access, ioperm and " + device +
           " alike, even to root. Secure Boot switches lockdown on.\n\n"
           "The card can only be used under a kernel that is not locked down, for example with "
           "Secure Boot switched off in the firmware set-up.";
  }
  if (!holdsRawIo && (refused || deviceErr == EACCES)) {
    return "the program does not hold the CAP_SYS_RAWIO capability that I/O port access "
           "needs.\n\n" +
           SetupAdvice(programPath ? programPath() : std::string());
  }
  if (deviceErr == EACCES) {
    return std::string("this kernel offers the I/O ports only through ") + device +
           ", which this user may not open (" + ErrnoText(deviceErr) + ").\n\nAn open " + device +
           " reaches every I/O port of the machine, so the real-card set-up does not give it to a "
           "group: under this kernel only root can use the card. Under a kernel with ioperm (x86, "
           "CONFIG_X86_IOPL_IOPERM) the set-up's capability is enough.";
  }
  if ((portsErr == ENOSYS || portsErr == EINVAL) && IsMissing(deviceErr)) {
    return std::string("this system offers no I/O port access: the kernel has no ioperm (") +
           ErrnoText(portsErr) + ") and there is no " + device + " (" + ErrnoText(deviceErr) +
           ").\n\nThe card needs an x86 PC whose kernel offers ioperm or " + device + ".";
  }
  return "asking the kernel for the ports 0x300-0x308 and 0x310-0x318 failed (" + ErrnoText(portsErr) +
         "), and so did opening " + device + " (" + ErrnoText(deviceErr) + ").";
}

std::string SystemProgramPath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  // A program replaced (rebuilt) while it runs.
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

int SystemSetPorts(unsigned long from, unsigned long count, bool on) {
#ifdef OSTREL_HAVE_DIRECT_PORTS
  return ::ioperm(from, count, on ? 1 : 0) == 0 ? 0 : errno;
#else
  (void)from, (void)count, (void)on;
  return ENOSYS;
#endif
}

int SystemOpenDevice(const char* path) {
  int fd = ::open(path, O_RDWR | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

bool HoldsEffective(cap_value_t cap) {
  cap_t self = cap_get_proc();
  if (!self) return false;
  cap_flag_value_t value = CAP_CLEAR;
  bool held = cap_get_flag(self, cap, CAP_EFFECTIVE, &value) == 0 && value == CAP_SET;
  cap_free(self);
  return held;
}

std::string SystemLockdownMode() {
  // "none [integrity] confidentiality": the mode in force is the one in brackets.
  std::ifstream in("/sys/kernel/security/lockdown");
  std::string text;
  if (!in || !std::getline(in, text)) return "";
  auto open = text.find('['), close = text.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return text.substr(open + 1, close - open - 1);
}

}  // namespace

PortKernel PortKernel::System() {
  PortKernel k;
  k.setPorts = SystemSetPorts;
  k.openDevice = SystemOpenDevice;
  k.holdsRawIo = [] { return HoldsEffective(CAP_SYS_RAWIO); };
  k.lockdownMode = SystemLockdownMode;
  k.programPath = SystemProgramPath;
  return k;
}

std::vector<std::string> SetupRecipePrograms(const std::string& self) {
  if (self.empty()) return {};
  const size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
  const std::string name = self.substr(folder.size());
  const std::string sibling = name == "ostrel" ? "ostrel-cli" : name == "ostrel-cli" ? "ostrel" : "";
  if (sibling.empty() || ::access((folder + sibling).c_str(), F_OK) != 0) return {self};
  return name == "ostrel" ? std::vector<std::string>{self, folder + sibling}
                          : std::vector<std::string>{folder + sibling, self};
}

PortAccessResult RequestCardPorts(const PortKernel& kernel) {
  PortAccessResult result;
  const bool holdsRawIo = kernel.holdsRawIo();
  int portsErr = 0;
  std::vector<uint16_t> granted;
  for (uint16_t base : kCardBases) {
    portsErr = kernel.setPorts(base, kCardPortCount, true);
    if (portsErr != 0) break;
    granted.push_back(base);
  }
  if (portsErr == 0) {
    result.path = PortPath::Direct;
    return result;
  }
  // Half a grant is no use: the other place would then need /dev/port anyway.
  for (uint16_t base : granted) kernel.setPorts(base, kCardPortCount, false);

  int fd = kernel.openDevice(kernel.portDevice);
  if (fd >= 0) {
    result.path = PortPath::DevPort;
    result.fd = fd;
    return result;
  }
  const std::string lockdown = IsRefusal(portsErr) || IsRefusal(-fd) ? kernel.lockdownMode() : std::string();
  result.error = kCannotReach + Cause(portsErr, -fd, holdsRawIo, lockdown, kernel.portDevice, kernel.programPath) + kSimulateHint;
  return result;
}

bool ConfirmNoCapabilities(std::string& error, const char* taskDir) {
  DIR* dir = ::opendir(taskDir);
  if (!dir) {
    error = std::string("cannot list the threads in ") + taskDir + " (" + ErrnoText(errno) + ")";
    return false;
  }
  int threads = 0;
  bool clean = true;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = std::string(taskDir) + "/" + entry->d_name + "/status";
    std::ifstream in(path);
    if (!in) {
      // A thread that has just ended is gone from the folder; anything else (no
      // descriptor left, say) leaves the thread unchecked.
      const int err = errno;
      if (err == ENOENT || err == ESRCH) continue;
      error = "cannot read the capabilities of thread " + std::string(entry->d_name) + " in " + path + " (" +
              ErrnoText(err) + ")";
      clean = false;
      break;
    }
    ++threads;
    int seen = 0;
    std::string line;
    while (std::getline(in, line)) {
      for (const char* field : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"}) {
        if (line.rfind(field, 0) != 0) continue;
        if (std::string_view(field) != "CapAmb:") ++seen;
        if (std::strtoull(line.c_str() + std::strlen(field), nullptr, 16) != 0) {
          const std::string value = line.substr(line.find_first_not_of(" \t", std::strlen(field)));
          error = std::string("thread ") + entry->d_name + " still holds capabilities (" +
                  std::string(field, std::strlen(field) - 1) + " " + value + ")";
          clean = false;
        }
      }
    }
    if (clean && seen != 3) {
      error = "cannot read the capabilities of thread " + std::string(entry->d_name) + " in " + path;
      clean = false;
    }
    if (!clean) break;
  }
  ::closedir(dir);
  if (clean && threads == 0) {
    error = std::string("no thread found in ") + taskDir;
    clean = false;
  }
  return clean;
}

bool DropAllCapabilities(std::string& error, const char* taskDir) {
  // The bounding set can only shrink with CAP_SETPCAP (root has it; a setcap'd program does
  // not), so it goes first, while that capability is still there.
  if (HoldsEffective(CAP_SETPCAP)) {
    for (cap_value_t c = 0; c < cap_max_bits(); ++c) {
      if (cap_get_bound(c) > 0 && cap_drop_bound(c) != 0) {
        error = "dropping capability " + std::to_string(c) + " from the bounding set failed (" +
                ErrnoText(errno) + ")";
        return false;
      }
    }
  }
  if (CAP_AMBIENT_SUPPORTED() && cap_reset_ambient() != 0) {
    error = "clearing the ambient capabilities failed (" + ErrnoText(errno) + ")";
    return false;
  }
  cap_t none = cap_init();
  if (!none) {
    error = "libcap: " + ErrnoText(errno);
    return false;
  }
  const int rc = cap_set_proc(none);
  const int err = errno;
  cap_free(none);
  if (rc != 0) {
    error = "clearing the capabilities failed (" + ErrnoText(err) + ")";
    return false;
  }
  return ConfirmNoCapabilities(error, taskDir);
}

bool SecureStart(bool simulate, std::string& error) {
  if (!simulate) {
    gAccess = RequestCardPorts(PortKernel::System());
    gRequested = true;
  }
  if (!DropAllCapabilities(error)) {
    error = "giving up the start-up privileges failed: " + error +
            ".\nThe program stops here, so that nothing runs with access to the I/O ports.";
    return false;
  }
  return true;
}

bool WantsSimulation(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--simulate") == 0 || std::strncmp(argv[i], "--simulate=", 11) == 0) return true;
  }
  return false;
}

std::unique_ptr<PortBus> OpenCardBus(std::string& error) {
  if (!gRequested && !gStandIn) {
    error = std::string(kCannotReach) + "no port access was asked for at start-up." + kSimulateHint;
    return nullptr;
  }
  // The card lock comes first: another program on the card is named, whatever access this
  // one has, and nothing here touches a port before the lock is held.
  if (!ClaimCard(CardBasePort(), error)) {
    error += kSimulateHint;
    return nullptr;
  }
  std::unique_ptr<PortBus> ports;
  if (gStandIn) {
    ports = gStandIn();
  } else {
    switch (gAccess.path) {
#ifdef OSTREL_HAVE_DIRECT_PORTS
      case PortPath::Direct: ports = std::make_unique<DirectPortBus>(); break;
#endif
      case PortPath::DevPort: ports = std::make_unique<DevPortBus>(gAccess.fd); break;
      default: break;
    }
  }
  if (!ports) {
    ReleaseCard();  // no card to keep from anybody
    error = gAccess.error;
    return nullptr;
  }
  return std::make_unique<ClaimedCardBus>(std::move(ports));
}

void UseCardPortsForTests(std::function<std::unique_ptr<PortBus>()> open) { gStandIn = std::move(open); }

}  // namespace ostrel
