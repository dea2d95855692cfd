// How close a dump comes to the card's own speed. For each cartridge the dump's port
// accesses are recorded once; then, round after round in this one process, the same
// work is timed in wall time three ways:
//   floor    - a bare loop replaying the recorded accesses against a fresh bench,
//   headless - the job through the worker framework with a headless host (as the terminal),
//   dialog   - the job started from its desktop dialog (offscreen).
// Reported: bytes/s of each (medians over the rounds) and the ratios headless/floor and
// dialog/headless, each the median of the ratios within a round (the three run one after
// the other, so a spell of load elsewhere on the machine hits all three of a round alike),
// with their lowest and highest. A first round warms up and is not counted. Each job runs
// at its front end's Verify level, the same in the headless host and the dialog (Verify
// on every system, so every byte is read twice), and the replay replays
// exactly those reads; the digests, the DAT lookup and the output file's replacement are
// part of the job. The files go to a memory file system (/dev/shm, or OSTREL_BENCH_DIR)
// so the disk's latency under other work does not count as the program's.
// BM_PeakRss gives the growth of the peak resident set during a headless dump over what
// the process held before it (the bench's cartridge image included there, so excluded
// from the growth), and how much of it is pages of shared libraries' files mapped in on
// their first use; run each of those alone (--benchmark_filter) for clean figures.
// OSTREL_BENCH_ROUNDS sets the number of counted rounds (15). bench/run-ratios.sh runs it all.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define OSTREL_CALLGRIND 1
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "card/CardIo.h"
#include "gui/gb/CGameboyDlg.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "gui/nes/CNesDlg.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesMappers.h"
#include "gui/snes/CSnesDlg.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"
#include "ui/Controls.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of the whole process (every thread), in seconds.
double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Where the jobs write: a memory file system when there is one.
std::string ScratchParent() {
  if (const char* d = std::getenv("OSTREL_BENCH_DIR")) return d;
  std::error_code ec;
  return std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path().string();
}

