// What a user waits for on the real card: each ISA port access takes about 1 us there,
// so a job's time is its count of accesses. Each case runs one dump or battery-RAM job
// on the bench, counts every access on its way to the card, and reports
//   acc/B     accesses per byte of the image (of the RAM, for a battery-RAM job);
//   min/B     the card minimum per byte: every read and every write that changes a
//             latch of the card (tests/support/AccessCount.h);
//   ratio     acc/B over min/B;
//   card_s    the projected time on the real card, at 1 us an access.
// The bench's own time per iteration is beside the point here.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "CountedJobs.h"

namespace ostrel {
namespace {

using testing::CountedRun;
using testing::RamRun;

struct Case {
  std::string name;
  uint64_t bytes;
  std::function<CountedRun()> run;
};

const char* Level(int verify) { return verify == kVerifyNone ? "None" : verify == kVerifyOnce ? "Verify" : "x2"; }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto nes = [&](const char* what, int mapper, unsigned submapper, int prgKb, int chrKb) {
    const sim::NesImage image = sim::MakeNesDemo(mapper, prgKb, chrKb, submapper);
    for (int verify : {kVerifyNone, kVerifyOnce, kVerifyTwice})
      cases.push_back({std::string(what) + "/" + Level(verify), image.prg.size() + image.chr.size(),
                       [image, verify] { return testing::DumpNes(image, verify); }});
  };
  const auto snes = [&](const char* what, sim::SnesDemoOptions options) {
    for (int verify : {kVerifyNone, kVerifyOnce, kVerifyTwice})
      cases.push_back({std::string(what) + "/" + Level(verify), options.romKb * 1024,
                       [options, verify] { return testing::DumpSnes(options, verify); }});
  };
  const auto gb = [&](const char* what, uint8_t type, uint8_t romCode) {
    const std::vector<uint8_t> rom = sim::GbDemoRom({type, romCode, 0x00});
    for (int verify : {kVerifyNone, kVerifyOnce, kVerifyTwice})
      cases.push_back({std::string(what) + "/" + Level(verify), rom.size(),
                       [rom, verify] { return testing::DumpGb(rom, verify); }});
  };
  nes("NES_NROM_40kB", 0, 0, 32, 8);
  nes("NES_MMC1_384kB", 1, 0, 256, 128);
  nes("NES_MMC3_512kB", 4, 0, 256, 256);
  nes("NES_VRC4e_512kB", 23, 2, 256, 256);
  snes("SNES_LoROM_4MB", {false, 4096, 8, false});
  snes("SNES_HiROM_4MB", {true, 4096, 8, false});
  snes("SNES_ExHiROM_6MB", {false, 6144, 8, true});
  gb("GB_MBC1_2MB", 0x01, 6);
  gb("GB_MBC5_8MB", 0x19, 8);
  const auto ram = [&](const char* what, uint64_t bytes, std::function<CountedRun(RamRun)> run) {
    cases.push_back({std::string(what) + "/save", bytes, [run] { return run(RamRun::Save); }});
    cases.push_back({std::string(what) + "/restore", bytes, [run] { return run(RamRun::Restore); }});
  };
  ram("RAM_NES_MMC1_8kB", kNesSramBytes, [](RamRun r) { return testing::NesRam(1, 128, 0, r); });
  ram("RAM_SNES_LoROM_32kB", 32 * 1024, [](RamRun r) { return testing::SnesRam(false, 32, r); });
  ram("RAM_GB_MBC5_128kB", 128 * 1024, [](RamRun r) { return testing::GbRam(0x1B, 0x04, 128, r); });
  return cases;
}

void RunCase(benchmark::State& state, const Case& c) {
  testing::JobFolder folder;
  CountedRun last;
  for (auto _ : state) {
    last = c.run();
    if (!last.finished || !last.bytesRight) {
      state.SkipWithError(last.finished ? "the job did not give the cartridge's bytes" : "the job did not finish");
      return;
    }
  }
  const double bytes = double(c.bytes);
  state.counters["acc/B"] = double(last.counts.accesses) / bytes;
  state.counters["min/B"] = double(last.counts.cardMinimum) / bytes;
  state.counters["ratio"] = double(last.counts.accesses) / double(last.counts.cardMinimum);
  state.counters["card_s"] = double(last.counts.accesses) * 1e-6;
}

const bool kRegistered = [] {
  for (const Case& c : Cases())
    benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) { RunCase(state, c); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace ostrel
