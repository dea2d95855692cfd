// How long a big DAT takes to load and a dump to be looked up in it: 50,000 entries
// of generated names and digests, about the size of the largest console DATs. Also
// the digest cost a dump pays per byte it writes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "FakeHost.h"
#include "digests/DatFile.h"
#include "digests/DumpDigest.h"
#include "text/Format.h"

namespace ostrel {
namespace {

constexpr int kEntries = 50000;

struct GeneratedDat {
  std::string text;
  std::vector<DigestResult> listed;  // every entry's size, CRC32 and SHA-1
};

const GeneratedDat& Dat() {
  static const GeneratedDat dat = [] {
    GeneratedDat d;
    std::mt19937_64 random(42);
    d.text = "<?xml version=\"1.0\"?>\n<datafile><header><name>Generated</name></header>\n";
    for (int i = 0; i < kEntries; ++i) {
      DigestResult r;
      r.size = 1u << (15 + random() % 7);
      r.crc32 = uint32_t(random());
      for (auto& b : r.sha1) b = uint8_t(random());
      d.listed.push_back(r);
      d.text += Format("<game name=\"Game %05d (World)\"><description>Game %05d</description>"
                       "<rom name=\"Game %05d (World).bin\" size=\"%llu\" crc=\"%08x\" sha1=\"%s\"/></game>\n",
                       i, i, i, static_cast<unsigned long long>(r.size), r.crc32, HexText(r.sha1).c_str());
    }
    d.text += "</datafile>\n";
    return d;
  }();
  return dat;
}

void BM_DatParse50k(benchmark::State& state) {
  const GeneratedDat& dat = Dat();
  for (auto _ : state) {
    std::string error;
    auto parsed = ParseDat(dat.text.data(), dat.text.size(), "generated.dat", error);
    if (!parsed || parsed->roms.size() != size_t(kEntries)) {
      state.SkipWithError("the generated DAT did not parse");
      break;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(dat.text.size()));
}
BENCHMARK(BM_DatParse50k)->Unit(benchmark::kMillisecond);

// From the file: the first load parses it, later ones find it unchanged.
void BM_DatLoadFile50k(benchmark::State& state) {
  testing::TempDir dir;
  const std::string path = dir.Path("generated.dat");
  std::ofstream(path, std::ios::binary) << Dat().text;
  const bool cached = state.range(0) != 0;
  std::string error;
  if (cached) LoadDat(path, error);
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      // A new modification time makes it a different file to the cache.
      std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
      state.ResumeTiming();
    }
    auto dat = LoadDat(path, error);
    if (!dat) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(dat);
  }
}
BENCHMARK(BM_DatLoadFile50k)->Arg(0)->Arg(1)->ArgNames({"cached"})->Unit(benchmark::kMillisecond);

void BM_DatMatch50k(benchmark::State& state) {
  const GeneratedDat& dat = Dat();
  std::string error;
  auto parsed = ParseDat(dat.text.data(), dat.text.size(), "generated.dat", error);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Every other lookup is a dump the DAT does not list.
    DigestResult dump = dat.listed[i++ % dat.listed.size()];
    if (i % 2) dump.sha1[0] ^= 1;
    hits += parsed->Match(dump) != nullptr;
  }
  if (hits != size_t(state.iterations()) / 2) state.SkipWithError("wrong matches");
}
BENCHMARK(BM_DatMatch50k);

// What a dump's file slot pays to digest `range` bytes written one at a time.
void BM_DigestPerByte(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  for (auto _ : state) {
    JobFile file;
    DumpWatch watch(file, 16);
    for (size_t i = 0; i < bytes; ++i) {
      const uint8_t b = uint8_t(i);
      watch.Written(&b, 1);
    }
    benchmark::DoNotOptimize(watch.File());
    benchmark::DoNotOptimize(watch.Rom());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_DigestPerByte)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel
