#include "startup/SecureMain.h"

#include <cstdio>
#include <new>
#include <string>

#include "card/PortAccess.h"
#include "core/SecureEnvironment.h"
#include "startup/ExitStatus.h"

namespace ostrel {

int RunSecurely(const char* program, int argc, char** argv, int (*run)(int argc, char** argv)) {
  ScrubSecureEnvironment(argc, argv);  // first: a file capability trusts no plugin path
  std::string error;
  if (!SecureStart(WantsSimulation(argc, argv), error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return kExitNoCardAccess;
  }
  // Memory that runs out before a job's own handlers are in place (the bench's cartridge
  // image, the first windows) ends the program with a line, not an abort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory: the operation could not be started\n", program);
    return kExitFailed;
  }
}

}  // namespace ostrel
