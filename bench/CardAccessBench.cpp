// How fast the bench answers: every dump is millions of these accesses.
#include <benchmark/benchmark.h>

#include "FakeHost.h"
#include "card/CardIo.h"
#include "diag/QuickTest.h"

namespace ostrel {
namespace {

void BM_CardWriteRead(benchmark::State& state) {
  testing::BenchFixture bench("test");
  bench.Card().SetTrace(nullptr);
  CardWrite(PPI_B_CONTROL, 0x99);
  uint8_t v = 0;
  for (auto _ : state) {
    CardWrite(OUTPUT_BUFFER, v++);
    benchmark::DoNotOptimize(CardRead(PPI_B_PORT_A));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CardWriteRead);

void BM_QuickTestRun(benchmark::State& state) {
  testing::BenchFixture bench("test");
  bench.Card().SetTrace(nullptr);
  for (auto _ : state) {
    testing::FakeHost host;
    QuickTest test;
    testing::OperationHarness run(host, QuickTestFamily());
    run.Run(0, [&](JobContext& ctx) { return test.Run(ctx); });
  }
}
BENCHMARK(BM_QuickTestRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel
