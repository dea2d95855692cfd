// How long a Game Boy ROM dump takes on the bench, per kilobyte of ROM.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "FakeHost.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"

namespace ostrel {
namespace {

void BM_GbDumpRom(benchmark::State& state) {
  const int kb = static_cast<int>(state.range(0));
  testing::BenchFixture bench("gb:demo:mbc1,rom=" + std::to_string(kb));
  bench.Card().SetTrace(nullptr);
  testing::TempDir dir;
  // The file-name rule lower-cases the path: a relative name in the scratch directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  for (auto _ : state) {
    GbHeader.fill(0);
    GbForgetHeader();
    testing::FakeHost host;
    host.SetText(IDC_GB_IMAGE_FILE, "bench.gb");
    testing::OperationHarness run(host, GbOperationFamily());
    if (!run.Run(kGbSave, GbOperationJob(kGbSave, kVerifyOnce))) {
      state.SkipWithError("the dump did not finish");
      break;
    }
  }
  std::filesystem::current_path(previous);
  state.SetBytesProcessed(state.iterations() * kb * 1024);
}
// The dump runs on the worker thread: wall time, not this thread's CPU time.
BENCHMARK(BM_GbDumpRom)->Arg(32)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ostrel
