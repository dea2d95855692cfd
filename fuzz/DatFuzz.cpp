// The DAT reader fed arbitrary bytes: either a one-line reason or a DAT whose every
// entry can be matched by its own size, CRC32 and SHA-1.
#include <string>

#include "FuzzSupport.h"
#include "digests/DatFile.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto dat = ParseDat(reinterpret_cast<const char*>(data), size, "fuzz.dat", error);
  if (!dat) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  for (const DatRom& rom : dat->roms) {
    if (!rom.hasSha1) continue;
    DigestResult dump{};
    dump.size = rom.size;
    dump.crc32 = rom.crc32;
    dump.sha1 = rom.sha1;
    const DatRom* hit = dat->Match(dump);
    FUZZ_CHECK(hit && hit->size == rom.size && hit->crc32 == rom.crc32 && hit->sha1 == rom.sha1);
  }
  return 0;
}
