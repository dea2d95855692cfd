#pragma once
// Shared set-up of the SNES tests: a bench with the SNES extension and a cartridge
// built in the test, the held header forgotten as the dialog does on opening.
#include <memory>
#include <vector>

#include "FakeHost.h"
#include "sim/SnesCartridge.h"
#include "sim/SnesDemoCartridge.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"

namespace ostrel::testing {

class SnesBench {
 public:
  explicit SnesBench(std::unique_ptr<sim::SnesCartridge> cartridge) : fixture_("none") {
    auto extension = std::make_shared<sim::SnesExtension>(std::move(cartridge));
    cartridge_ = extension->Cartridge();
    fixture_.Bench().Plug(extension);
    SnesForgetCartridge();
    fixture_.trace.Clear();
  }
  SnesBench(bool hiRom, size_t romKb, size_t ramKb)
      : SnesBench(sim::MakeSnesDemoCartridge({hiRom, romKb, ramKb})) {}

  sim::SnesCartridge& Cartridge() { return *cartridge_; }
  std::vector<uint8_t>& Ram() { return cartridge_->Ram().Bytes(); }
  sim::BusTrace& Trace() { return fixture_.trace; }
  BenchFixture& Fixture() { return fixture_; }

 private:
  BenchFixture fixture_;
  sim::SnesCartridge* cartridge_ = nullptr;
};

// A demo ROM whose header bytes are then changed by the test.
inline std::unique_ptr<sim::SnesCartridge> SnesCartridgeWithHeader(bool hiRom, size_t romKb, size_t ramKb,
                                                                   int offset, uint8_t value) {
  std::vector<uint8_t> rom = sim::MakeSnesDemoRom({hiRom, romKb, ramKb});
  rom[(hiRom ? 0xFFC0 : 0x7FC0) + offset] = value;
  return sim::MakeSnesCartridge(hiRom, std::move(rom), ramKb * 1024);
}

}  // namespace ostrel::testing

#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace ostrel::testing {

// A scratch directory whose path has no capitals, so a file name completed by the
// file-name rule is the same path whichever part of it the rule lower-cases.
class LowerTempDir {
 public:
  LowerTempDir() {
    static std::atomic<int> counter{0};
    dir_ = "/tmp/ostrel-snes-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::filesystem::create_directories(dir_);
  }
  ~LowerTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

inline size_t ReadsIn(const sim::BusTrace& trace) {
  size_t n = 0;
  for (const auto& a : trace.Accesses()) n += a.write ? 0 : 1;
  return n;
}

// Write cycles leave a mode word 0x88 on PPI_A_CONTROL.
inline size_t WriteCyclesIn(const sim::BusTrace& trace) {
  size_t n = 0;
  for (const auto& a : trace.Accesses()) n += (a.write && a.port == 0x303 && a.value == 0x88) ? 1 : 0;
  return n;
}

}  // namespace ostrel::testing
