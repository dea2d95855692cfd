#include "startup/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace ostrel {

namespace {
int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;

void OnEndSignal(int) {
  gSignalled = 1;
  if (gPipe[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
}
}  // namespace

void CatchEndSignals(std::initializer_list<int> which, bool restartCalls) {
  if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restartCalls ? SA_RESTART : 0;
  for (int sig : which) sigaction(sig, &action, nullptr);
}

bool EndSignalled() {
  return gSignalled != 0;
}

int EndSignalPipe() {
  return gPipe[0];
}

void DrainEndSignalPipe() {
  char buffer[16];
  while (gPipe[0] >= 0 && ::read(gPipe[0], buffer, sizeof buffer) > 0) {
  }
}

void IgnoreLostReaders() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace ostrel
