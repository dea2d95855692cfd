// What one card access costs in the port-access layer, against the ISA bus's own ~1 us:
// one system call per access (DevPortBus, as on /dev/port; timed on /dev/zero and /dev/null,
// which answer at once) against the in/out instructions of the direct path (timed with a
// stand-in for the instructions, which fault without ioperm, behind the same dispatch).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "card/CardIo.h"
#include "card/DevPortBus.h"
#include "card/DirectPortBus.h"

namespace ostrel {
namespace {

// Does what the instructions do to the program: one byte out, one byte in, nothing kept back.
struct StubPortIo {
  volatile uint8_t latch = 0;
  void Out(uint16_t, uint8_t value) { latch = value; }
  uint8_t In(uint16_t) { return latch; }
};

// A write to the latch and a read of a port, as a dump's inner loop does: two accesses.
void WriteReadThroughCardIo(benchmark::State& state, PortBus& bus) {
  SetPortBus(&bus);
  uint8_t v = 0;
  for (auto _ : state) {
    CardWrite(OUTPUT_BUFFER, v++);
    benchmark::DoNotOptimize(CardRead(PPI_B_PORT_A));
  }
  SetPortBus(nullptr);
  state.SetItemsProcessed(state.iterations() * 2);
  // Seconds per access (shown as e.g. "390n").
  state.counters["per_access"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SyscallPerAccess(benchmark::State& state, const char* device) {
  int fd = ::open(device, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("cannot open the device");
    return;
  }
  DevPortBus bus(fd);
  WriteReadThroughCardIo(state, bus);
  ::close(fd);
}
BENCHMARK_CAPTURE(BM_SyscallPerAccess, dev_zero, "/dev/zero")->UseRealTime();
BENCHMARK_CAPTURE(BM_SyscallPerAccess, dev_null, "/dev/null")->UseRealTime();

void BM_DirectPerAccess(benchmark::State& state) {
  BasicDirectPortBus<StubPortIo> bus;
  WriteReadThroughCardIo(state, bus);
}
BENCHMARK(BM_DirectPerAccess)->UseRealTime();

}  // namespace
}  // namespace ostrel
