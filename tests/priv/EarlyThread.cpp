// Preloaded into a program, starts a thread before main() runs, as some runtimes do. The
// thread keeps the capabilities the process started with, whatever main() drops in its own.
#include <pthread.h>
#include <unistd.h>

namespace {

void* Sleep(void*) {
  for (;;) pause();
  return nullptr;
}

__attribute__((constructor)) void StartEarly() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Sleep, nullptr) == 0) pthread_detach(thread);
}

}  // namespace
