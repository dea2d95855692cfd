#include "CardLockSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "card/CardIo.h"
#include "card/CardLock.h"
#include "card/PortAccess.h"

namespace ostrel::testing {

LockHolder::LockHolder(const std::string& name, const char* program) {
  int ready[2], release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    ::prctl(PR_SET_NAME, program);
    CardLock lock;
    int err = 0;
    const char taken = lock.Take(name, err) ? 'y' : 'n';
    (void)!::write(ready[1], &taken, 1);
    char byte;
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char taken = 'n';
  if (pid_ > 0 && ::read(ready[0], &taken, 1) == 1) holding_ = taken == 'y';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  if (release_ >= 0) ::close(release_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

void LockHolder::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  holding_ = false;
}

namespace {
class RecordingBus final : public PortBus {
 public:
  explicit RecordingBus(StandInCard& card) : card_(card) {}
  void Out(uint16_t port, uint8_t value) override { card_.writes.emplace_back(port, value); }
  uint8_t In(uint16_t) override { return card_.reads; }

 private:
  StandInCard& card_;
};
}  // namespace

StandInCard::StandInCard() {
  SetCardLockPrefixForTests("ostrel-test-" + std::to_string(::getpid()) + "-card-");
  UseCardPortsForTests([this]() -> std::unique_ptr<PortBus> {
    ++opened;
    return std::make_unique<RecordingBus>(*this);
  });
}

StandInCard::~StandInCard() {
  SetPortBus(nullptr);
  UseCardPortsForTests({});
  ReleaseCard();
  SetCardLockPrefixForTests("");
}

}  // namespace ostrel::testing
