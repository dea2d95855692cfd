// How long an NES image save takes on the bench: probing every "??" box, then the
// banks, with and without verification.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "FakeHost.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesMappers.h"

namespace ostrel {
namespace {

void BM_NesSave(benchmark::State& state) {
  const int prgKb = static_cast<int>(state.range(0));
  const int verify = static_cast<int>(state.range(1));
  testing::BenchFixture bench("nes:demo:1,prg=" + std::to_string(prgKb) + ",chr=32");
  bench.Card().SetTrace(nullptr);
  testing::TempDir dir;
  // The image goes by a relative name into a scratch directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  for (auto _ : state) {
    testing::FakeHost host;
    host.SetText(IDC_NES_MAPPER, " 1 ");
    for (int box : {IDC_NES_PRG_BANKS, IDC_NES_PRG_BANK_SIZE, IDC_NES_CHR_BANKS, IDC_NES_CHR_BANK_SIZE})
      host.SetText(box, kNesUnknown);
    host.SetText(IDC_NES_VIDEO_MEMORY, kNesVideoUnknown);
    host.SetText(IDC_NES_FILENAME, "bench.nes");
    testing::OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
    if (!run.Run(kNesSaving, NesSaveJob(VerifyLevel(verify)))) {
      state.SkipWithError("the save did not finish");
      break;
    }
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(state.iterations() * (prgKb + 32) * 1024);
}
BENCHMARK(BM_NesSave)
    ->Args({64, kVerifyNone})
    ->Args({256, kVerifyNone})
    ->Args({256, kVerifyOnce})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();  // the save runs on the worker thread: wall time, not this thread's CPU time

}  // namespace
}  // namespace ostrel
