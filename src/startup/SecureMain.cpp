#include "startup/SecureMain.h"

#include <cstdio>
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
  return run(argc, argv);
}

}  // namespace ostrel
