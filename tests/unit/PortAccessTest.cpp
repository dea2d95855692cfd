#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "FakeHost.h"
#include "core/Settings.h"
#include "card/CardIo.h"
#include "card/DevPortBus.h"
#include "card/DirectPortBus.h"
#include "card/PortAccess.h"

namespace ostrel {
namespace {

class CardAddressGuard {
 public:
  explicit CardAddressGuard(int index) { TheSettings().CardAddress = index; }
  ~CardAddressGuard() { TheSettings().CardAddress = 0; }
};

TEST(CardPorts, OnlyTheNinePortsOfAKnownBase) {
  const std::vector<std::tuple<uint16_t, uint16_t, bool>> cases = {
      {0x300, 0x300, true},  {0x308, 0x300, true},    {0x309, 0x300, false}, {0x2FF, 0x300, false},
      {0x310, 0x300, false}, {0x318, 0x300, false},   {0x310, 0x310, true},  {0x318, 0x310, true},
      {0x308, 0x310, false}, {0x319, 0x310, false},   {0x320, 0x320, false}, {0x080, 0x300, false},
      {0x000, 0x000, false}, {0xFFFF, 0xFFF8, false},
  };
  for (auto [port, base, expected] : cases)
    EXPECT_EQ(IsCardPort(port, base), expected) << std::hex << port << " at base " << base;
}

// Every port of the machine written through the bus: the device file shows which reached it.
TEST(DevPortBus, WritesReachOnlyTheNinePortsOfTheBaseInForce) {
  for (int index : {0, 1, 2}) {
    testing::TempDir dir;
    const std::string device = dir.Path("port");
    int fd = ::open(device.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    {
      CardAddressGuard address(index);
      DevPortBus bus(fd);
      for (uint32_t port = 0; port <= 0xFFFF; ++port) bus.Out(static_cast<uint16_t>(port), 0xA5);
    }
    ::close(fd);
    std::vector<uint8_t> expected;
    if (index < 2) {
      expected.assign(0x300 + 16 * index, 0x00);
      expected.insert(expected.end(), 9, 0xA5);
    }
    EXPECT_EQ(testing::ReadFileBytes(device), expected) << "card address " << index;
  }
}

TEST(DevPortBus, ReadsComeOnlyFromTheNinePortsOfTheBaseInForce) {
  testing::TempDir dir;
  const std::string device = dir.Path("port");
  std::vector<uint8_t> ports(0x400);
  for (size_t i = 0; i < ports.size(); ++i) ports[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(testing::WriteFileBytes(device, ports));
  int fd = ::open(device.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  DevPortBus bus(fd);
  for (int index : {0, 1}) {
    CardAddressGuard address(index);
    const uint16_t base = static_cast<uint16_t>(0x300 + 16 * index);
    for (uint16_t port = 0x2F0; port < 0x330; ++port) {
      const bool card = port >= base && port < base + 9;
      EXPECT_EQ(bus.In(port), card ? ports[port] : 0xFF) << std::hex << port;
    }
  }
  ::close(fd);
}

// Stands in for the in/out instructions, which fault without the kernel's permission.
struct RecordingIo {
  std::vector<uint16_t>* touched;
  void Out(uint16_t port, uint8_t) { touched->push_back(port); }
  uint8_t In(uint16_t port) {
    touched->push_back(port);
    return static_cast<uint8_t>(port);
  }
};

TEST(DirectPortBus, InstructionsOnlyForTheNinePortsOfTheBaseInForce) {
  for (int index : {0, 1, 2}) {
    CardAddressGuard address(index);
    std::vector<uint16_t> touched;
    BasicDirectPortBus<RecordingIo> bus(RecordingIo{&touched});
    int floating = 0;
    for (uint32_t port = 0; port <= 0xFFFF; ++port) {
      bus.Out(static_cast<uint16_t>(port), 0x5A);
      if (bus.In(static_cast<uint16_t>(port)) == 0xFF) ++floating;
    }
    std::vector<uint16_t> expected;
    if (index < 2) {
      for (uint16_t p = 0x300 + 16 * index; p < 0x309 + 16 * index; ++p) {
        expected.push_back(p);
        expected.push_back(p);
      }
    }
    EXPECT_EQ(touched, expected) << "card address " << index;
    EXPECT_EQ(floating, 0x10000 - static_cast<int>(expected.size()) / 2);
  }
}

// A kernel stand-in that records what it is asked.
struct FakeKernel {
  int portsErr = 0;      // answer to ioperm
  int failAtWindow = 0;  // 1-based window that fails (0: all answered with portsErr)
  int deviceResult = 7;  // open's answer: a descriptor or -errno
  bool rawIo = true;
  std::string lockdown = "none";
  std::string program = "/opt/ostrel/ostrel-cli";
  std::vector<std::tuple<unsigned long, unsigned long, bool>> windows;
  std::vector<std::string> opened;

  PortKernel Kernel() {
    PortKernel k;
    k.setPorts = [this](unsigned long from, unsigned long count, bool on) {
      windows.emplace_back(from, count, on);
      if (!on) return 0;
      int n = 0;
      for (auto& w : windows) n += std::get<2>(w) ? 1 : 0;
      return failAtWindow == 0 || n == failAtWindow ? portsErr : 0;
    };
    k.openDevice = [this](const char* path) {
      opened.emplace_back(path);
      return deviceResult;
    };
    k.holdsRawIo = [this] { return rawIo; };
    k.lockdownMode = [this] { return lockdown; };
    k.programPath = [this] { return program; };
    return k;
  }
};

using Window = std::tuple<unsigned long, unsigned long, bool>;

TEST(RequestCardPorts, AsksForExactlyTheTwoNinePortWindows) {
  FakeKernel kernel;
  PortAccessResult r = RequestCardPorts(kernel.Kernel());
  EXPECT_EQ(r.path, PortPath::Direct);
  EXPECT_EQ(kernel.windows, (std::vector<Window>{{0x300, 9, true}, {0x310, 9, true}}));
  EXPECT_TRUE(kernel.opened.empty()) << "no /dev/port when the direct path is there";
}

TEST(RequestCardPorts, HalfAGrantIsGivenBackBeforeTheFallback) {
  FakeKernel kernel;
  kernel.portsErr = EPERM;
  kernel.failAtWindow = 2;
  PortAccessResult r = RequestCardPorts(kernel.Kernel());
  EXPECT_EQ(r.path, PortPath::DevPort);
  EXPECT_EQ(r.fd, 7);
  EXPECT_EQ(kernel.windows, (std::vector<Window>{{0x300, 9, true}, {0x310, 9, true}, {0x300, 9, false}}));
  EXPECT_EQ(kernel.opened, std::vector<std::string>{"/dev/port"});
}

TEST(RequestCardPorts, TheMessageNamesTheCauseThatFailed) {
  struct Case {
    int portsErr, deviceResult;
    bool rawIo;
    std::string lockdown, says, doesNotSay;
  };
  const std::vector<Case> cases = {
      // No capability: ioperm and the open of /dev/port both refuse.
      {EPERM, -EPERM, false, "none", "CAP_SYS_RAWIO", "lockdown"},
      {EPERM, -ENOENT, false, "none", "CAP_SYS_RAWIO", "lockdown"},
      {EPERM, -EACCES, false, "", "CAP_SYS_RAWIO", "locked down"},
      // Secure Boot: refused although the capability is there.
      {EPERM, -EPERM, true, "integrity", "locked down (lockdown mode \"integrity\")", "CAP_SYS_RAWIO"},
      {ENOSYS, -EPERM, true, "confidentiality", "even to root", "CAP_SYS_RAWIO"},
      // The kernel has no ioperm; /dev/port belongs to root:kmem.
      {ENOSYS, -EACCES, true, "none", "/dev/port, which this user may not open", "CAP_SYS_RAWIO"},
      {ENOSYS, -EACCES, true, "none", "only root can use the card", "udev"},
      // Nothing at all on this system.
      {ENOSYS, -ENOENT, true, "none", "no I/O port access", "CAP_SYS_RAWIO"},
      {ENOSYS, -ENXIO, false, "none", "no I/O port access", "CAP_SYS_RAWIO"},
  };
  for (const Case& c : cases) {
    FakeKernel kernel;
    kernel.portsErr = c.portsErr;
    kernel.deviceResult = c.deviceResult;
    kernel.rawIo = c.rawIo;
    kernel.lockdown = c.lockdown;
    PortAccessResult r = RequestCardPorts(kernel.Kernel());
    EXPECT_EQ(r.path, PortPath::None);
    EXPECT_EQ(r.fd, -1);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(c.doesNotSay), std::string::npos) << r.error;
    EXPECT_EQ(r.error.rfind("The Ostrel card cannot be reached: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find("--simulate"), std::string::npos) << r.error;
  }
}

// Without the capability the message gives the set-up recipe's command line with the real
// paths of this program and its sibling, as they are on disk.
TEST(RequestCardPorts, TheCapabilityAdviceNamesThisProgramAndItsSibling) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir(dir.Path("a b").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> files;  // made in the scratch folder
    std::string self;                // the running program, below the scratch folder ("" unknown)
    std::string arguments;           // what follows "--group ostrel", DIR for the scratch folder
  };
  const std::vector<Case> cases = {
      {{"ostrel", "ostrel-cli"}, "ostrel-cli", "DIR/ostrel DIR/ostrel-cli"},
      {{"ostrel", "ostrel-cli"}, "ostrel", "DIR/ostrel DIR/ostrel-cli"},
      {{"ostrel-cli"}, "ostrel-cli", "DIR/ostrel-cli"},
      {{"ostrel"}, "ostrel", "DIR/ostrel"},
      // A renamed copy has no sibling.
      {{"ostrel-test", "ostrel"}, "ostrel-test", "DIR/ostrel-test"},
      // A folder with a blank in its name is quoted for the shell.
      {{"a b/ostrel", "a b/ostrel-cli"}, "a b/ostrel-cli", "'DIR/a b/ostrel' 'DIR/a b/ostrel-cli'"},
      {{}, "", "PATH/TO/ostrel PATH/TO/ostrel-cli"},
  };
  const auto expand = [&](std::string text) {
    for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.Dir());
    return text;
  };
  for (const Case& c : cases) {
    for (const std::string& f : c.files) std::ofstream(dir.Path(f)) << "program\n";
    FakeKernel kernel;
    kernel.portsErr = EPERM;
    kernel.deviceResult = -EACCES;
    kernel.rawIo = false;
    kernel.program = c.self.empty() ? "" : dir.Path(c.self);
    const std::string error = RequestCardPorts(kernel.Kernel()).error;
    EXPECT_NE(error.find("\n    sudo scripts/realcard-setup.sh --group ostrel " + expand(c.arguments) + "\n"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("/usr/local/lib/ostrel/"), std::string::npos) << error;
    EXPECT_EQ(error.find("dpkg-reconfigure"), std::string::npos) << error;
    for (const std::string& f : c.files) ::unlink(dir.Path(f).c_str());
  }
  // The Debian package's programs are pointed at the package's own question as well.
  FakeKernel kernel;
  kernel.portsErr = EPERM;
  kernel.rawIo = false;
  kernel.deviceResult = -EACCES;
  kernel.program = "/usr/bin/ostrel-cli";
  EXPECT_NE(RequestCardPorts(kernel.Kernel()).error.find("sudo dpkg-reconfigure ostrel"), std::string::npos);
}

// The path the advice names is this very program's file.
TEST(PortKernel, TheSystemNamesTheRunningProgramsFile) {
  const std::string path = PortKernel::System().programPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/') << path;
  struct stat named {}, running {};
  ASSERT_EQ(::stat(path.c_str(), &named), 0) << path;
  ASSERT_EQ(::stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_ino, running.st_ino) << path;
  EXPECT_EQ(named.st_dev, running.st_dev) << path;
}

TEST(OpenCardBus, WithoutAStartUpRequestThereIsNoCard) {
  std::string error;
  EXPECT_EQ(OpenCardBus(error), nullptr);
  EXPECT_NE(error.find("--simulate"), std::string::npos) << error;
}

TEST(WantsSimulation, LooksOnlyForTheOption) {
  const std::vector<std::pair<std::vector<const char*>, bool>> cases = {
      {{"ostrel"}, false},
      {{"ostrel", "--simulate", "test"}, true},
      {{"ostrel", "--simulate=nes:demo"}, true},
      {{"ostrel-cli", "--card-address", "1", "--simulate", "gb:demo", "gb", "analyze"}, true},
      {{"ostrel-cli", "quicktest"}, false},
      {{"ostrel-cli", "--simulated", "quicktest"}, false},
      {{"ostrel-cli", "-simulate", "test"}, false},
  };
  for (auto [args, expected] : cases) {
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(WantsSimulation(static_cast<int>(argv.size()), argv.data()), expected) << args.back();
  }
}

// A fake /proc/self/task with one status file per thread.
void WriteStatus(const testing::TempDir& dir, const std::string& tid, const std::string& caps) {
  ASSERT_EQ(::mkdir(dir.Path(tid).c_str(), 0700), 0);
  std::ofstream(dir.Path(tid + "/status")) << "Name:\tostrel\nPid:\t" << tid << "\n"
                                           << caps << "Seccomp:\t0\n";
}

constexpr const char* kNoCaps =
    "CapInh:\t0000000000000000\nCapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n"
    "CapBnd:\t000001ffffffffff\nCapAmb:\t0000000000000000\n";

TEST(ConfirmNoCapabilities, EveryThreadIsChecked) {
  struct Case {
    std::string second;  // the second thread's capability lines
    bool clean;
    std::string says;
  };
  const std::vector<Case> cases = {
      {kNoCaps, true, ""},
      {"CapInh:\t0\nCapPrm:\t0000000000020000\nCapEff:\t0\nCapAmb:\t0\n", false,
       "thread 1235 still holds capabilities (CapPrm 0000000000020000)"},
      {"CapInh:\t0\nCapPrm:\t0\nCapEff:\t0000000000020000\nCapAmb:\t0\n", false, "(CapEff 0000000000020000)"},
      {"CapInh:\t0000000000000001\nCapPrm:\t0\nCapEff:\t0\n", false, "(CapInh 0000000000000001)"},
      {"CapInh:\t0\nCapPrm:\t0\nCapEff:\t0\nCapAmb:\t0000000000020000\n", false, "(CapAmb 0000000000020000)"},
      {"CapInh:\t0\nCapPrm:\t0\n", false, "cannot read the capabilities of thread 1235"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    WriteStatus(dir, "1234", kNoCaps);
    WriteStatus(dir, "1235", c.second);
    std::string error;
    EXPECT_EQ(ConfirmNoCapabilities(error, dir.Dir().c_str()), c.clean) << c.second;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  testing::TempDir empty;
  std::string error;
  EXPECT_FALSE(ConfirmNoCapabilities(error, empty.Dir().c_str()));
  EXPECT_FALSE(ConfirmNoCapabilities(error, "/nonexistent/task"));
  // A thread that ended while the folder was read is passed over; one whose status
  // cannot be opened for another reason is not, and the reason is said.
  testing::TempDir ended;
  WriteStatus(ended, "1234", kNoCaps);
  ASSERT_EQ(::mkdir(ended.Path("1235").c_str(), 0700), 0);
  error.clear();
  EXPECT_TRUE(ConfirmNoCapabilities(error, ended.Dir().c_str())) << error;
  testing::TempDir unreadable;
  WriteStatus(unreadable, "1234", kNoCaps);
  std::ofstream(unreadable.Path("1235")) << "not a folder";
  EXPECT_FALSE(ConfirmNoCapabilities(error, unreadable.Dir().c_str()));
  EXPECT_NE(error.find("cannot read the capabilities of thread 1235"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ENOTDIR)), std::string::npos) << error;
}

// The real drop, in this test's own process: only meaningful when it starts with capabilities
// (the test runs as root on CI).
bool HoldsAnyCapability() {
  cap_t self = cap_get_proc();
  cap_t none = cap_init();
  const bool any = cap_compare(self, none) != 0;
  cap_free(self);
  cap_free(none);
  return any;
}

std::string StatusLine(const std::string& status, const std::string& field) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return line.substr(field.size() + 1);
  return "?";
}

TEST(SecureStart, DropsEverythingAndThreadsStartedLaterHaveNothing) {
  if (!HoldsAnyCapability()) GTEST_SKIP() << "the test process holds no capability to drop";
  cap_t self = cap_get_proc();
  cap_flag_value_t setpcap = CAP_CLEAR;
  cap_get_flag(self, CAP_SETPCAP, CAP_EFFECTIVE, &setpcap);
  cap_free(self);

  std::string error;
  ASSERT_TRUE(SecureStart(true, error)) << error;
  std::string later;
  std::thread([&] {
    later =
        StatusLine("/proc/thread-self/status", "CapEff:") + StatusLine("/proc/thread-self/status", "CapPrm:");
  }).join();
  EXPECT_EQ(later, "00000000000000000000000000000000");
  for (const char* field : {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"})
    EXPECT_EQ(StatusLine("/proc/self/status", field), "0000000000000000") << field;
  if (setpcap == CAP_SET) {
    EXPECT_EQ(StatusLine("/proc/self/status", "CapBnd:"), "0000000000000000");
  }
  // And with --simulate nothing was asked of the kernel.
  EXPECT_EQ(OpenCardBus(error), nullptr);
}

TEST(SecureStart, AThreadThatKeptItsCapabilitiesStopsTheStart) {
  if (!HoldsAnyCapability()) GTEST_SKIP() << "the test process holds no capability to drop";
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  // Started before the drop, as a runtime might before main(): it keeps its own set.
  std::thread early([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
  });
  std::string error;
  EXPECT_FALSE(SecureStart(true, error));
  EXPECT_NE(error.find("still holds capabilities"), std::string::npos) << error;
  EXPECT_NE(error.find("The program stops here"), std::string::npos) << error;
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  early.join();
}

}  // namespace
}  // namespace ostrel
