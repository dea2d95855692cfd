#include "card/CardLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "card/CardIo.h"
#include "core/Settings.h"

namespace ostrel {

namespace {

constexpr const char* kLockPrefix = "ostrel-card-";

std::string gPrefix = kLockPrefix;
std::mutex gClaimMutex;
CardLock gClaim;

std::string Hex(uint16_t base) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03x", base);
  return text;
}

// The abstract address of `name`: a NUL, then the name, no terminating NUL (the length says
// where it ends).
socklen_t AbstractAddress(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

std::string ProgramName(pid_t pid, const char* procDir) {
  std::ifstream in(std::string(procDir) + "/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!in || !std::getline(in, name)) return "";
  return name;
}

// `askHolder` false: a refusal does not ask who holds the lock (each question waits in the
// holder's queue until it ends).
bool ClaimLocked(uint16_t base, std::string& error, bool askHolder = true) {
  if (detail::gClaimedBase.load(std::memory_order_relaxed) == base) return true;
  CardLock next;
  CardHolder holder;
  int err = 0;
  if (!next.Take(CardLockName(base), err, askHolder ? &holder : nullptr)) {
    error = CardLockRefusal(base, holder, err);
    return false;
  }
  gClaim = std::move(next);  // the other base's lock, if any, goes back here
  detail::gClaimedBase.store(base, std::memory_order_release);
  return true;
}

}  // namespace

namespace detail {
std::atomic<uint16_t> gClaimedBase{0};

bool ClaimForPort(uint16_t port) {
  for (uint16_t base : kCardBases) {
    if (!IsCardPort(port, base)) continue;
    std::lock_guard lock(gClaimMutex);
    const bool moved = gClaimedBase.load(std::memory_order_relaxed) != base;
    std::string error;
    // Refused, this access goes nowhere, and so will the next ones until the lock is free.
    if (!ClaimLocked(base, error, false)) return false;
    // Accesses at this base may have gone nowhere before: what the ports hold is not known.
    if (moved) CardForgetPorts();
    return true;
  }
  return false;
}
}  // namespace detail

std::string CardLockName(uint16_t base) { return gPrefix + Hex(base); }

CardLock& CardLock::operator=(CardLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void CardLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool CardLock::Take(const std::string& name, int& err, CardHolder* holder, const char* procDir) {
  Release();
  if (holder) *holder = {};
  sockaddr_un addr;
  const socklen_t length = AbstractAddress(name, addr);
  // A holder seen between its bind and its listen, or just as it ends, does not answer:
  // the name is looked at again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      err = errno;
      return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
      if (::listen(fd, SOMAXCONN) == 0) {
        fd_ = fd;
        err = 0;
        return true;
      }
      err = errno;
      ::close(fd);
      return false;
    }
    err = errno;
    ::close(fd);
    if (err != EADDRINUSE || !holder) return false;
    if (FindCardHolder(name, *holder, procDir)) return false;
  }
  *holder = {};  // held, but by nobody who answers
  err = EADDRINUSE;
  return false;
}

bool FindCardHolder(const std::string& name, CardHolder& holder, const char* procDir) {
  holder = {};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return true;  // cannot ask; somebody holds the name all the same
  sockaddr_un addr;
  const socklen_t length = AbstractAddress(name, addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
    const int err = errno;
    ::close(fd);
    // Refused: no listening socket has the name. Anything else (a full queue) is a holder
    // that does not say who it is.
    return err != ECONNREFUSED && err != ENOENT;
  }
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.pid > 0) {
    holder.pid = cred.pid;
    holder.program = ProgramName(cred.pid, procDir);
  }
  ::close(fd);
  return true;
}

std::string CardLockRefusal(uint16_t base, const CardHolder& holder, int err) {
  const std::string card = "The Ostrel card at " + Hex(base);
  if (err != EADDRINUSE) {
    return "The lock that keeps other programs off the Ostrel card at " + Hex(base) +
           " could not be taken (" + std::strerror(err) + "), so the card is left alone.";
  }
  std::string who = "another program";
  if (holder.pid > 0) {
    const std::string process = "process " + std::to_string(holder.pid);
    who = holder.program.empty() ? process : holder.program + " (" + process + ")";
  }
  return card + " is in use by " + who +
         ". Only one program can drive the card at a time; end that one first.";
}

bool ClaimCard(uint16_t base, std::string& error) {
  std::lock_guard lock(gClaimMutex);
  return ClaimLocked(base, error);
}

void ReleaseCard() {
  std::lock_guard lock(gClaimMutex);
  detail::gClaimedBase.store(0, std::memory_order_release);
  gClaim.Release();
}

uint16_t ClaimedCardBase() { return detail::gClaimedBase.load(std::memory_order_acquire); }

bool MoveCard(int32_t index, std::string& error) {
  std::lock_guard lock(gClaimMutex);
  const uint16_t held = detail::gClaimedBase.load(std::memory_order_relaxed);
  const uint16_t base = CardBaseOf(index);
  if (held == 0 || held == base) {
    TheSettings().CardAddress = index;
    return true;
  }
  CardLock next;
  CardHolder holder;
  int err = 0;
  if (!next.Take(CardLockName(base), err, &holder)) {
    error = CardLockRefusal(base, holder, err) + "\n\nThe card address stays " + Hex(held) + ".";
    return false;
  }
  // Accesses at the new base find its lock held; an access at the old one still under way
  // when the address changes finds the old lock, given back only after.
  TheSettings().CardAddress = index;
  gClaim = std::move(next);
  detail::gClaimedBase.store(base, std::memory_order_release);
  return true;
}

void SetCardLockPrefixForTests(std::string prefix) { gPrefix = prefix.empty() ? kLockPrefix : std::move(prefix); }

}  // namespace ostrel
