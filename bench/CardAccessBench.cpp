// How fast the bench answers: every dump is millions of these accesses.
#include <benchmark/benchmark.h>

#include "FakeHost.h"
#include "card/CardIo.h"
#include "diag/QuickTest.h"
#include "worker/Stop.h"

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

// What the card-access layer costs (stop point, base port, bus look-up): the same two
// accesses through CardIo on a worker's stop flag, and straight to the card, with
// nothing plugged in so the bench itself costs little.
void BM_CardLayerWriteRead(benchmark::State& state) {
  testing::BenchFixture bench("none");
  bench.Card().SetTrace(nullptr);
  StopState stop;
  ScopedStop worker(&stop);
  CardWrite(PPI_B_CONTROL, 0x99);
  uint8_t v = 0;
  for (auto _ : state) {
    CardWrite(OUTPUT_BUFFER, v++);
    benchmark::DoNotOptimize(CardRead(PPI_B_PORT_A));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CardLayerWriteRead);

void BM_BareWriteRead(benchmark::State& state) {
  testing::BenchFixture bench("none");
  bench.Card().SetTrace(nullptr);
  PortBus& card = bench.Card();
  card.Out(static_cast<uint16_t>(0x300 + PPI_B_CONTROL), 0x99);
  uint8_t v = 0;
  for (auto _ : state) {
    card.Out(static_cast<uint16_t>(0x300 + OUTPUT_BUFFER), v++);
    benchmark::DoNotOptimize(card.In(static_cast<uint16_t>(0x300 + PPI_B_PORT_A)));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_BareWriteRead);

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
