// The iNES reader and writer, and the bank arithmetic of the NES image save, fed
// arbitrary header and image bytes.
#include <cstring>

#include "FuzzSupport.h"
#include "FakeHost.h"
#include "nes/NesCartridge.h"
#include "sim/NesImage.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  sim::NesImage image;
  std::string error;
  if (sim::ParseINes(bytes, image, error)) {
    // What was read must write back to an image that reads the same.
    std::vector<uint8_t> again = sim::INesBytes(image);
    sim::NesImage second;
    FUZZ_CHECK(sim::ParseINes(again, second, error));
    FUZZ_CHECK(second.prg == image.prg && second.chr == image.chr && second.trainer == image.trainer);
    FUZZ_CHECK(second.mapper == image.mapper);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  // Bank counts and sizes as a box, an option or a probe may give them.
  if (size >= 18) {
    auto word = [&](size_t at) {
      int32_t v;
      std::memcpy(&v, data + at, sizeof v);
      return v;
    };
    NesCartridgeInfo info;
    info.mapper = data[0] & 0x0F;
    info.prgBanks = size >= 4 ? word(0) : 0;
    info.prgBankKb = size >= 8 ? word(4) : 0;
    info.chrBanks = size >= 12 ? word(8) : 0;
    info.chrBankKb = size >= 16 ? word(12) : 0;
    info.videoRam = data[16] & 1;
    const bool ines = data[17] & 1;
    std::string why;
    if (NesImageSizeFits(info, ines, why)) {
      testing::FakeHost host;
      uint8_t header[16];
      NesBuildHeader(host, info, header);
      FUZZ_CHECK(static_cast<long long>(header[4]) * 16 ==
                     static_cast<long long>(info.prgBanks) * info.prgBankKb || !ines);
    } else {
      FUZZ_CHECK(!why.empty());
    }
  }
  return 0;
}
