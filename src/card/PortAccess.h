#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/PortBus.h"

namespace ostrel {

// Start-up privilege handling. The card needs CAP_SYS_RAWIO, which opens every I/O port of the
// machine, so the program holds it only for the first few system calls of main(): it asks for
// the card's ports, then gives every capability back and checks that no thread kept one.
//
// Both places of the card (0x300 and 0x310) are asked for up front, because the card address
// can be changed in Preferences while the program runs; the buses still accept only the nine
// ports of the base in force.

// How the card's ports were obtained at start-up.
enum class PortPath {
  None,     // not asked for (--simulate) or refused; see PortAccessError()
  Direct,   // ioperm: in/out instructions, no system call per access
  DevPort,  // /dev/port: one pread/pwrite per access
};

// What start-up asks of the kernel; the real calls by default, stand-ins in tests.
struct PortKernel {
  // ioperm(from, count, on): 0 or an errno value (ENOSYS where the machine has no ioperm).
  std::function<int(unsigned long from, unsigned long count, bool on)> setPorts;
  // open(path, O_RDWR | O_CLOEXEC): a descriptor, or minus an errno value.
  std::function<int(const char* path)> openDevice;
  // Whether CAP_SYS_RAWIO is in the effective set.
  std::function<bool()> holdsRawIo;
  // The kernel lockdown mode: "none", "integrity", "confidentiality", or "" when unknown.
  std::function<std::string()> lockdownMode;
  // The running program's file (/proc/self/exe), named in the set-up advice; "" when unknown.
  std::function<std::string()> programPath;
  const char* portDevice = "/dev/port";

  static PortKernel System();
};

struct PortAccessResult {
  PortPath path = PortPath::None;
  int fd = -1;        // /dev/port, for PortPath::DevPort
  std::string error;  // why there is no access, for PortPath::None after a request
};

// Asks for the card's ports through `kernel`: ioperm for both nine-port windows, then
// /dev/port when ioperm is not available or refused. Drops nothing itself.
PortAccessResult RequestCardPorts(const PortKernel& kernel);

// The programs the set-up recipe (scripts/realcard-setup.sh) is to copy, for the program at
// `self`: itself and, when it is there, its sibling in the same folder (ostrel next to
// ostrel-cli and the other way round), ostrel first.
std::vector<std::string> SetupRecipePrograms(const std::string& self);

// Gives back every capability of the calling thread (effective, permitted, inheritable,
// ambient, and the bounding set where CAP_SETPCAP allows), then checks every thread listed in
// `taskDir`. False with `error` set when anything is left.
bool DropAllCapabilities(std::string& error, const char* taskDir = "/proc/self/task");

// Checks the CapInh, CapPrm, CapEff and CapAmb lines of every thread's status file.
bool ConfirmNoCapabilities(std::string& error, const char* taskDir = "/proc/self/task");

// The first call of both main()s: unless `simulate`, asks for the card's ports (kept for
// OpenCardBus), then drops every capability. False with `error` set when the drop failed; the
// program must then stop. A refused port request is no failure here: it is reported when the
// card is wanted.
bool SecureStart(bool simulate, std::string& error);

// Whether the command line asks for the simulated bench. Only looks at the arguments'
// text, so it can run before anything is opened.
bool WantsSimulation(int argc, char** argv);

// The bus to the real card over what start-up obtained, or nullptr with `error` set to why
// the card cannot be reached (and how to grant access or use --simulate). Before anything
// else it takes the card lock of the base in force (card/CardLock.h): when another program
// holds it, the error names that program and the ports are never touched. The bus keeps the
// lock until it is destroyed, and follows the card address with it.
std::unique_ptr<PortBus> OpenCardBus(std::string& error);

// For test programs only (no program calls it): OpenCardBus then takes `open()`'s bus for
// the ports start-up obtained, behind the card lock as ever; an empty `open` ends that.
void UseCardPortsForTests(std::function<std::unique_ptr<PortBus>()> open);

}  // namespace ostrel
