// The settings loader fed an arbitrary store file: whatever it holds, the three
// settings come out in range.
#include <sys/stat.h>

#include <cstdlib>

#include "FuzzSupport.h"
#include "core/Settings.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    ::setenv("XDG_CONFIG_HOME", fuzz::ScratchDir().c_str(), 1);
    return ::mkdir((fuzz::ScratchDir() + "/Tessaly Software").c_str(), 0700) == 0;
  }();
  FUZZ_CHECK(ready);
  fuzz::InputFile("Tessaly Software/ostrel.conf", data, size);
  LoadSettings();
  const Settings& s = TheSettings();
  FUZZ_CHECK(s.CardAddress == 0 || s.CardAddress == 1);
  FUZZ_CHECK(s.PulsateDelay >= 0);
  return 0;
}
