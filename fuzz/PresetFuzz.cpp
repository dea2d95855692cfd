// The bench preset parser and every extension kind's factory, fed arbitrary
// preset text. File names cannot leave the working folder (no '/'), and save
// files are never named, so no input reads far or writes anywhere.
#include "FuzzSupport.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '/' || c == '\0') c = '_';
  for (const char* key : {"save=", "sram="})
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) text[at] = 'x';
  sim::Preset preset;
  std::string error;
  if (!sim::ParsePreset(text, preset, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  sim::Bench bench;
  if (!bench.Apply(preset, error)) FUZZ_CHECK(!error.empty());
  return 0;
}
