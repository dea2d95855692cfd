// The image loaders as the bench runs them: the input written to a file and
// loaded as a NES, SNES or Game Boy cartridge (the first byte picks which).
#include "FuzzSupport.h"
#include "sim/GbCartridge.h"
#include "sim/NesImage.h"
#include "sim/SnesRomImage.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  sim::Bench& bench = fuzz::TheBench();
  const std::string path = fuzz::InputFile("image", data + 1, size - 1);
  std::string error;
  switch (data[0] % 4) {
    case 0: {
      sim::NesImage image;
      if (!sim::LoadINesFile(path, image, error)) FUZZ_CHECK(!error.empty());
      break;
    }
    case 1: {
      auto cart = sim::LoadSnesImage(path, std::nullopt, error);
      FUZZ_CHECK(cart || !error.empty());
      break;
    }
    case 2: {
      auto cart = sim::MakeGbCartridge(std::vector<uint8_t>(data + 1, data + size), error);
      FUZZ_CHECK(cart || !error.empty());
      break;
    }
    default: {
      // Through the preset, as --simulate does: loader, board and battery RAM.
      static const char* kinds[] = {"nes:", "snes:", "gb:"};
      for (const char* kind : kinds) {
        error.clear();
        if (!bench.Apply(std::string(kind) + path, error)) FUZZ_CHECK(!error.empty());
      }
      bench.Plug(nullptr);
      break;
    }
  }
  return 0;
}
