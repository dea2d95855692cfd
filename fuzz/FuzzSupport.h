#pragma once
// Shared pieces of the fuzz targets: one bench for the whole run (plugged anew for
// each input), and a scratch folder for inputs that must be files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "card/CardIo.h"
#include "sim/Bench.h"

namespace ostrel::fuzz {

inline sim::Bench& TheBench() {
  static sim::Bench* bench = [] {
    auto* b = new sim::Bench();  // lives for the whole run, never written back
    SetPortBus(&b->Card());
    TheSettings().CardAddress = 0;
    TheSettings().PulsateDelay = 0;
    TheSettings().Warnings = 1;
    return b;
  }();
  return *bench;
}

inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (!made) std::abort();
    return std::string(made);
  }();
  return dir;
}

// Writes the input to a file in the scratch folder and returns its name.
inline std::string InputFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

// A crash in the harness itself, not in the code under test.
#define FUZZ_CHECK(cond)                                                     \
  do {                                                                       \
    if (!(cond)) {                                                           \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                          \
    }                                                                        \
  } while (0)

}  // namespace ostrel::fuzz
