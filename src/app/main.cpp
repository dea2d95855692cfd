#include <cstdio>

#include "app/OstrelApp.h"
#include "card/PortAccess.h"
#include "core/SecureEnvironment.h"

int main(int argc, char** argv) {
  ostrel::ScrubSecureEnvironment(argc, argv);  // first: a file capability trusts no plugin path
  // Before Qt loads a single plugin: the card's ports, then no capability at all.
  std::string error;
  if (!ostrel::SecureStart(ostrel::WantsSimulation(argc, argv), error)) {
    std::fprintf(stderr, "ostrel: %s\n", error.c_str());
    return 3;  // as ostrel-cli: no card access
  }
  return ostrel::RunOstrel(argc, argv);
}
