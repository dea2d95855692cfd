// How long a SNES ROM dump and a static RAM save take on the bench, per kilobyte.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "FakeHost.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"
#include "snes/SnesSram.h"

namespace ostrel {
namespace {

// Runs operation `code` in a scratch directory until the benchmark has its timing.
// The work happens on the worker thread, so the wall clock is what counts.
void RunOperation(benchmark::State& state, const std::string& preset, int code, int field, const char* file,
                  const Job& job, int64_t bytes) {
  testing::BenchFixture bench(preset);
  bench.Card().SetTrace(nullptr);
  testing::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  for (auto _ : state) {
    SnesForgetCartridge();
    testing::FakeHost host;
    host.SetText(field, file);
    testing::OperationHarness run(host, SnesFamily());
    if (!run.Run(code, job)) {
      state.SkipWithError("the operation did not finish");
      break;
    }
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_SnesDumpRom(benchmark::State& state) {
  const int64_t kb = state.range(0);
  RunOperation(state, "snes:demo:lorom,ram=0,rom=" + std::to_string(kb), kSnesSave, IDC_SNES_IMAGE_FILE,
               "bench.smc", SnesSaveJob(kVerifyOnce), kb * 1024);
}
BENCHMARK(BM_SnesDumpRom)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnesSaveSram(benchmark::State& state) {
  const int64_t kb = state.range(0);
  RunOperation(state, "snes:demo:lorom,rom=256,ram=" + std::to_string(kb), kSnesSaveSram, IDC_SNES_SRAM_FILE,
               "bench.srm", SnesSaveSramJob, kb * 1024);
}
BENCHMARK(BM_SnesSaveSram)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ostrel
