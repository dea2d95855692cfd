#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "card/PortBus.h"

namespace ostrel {

// One program drives the card at a time. Two programs that both reach the ports (the desktop
// and the terminal program, or two users) would interleave their accesses: both jobs would
// read garbage and a battery RAM could take stray writes.
//
// So before it touches the ports of a base, a program holds that base's card lock, which every
// program on the machine sees, whoever runs it: a Unix stream socket bound and listening in the
// abstract namespace as "@ostrel-card-0x300" (or "@ostrel-card-0x310"). The kernel lets one
// socket hold a name, and frees it when the holder ends, however it ends (SIGKILL included),
// so a lock is never left behind. The socket is close-on-exec: a program started from ours
// does not keep the card.
//
// Who holds a lock is learnt by connecting to it: SO_PEERCRED names the process that called
// listen(), and /proc/PID/comm its program. The holder never accepts; a connection waits in
// its queue until it ends, so the queue is long (a full one only costs the holder's name).

// The holder of a lock: pid 0 when unknown, program empty when its name cannot be read.
struct CardHolder {
  pid_t pid = 0;
  std::string program;
};

// The lock's name for `base` in the abstract namespace, without the leading NUL that
// `ss -x` shows as "@": "ostrel-card-0x300".
std::string CardLockName(uint16_t base);

// One lock, held from a successful Take until Release or destruction.
class CardLock {
 public:
  CardLock() = default;
  ~CardLock() { Release(); }
  CardLock(CardLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  CardLock& operator=(CardLock&& other) noexcept;
  CardLock(const CardLock&) = delete;
  CardLock& operator=(const CardLock&) = delete;

  // Takes the lock called `name` (giving back what this object held). False when it is not
  // taken: `err` is EADDRINUSE when another socket holds the name, and `holder` (unless
  // null) then says whose it is as far as can be learnt; any other `err` is the errno of the
  // socket call that failed. `procDir` is where the holder's program name is read.
  bool Take(const std::string& name, int& err, CardHolder* holder = nullptr, const char* procDir = "/proc");
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Who listens on `name`: false when nobody does. True with `holder.pid` 0 when somebody
// does but cannot be named.
bool FindCardHolder(const std::string& name, CardHolder& holder, const char* procDir = "/proc");

// Why the lock of `base` was not taken, for a message box or the terminal: "The Ostrel card
// at 0x300 is in use by ostrel-cli (process 1234). ..." for EADDRINUSE.
std::string CardLockRefusal(uint16_t base, const CardHolder& holder, int err);

// The lock this program holds for the real card it drives; none on the bench. Taken by
// OpenCardBus before the bus exists, and moved along when the card address changes.

// Holds the lock of `base` (taking it first, then giving back another base's). False with
// `error` set (CardLockRefusal) when it cannot be taken; the lock held stays held.
bool ClaimCard(uint16_t base, std::string& error);
// Gives the lock back.
void ReleaseCard();
// The base whose lock is held, 0 for none.
uint16_t ClaimedCardBase();

// Sets the CardAddress setting to `index`. While the program holds a card lock, the new
// base's lock is taken first (refused: the address stays as it is, `error` says why), then the
// address changes, and only then is the old base's lock given back.
bool MoveCard(int32_t index, std::string& error);

// For test programs only: the locks are called `prefix` + "0x300" (empty: the programs' own
// names), so that a test meets no program running beside it.
void SetCardLockPrefixForTests(std::string prefix);

namespace detail {
extern std::atomic<uint16_t> gClaimedBase;
// The slow path of ClaimedCardBus: `port` lies outside the base whose lock is held. Claims
// the base `port` belongs to; false when it is no card port or its lock is refused.
bool ClaimForPort(uint16_t port);
}  // namespace detail

// The real card's bus behind the card lock: an access reaches `ports` only at a base whose
// lock this program holds. The address changes through MoveCard, which moves the lock first;
// should it change any other way, the first access at the new base takes that base's lock,
// and goes nowhere when it is refused. Destroying the bus gives the lock back.
class ClaimedCardBus final : public PortBus {
 public:
  explicit ClaimedCardBus(std::unique_ptr<PortBus> ports) : ports_(std::move(ports)) {}
  ~ClaimedCardBus() override { ReleaseCard(); }

  void Out(uint16_t port, uint8_t value) override {
    if (Claimed(port)) ports_->Out(port, value);
  }
  uint8_t In(uint16_t port) override { return Claimed(port) ? ports_->In(port) : 0xFF; }

 private:
  static bool Claimed(uint16_t port) {
    const uint16_t base = detail::gClaimedBase.load(std::memory_order_acquire);
    return (base != 0 && port >= base && port < base + kCardPortCount) || detail::ClaimForPort(port);
  }
  std::unique_ptr<PortBus> ports_;
};

}  // namespace ostrel