// A scratch folder under ScratchParent(), made the current one for the object's lifetime.
class ScratchCwd {
 public:
  ScratchCwd() : previous_(std::filesystem::current_path()) {
    std::string pattern = ScratchParent() + "/ostrel-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  ~ScratchCwd() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path previous_;
  std::string dir_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Least(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Under callgrind (bench/run-ratios.sh --instructions) each timed part is one dump of
// the instruction counts of every thread, named after the part.
bool UnderCallgrind() {
#ifdef OSTREL_CALLGRIND
  return RUNNING_ON_VALGRIND;
#else
  return false;
#endif
}
void CountFrom() {
#ifdef OSTREL_CALLGRIND
  CALLGRIND_ZERO_STATS;
#endif
}
void CountTo([[maybe_unused]] const char* part) {
#ifdef OSTREL_CALLGRIND
  CALLGRIND_DUMP_STATS_AT(part);
#endif
}

int Rounds() {
  const char* r = std::getenv("OSTREL_BENCH_ROUNDS");
  const int n = r ? std::atoi(r) : 15;
  return n > 0 ? n : 15;
}

// One dump: the bench preset, how the headless host and the dialog are filled in, and
// how big the dump is.
struct DumpCase {
  std::string preset;
  int64_t bytes;
  OperationFamily family;
  int code;
  Job job;
  std::string file;
  std::function<void()> forget;                       // the held header, before each run
  std::function<void(testing::FakeHost&)> fillHost;   // the dialog's fields, headless
  std::function<std::unique_ptr<CDialog>()> dialog;   // nullptr: no dialog timing
  std::function<void(CDialog&)> fillDialog;           // the same fields, typed
  int saveButton = 0;
  std::function<bool(CDialog&)> running;
};

// A bench with the preset plugged in, behind CardIo, no trace.
struct Fresh {
  explicit Fresh(const std::string& preset) {
    std::string error;
    if (!bench.Apply(preset, error)) std::abort();
    SetPortBus(&bench.Card());
  }
  ~Fresh() { SetPortBus(nullptr); }
  sim::Bench bench;
};

struct Timing {
  double wall = 0, cpu = 0;
};

bool RunHeadless(const DumpCase& c, Timing* timing) {
  std::filesystem::remove(c.file);
  c.forget();
  testing::FakeHost host;
  c.fillHost(host);
  testing::OperationHarness run(host, c.family);
  const double cpu0 = ProcessCpu();
  const auto t0 = Clock::now();
  if (timing) CountFrom();
  const bool ok = run.Run(c.code, c.job);
  if (timing) CountTo("headless");
  if (!ok) {  // what the job said, for the error below
    std::fprintf(stderr, "%s\n", host.Pane(c.family.headerPane).c_str());
  }
  if (timing) *timing = {Seconds(Clock::now() - t0), ProcessCpu() - cpu0};
  return ok;
}

bool RunDialog(const DumpCase& c, Timing* timing) {
  std::filesystem::remove(c.file);
  testing::ScriptedServices services;
  std::unique_ptr<CDialog> dlg = c.dialog();
  bool ok = false;
  testing::RunModal(*dlg, [&](CDialog& d) {
    c.fillDialog(d);
    // The dialog as the user sees it before pressing Save: shown, laid out and painted
    // (its first paint is the opening's cost, not the dump's).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const double cpu0 = ProcessCpu();
    const auto t0 = Clock::now();
    CountFrom();
    testing::Click(d, c.saveButton);
    // Sleeps until the next event: the end is seen as soon as the finish message runs.
    while (c.running(d)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    CountTo("dialog");
    *timing = {Seconds(Clock::now() - t0), ProcessCpu() - cpu0};
    ok = std::filesystem::exists(c.file);
    d.EndDialog(IDOK);
  });
  return ok;
}

void RatioBench(benchmark::State& state, const DumpCase& c) {
  Settings& s = TheSettings();
  s.CardAddress = 0;
  s.PulsateDelay = 0;
  s.Warnings = 0;
  ScratchCwd scratch;

  // The dump's accesses, once.
  std::vector<sim::BusAccess> accesses;
  {
    Fresh fresh(c.preset);
    sim::BusTrace trace;
    fresh.bench.Card().SetTrace(&trace);
    if (!RunHeadless(c, nullptr)) {
      state.SkipWithError("the dump did not finish");
      return;
    }
    fresh.bench.Card().SetTrace(nullptr);
    accesses = trace.Accesses();
  }

  std::vector<double> floor, headless, dialog, floorCpu, headlessCpu, dialogCpu;
  std::vector<double> ba, cb, baCpu, cbCpu;  // per round
  for (auto _ : state) {
    // Round -1 warms up; instruction counts need no warming and no repeating.
    const int rounds = UnderCallgrind() ? 1 : Rounds();
    for (int round = UnderCallgrind() ? 0 : -1; round < rounds; ++round) {
      Timing ta, tb, tc;
      // The three take turns at going first, so none of them gains from its place
      // in the round (a core just woken, a cache just filled).
      auto replay = [&] {
        Fresh fresh(c.preset);
        PortBus& card = fresh.bench.Card();
        size_t wrong = 0;
        const double cpu0 = ProcessCpu();
        const auto t0 = Clock::now();
        CountFrom();
        // On a thread of its own, as the job runs: both start on a core that has not
        // just built the bench.
        std::thread([&] {
          for (const sim::BusAccess& a : accesses) {
            if (a.write)
              card.Out(a.port, a.value);
            else
              wrong += card.In(a.port) != a.value;
          }
        }).join();
        CountTo("floor");
        ta = {Seconds(Clock::now() - t0), ProcessCpu() - cpu0};
        if (wrong) state.SkipWithError("the replay read other values than the dump");
      };
      auto job = [&] {
        Fresh fresh(c.preset);
        if (!RunHeadless(c, &tb)) state.SkipWithError("the dump did not finish");
      };
      auto fromDialog = [&] {
        if (!c.dialog) return;
        Fresh fresh(c.preset);
        if (!RunDialog(c, &tc)) state.SkipWithError("the dialog's dump did not finish");
      };
      const std::function<void()> order[] = {replay, job, fromDialog};
      for (int i = 0; i < 3; ++i) order[(round + 3 + i) % 3]();
      if (state.error_occurred()) break;
      if (round < 0) continue;
      floor.push_back(ta.wall);
      floorCpu.push_back(ta.cpu);
      headless.push_back(tb.wall);
      headlessCpu.push_back(tb.cpu);
      ba.push_back(tb.wall / ta.wall);
      baCpu.push_back(tb.cpu / ta.cpu);
      if (c.dialog) {
        dialog.push_back(tc.wall);
        dialogCpu.push_back(tc.cpu);
        cb.push_back(tc.wall / tb.wall);
        cbCpu.push_back(tc.cpu / tb.cpu);
      }
    }
    state.SetIterationTime(Median(headless));
  }
  if (state.error_occurred()) return;

  const double mb = static_cast<double>(c.bytes) / 1e6;
  state.counters["accesses"] = static_cast<double>(accesses.size());
  state.counters["floor_MB/s"] = mb / Median(floor);
  state.counters["headless_MB/s"] = mb / Median(headless);
  state.counters["b/a"] = Median(ba);
  state.counters["b/a_min"] = *std::min_element(ba.begin(), ba.end());
  state.counters["b/a_max"] = *std::max_element(ba.begin(), ba.end());
  // The fastest rounds' ratio: what each comes to when nothing else got in its way.
  state.counters["b/a_best"] = Least(headless) / Least(floor);
  // The same ratio in CPU time of all threads: what the program adds, whatever else
  // the machine runs.
  state.counters["b/a_cpu"] = Median(baCpu);
  if (c.dialog) {
    state.counters["dialog_MB/s"] = mb / Median(dialog);
    state.counters["c/b"] = Median(cb);
    state.counters["c/b_min"] = *std::min_element(cb.begin(), cb.end());
    state.counters["c/b_max"] = *std::max_element(cb.begin(), cb.end());
    state.counters["c/b_best"] = Least(dialog) / Least(headless);
    state.counters["c/b_cpu"] = Median(cbCpu);
  }
}

// ---- the cases ----------------------------------------------------------------------------

int NesMapperIndex(int mapper) {
  const auto& catalogue = NesMapperCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (NesTextNumber(catalogue[i].itemText) == mapper) return static_cast<int>(i);
  return -1;
}

DumpCase NesCase(int mapper, int prgKb, int chrKb, bool given) {
  DumpCase c;
  c.preset = "nes:demo:" + std::to_string(mapper) + ",prg=" + std::to_string(prgKb) + ",chr=" + std::to_string(chrKb);
  c.bytes = int64_t{prgKb + chrKb} * 1024;
  c.family = CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true);
  c.code = kNesSaving;
  c.job = NesSaveJob(kVerifyOnce);
  c.file = "bench.nes";
  c.forget = [] {};
  const std::string mapperText = NesMapperCatalogue()[NesMapperIndex(mapper)].itemText;
  // Mapper 1 selects character memory in 4 kB banks only; the others here in 8 kB ones.
  const int chrBankKb = mapper == 1 ? 4 : 8;
  c.fillHost = [=](testing::FakeHost& h) {
    h.SetText(IDC_NES_MAPPER, mapperText);
    h.SetText(IDC_NES_PRG_BANKS, given ? std::to_string(prgKb / 16) : kNesUnknown);
    h.SetText(IDC_NES_PRG_BANK_SIZE, given ? "16" : kNesUnknown);
    h.SetText(IDC_NES_CHR_BANKS, given ? std::to_string(chrKb / chrBankKb) : kNesUnknown);
    h.SetText(IDC_NES_CHR_BANK_SIZE, given ? (chrBankKb == 4 ? " 4" : " 8") : kNesUnknown);
    h.SetText(IDC_NES_VIDEO_MEMORY, kNesVideoRom);
    h.SetText(IDC_NES_SUBMAPPER, kNesUnknown);
    h.SetText(IDC_NES_MIRRORING, kNesHorizontal);
    h.SetText(IDC_NES_FILENAME, "bench.nes");
  };
  c.dialog = [] { return std::make_unique<CNesDlg>(nullptr); };
  c.fillDialog = [=](CDialog& d) {
    testing::ChooseItem(d, IDC_NES_MAPPER, NesMapperIndex(mapper));
    if (given) {
      testing::Type(d, IDC_NES_PRG_BANKS, std::to_string(prgKb / 16));
      testing::FocusOut(d, IDC_NES_PRG_BANKS);
      testing::ChooseItem(d, IDC_NES_PRG_BANK_SIZE, 0);  // 16
      testing::Type(d, IDC_NES_CHR_BANKS, std::to_string(chrKb / chrBankKb));
      testing::FocusOut(d, IDC_NES_CHR_BANKS);
      testing::ChooseItem(d, IDC_NES_CHR_BANK_SIZE, chrBankKb == 4 ? 0 : 1);  // " 4", " 8"
    }
    testing::ChooseItem(d, IDC_NES_VIDEO_MEMORY, 1);  // VROM
    testing::ChooseItem(d, IDC_NES_MIRRORING, 1);     // horizontal
    testing::Type(d, IDC_NES_FILENAME, "bench.nes");
  };
  c.saveButton = IDC_NES_SAVE;
  c.running = [](CDialog& d) { return static_cast<CNesDlg&>(d).Operation().AnyRunning(); };
  return c;
}

DumpCase SnesCase(const char* map, int kb) {
  DumpCase c;
  c.preset = std::string("snes:demo:") + map + ",ram=0,rom=" + std::to_string(kb);
  c.bytes = int64_t{kb} * 1024;
  c.family = SnesFamily();
  c.code = kSnesSave;
  c.job = SnesSaveJob(kVerifyOnce);
  c.file = "bench.smc";
  c.forget = [] { SnesForgetCartridge(); };
  c.fillHost = [](testing::FakeHost& h) { h.SetText(IDC_SNES_IMAGE_FILE, "bench.smc"); };
  c.dialog = [] { return std::make_unique<CSnesDlg>(nullptr); };
  c.fillDialog = [](CDialog& d) { testing::Type(d, IDC_SNES_IMAGE_FILE, "bench.smc"); };
  c.saveButton = IDC_SNES_SAVE;
  c.running = [](CDialog& d) { return static_cast<CSnesDlg&>(d).Operation().AnyRunning(); };
  return c;
}

DumpCase GbCase(int kb) {
  DumpCase c;
  c.preset = "gb:demo:mbc1,rom=" + std::to_string(kb);
  c.bytes = int64_t{kb} * 1024;
  c.family = GbOperationFamily();
  c.code = kGbSave;
  c.job = GbOperationJob(kGbSave, kVerifyOnce);
  c.file = "bench.gb";
  c.forget = [] {
    GbHeader.fill(0);
    GbForgetHeader();
  };
  c.fillHost = [](testing::FakeHost& h) { h.SetText(IDC_GB_IMAGE_FILE, "bench.gb"); };
  c.dialog = [] { return std::make_unique<CGameboyDlg>(nullptr); };
  c.fillDialog = [](CDialog& d) { testing::Type(d, IDC_GB_IMAGE_FILE, "bench.gb"); };
  c.saveButton = IDC_GB_SAVE;
  c.running = [](CDialog& d) { return static_cast<CGameboyDlg&>(d).Operation().AnyRunning(); };
  return c;
}

// The same on another demo board: "mbc3", "mbc5", ...
DumpCase GbBoardCase(const std::string& board, int kb) {
  DumpCase c = GbCase(kb);
  c.preset = "gb:demo:" + board + ",rom=" + std::to_string(kb);
  return c;
}

// ---- peak memory ----------------------------------------------------------------------------

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

void PeakRss(benchmark::State& state, const DumpCase& c) {
  Settings& s = TheSettings();
  s.CardAddress = 0;
  s.PulsateDelay = 0;
  s.Warnings = 0;
  ScratchCwd scratch;
  for (auto _ : state) {
    Fresh fresh(c.preset);  // the cartridge image is held before the mark
    const long before = StatusKb("VmRSS");
    const long filesBefore = StatusKb("RssFile");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again from here
    if (!RunHeadless(c, nullptr)) state.SkipWithError("the dump did not finish");
    const long peak = StatusKb("VmHWM");
    // Pages of files mapped in during the dump: the code and constant data of the
    // libraries it uses for the first time in this process (libcrypto's digests above
    // all), shared with every other process that maps them and read only once.
    const long files = StatusKb("RssFile") - filesBefore;
    state.counters["rss_before_kB"] = static_cast<double>(before);
    state.counters["peak_kB"] = static_cast<double>(peak);
    state.counters["growth_kB"] = static_cast<double>(peak - before);
    state.counters["files_kB"] = static_cast<double>(files);
    state.counters["own_kB"] = static_cast<double>(peak - before - files);
  }
}

void RegisterDumpBenchmarks() {
  struct Named {
    std::string name;
    DumpCase c;
  };
  const std::vector<Named> ratios = {
      {"Nes/mapper1/given/256+128kB", NesCase(1, 256, 128, true)},
      {"Nes/mapper1/probing/256+128kB", NesCase(1, 256, 128, false)},
      {"Nes/mapper4/given/512+256kB", NesCase(4, 512, 256, true)},
      {"Nes/mapper4/probing/256+256kB", NesCase(4, 256, 256, false)},
      {"Snes/LoROM/1024kB", SnesCase("lorom", 1024)},
      {"Snes/HiROM/1024kB", SnesCase("hirom", 1024)},
      {"Snes/ExHiROM/6144kB", SnesCase("exhirom", 6144)},
      {"Gb/MBC1/512kB", GbCase(512)},
      {"Gb/MBC3/2048kB", GbBoardCase("mbc3", 2048)},
      {"Gb/MBC5/8192kB", GbBoardCase("mbc5", 8192)},
  };
  for (const Named& n : ratios)
    benchmark::RegisterBenchmark(("BM_Ratio/" + n.name).c_str(),
                                 [c = n.c](benchmark::State& st) { RatioBench(st, c); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  const std::vector<Named> memory = {
      {"Nes/mapper1/32+8kB", NesCase(1, 32, 8, true)},     {"Nes/mapper4/512+256kB", NesCase(4, 512, 256, true)},
      {"Snes/LoROM/256kB", SnesCase("lorom", 256)},       {"Snes/LoROM/4096kB", SnesCase("lorom", 4096)},
      {"Snes/HiROM/256kB", SnesCase("hirom", 256)},       {"Snes/HiROM/4096kB", SnesCase("hirom", 4096)},
      {"Snes/ExHiROM/6144kB", SnesCase("exhirom", 6144)},
      {"Gb/MBC1/32kB", GbCase(32)},                       {"Gb/MBC1/512kB", GbCase(512)},
      {"Gb/MBC3/2048kB", GbBoardCase("mbc3", 2048)},
      {"Gb/MBC5/8192kB", GbBoardCase("mbc5", 8192)},
  };
  for (const Named& n : memory)
    benchmark::RegisterBenchmark(("BM_PeakRss/" + n.name).c_str(),
                                 [c = n.c](benchmark::State& st) { PeakRss(st, c); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir config;  // whatever the dialogs store goes here, never the user's settings
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  // Backups and the default DAT folder, too: the user's DAT files would add their
  // loading to every job.
  QTemporaryDir data;
  setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  ostrel::InitOstrelResources();
  ostrel::RegisterDumpBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
