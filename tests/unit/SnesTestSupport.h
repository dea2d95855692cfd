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
