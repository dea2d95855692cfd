#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::testing {

// Another program holding a card lock: a child process that takes the lock called `name`
// (CardLock::Take) under the program name `program`, says so through a pipe and then waits on
// the pipe until it is killed or let go. The child makes only system calls once forked, so a
// test with threads of its own (Qt's) may start one.
class LockHolder {
 public:
  LockHolder(const std::string& name, const char* program);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether the child took the lock.
  bool Holding() const { return holding_; }
  // SIGKILL, and waited for: the kernel has freed the lock when this returns.
  void Kill();

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // the write end the child waits on
  bool holding_ = false;
};

// The real card's start-up for the lifetime of the object, with a stand-in for the ports
// (UseCardPortsForTests) and card locks of this test process's own, so that no program or
// other test running beside it shares them. Afterwards no bus, no stand-in, no lock is left.
class StandInCard {
 public:
  StandInCard();
  ~StandInCard();
  StandInCard(const StandInCard&) = delete;
  StandInCard& operator=(const StandInCard&) = delete;

  int opened = 0;  // buses OpenCardBus took
  std::vector<std::pair<uint16_t, uint8_t>> writes;  // what reached the ports
  uint8_t reads = 0x42;  // what every read answers
};

}  // namespace ostrel::testing
