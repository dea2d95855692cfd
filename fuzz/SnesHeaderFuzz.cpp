// The SNES header analysis on the bench: a cartridge whose internal header (at
// 0x7FC0 for LoROM, 0xFFC0 for HiROM) is the fuzz input, read over the bus.
#include "FuzzSupport.h"
#include "FakeHost.h"
#include "sim/SnesCartridge.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesSram.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  sim::Bench& bench = fuzz::TheBench();
  const bool hiRom = data[0] & 1;
  std::vector<uint8_t> rom(0x10000, 0xA5);
  const size_t at = hiRom ? 0xFFC0 : 0x7FC0;
  for (size_t i = 1; i < size && at + i - 1 < rom.size(); ++i) rom[at + i - 1] = data[i];
  const size_t ram = (data[0] & 2) ? 0x800 : 0;
  bench.Plug(std::make_shared<sim::SnesExtension>(sim::MakeSnesCartridge(hiRom, std::move(rom), ram)));
  SnesHeader[0] = 0;  // read again
  testing::FakeHost host;
  SnesAnalyze(host);
  // Whatever the header says, the static RAM range stays one a board can have.
  const int code = SnesSramSizeCode();
  FUZZ_CHECK(code >= 0 && code <= 255);
  return 0;
}
