#pragma once
// Dumps and battery-RAM runs on the bench, driven as the dialogs drive them, with every
// card access counted on its way (AccessCount.h). Each run says whether it finished and
// whether it gave the cartridge's bytes, so a count of a broken run is never taken for
// a measure. The jobs write by relative names into the current folder: run them inside
// a JobFolder.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AccessCount.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "SnesTestSupport.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesBoards.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "text/Format.h"
#include "sim/GbCartridge.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/NesImage.h"
#include "sim/SnesDemoCartridge.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"

namespace ostrel::testing {

// A scratch folder to work in (the file-name rule lower-cases a whole path, so the jobs
// take relative names) and a scratch data folder for the backups, for the object's
// lifetime; the times in the panes pinned.
class JobFolder {
 public:
  JobFolder() : previous_(std::filesystem::current_path()) {
    PinTime();
    std::filesystem::current_path(dir_.Dir());
  }
  ~JobFolder() {
    std::filesystem::current_path(previous_);
    TheSettings().Backups = kDefaultBackups;
  }
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

 private:
  TempDir dir_;
  ScratchDataHome dataHome_;
  std::filesystem::path previous_;
};

// One run: did it finish, did it give the cartridge's bytes, and what it cost.
struct CountedRun {
  bool finished = false;
  bool bytesRight = false;
  AccessCounts counts;
  std::string status;
};

inline int SnesRadio(int verify) {
  return verify == kVerifyNone ? IDC_VERIFY_NONE : verify == kVerifyTwice ? IDC_VERIFY_X2 : 0;
}
inline int GbRadio(int verify) {
  return verify == kVerifyNone ? IDC_VERIFY_NONE : verify == kVerifyTwice ? IDC_VERIFY_X2 : 0;
}

inline CountedRun DumpNes(const sim::NesImage& image, int verify) {
  std::filesystem::remove("cart.nes");
  NesBench bench(image);
  bench.Untraced();
  CountedCard counted(bench.Fixture().Card(), AddressLines::Nes);
  const NesBoardRecord* record = NesFindBoard(image.mapper, image.submapper);
  if (!record) return {};
  const int prgKb = int(image.prg.size() / 1024);
  FakeHost host;
  SetNesBoxes(host, image.mapper);
  host.SetText(IDC_NES_SUBMAPPER, Format("%u", image.submapper));
  SetNesSizes(host, image, prgKb < record->prgBankKb ? prgKb : record->prgBankKb, record->chrBankKb);
  host.SetText(IDC_NES_FILENAME, "cart.nes");
  OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  CountedRun m;
  m.finished = run.Run(kNesSaving, NesSaveJob(VerifyLevel(verify)));
  m.counts = counted.Counts();
  // The banks after the file's 16-byte header (which the dialog's boxes make).
  std::vector<uint8_t> banks = image.prg;
  banks.insert(banks.end(), image.chr.begin(), image.chr.end());
  const std::vector<uint8_t> file = ReadFileBytes("cart.nes");
  m.bytesRight = file.size() == 16 + banks.size() && std::equal(banks.begin(), banks.end(), file.begin() + 16);
  m.status = host.Pane(IDC_NES_STATUS);
  return m;
}

inline CountedRun DumpSnes(const sim::SnesDemoOptions& options, int verify) {
  std::filesystem::remove("cart.smc");
  SnesBench bench(sim::MakeSnesDemoCartridge(options));
  bench.Fixture().Card().SetTrace(nullptr);
  CountedCard counted(bench.Fixture().Card(), AddressLines::Snes);
  FakeHost host;
  if (SnesRadio(verify)) host.SetChecked(SnesRadio(verify), true);
  host.SetText(IDC_SNES_IMAGE_FILE, "cart.smc");
  OperationHarness run(host, SnesFamily());
  CountedRun m;
  m.finished = run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host)));
  m.counts = counted.Counts();
  m.bytesRight = ReadFileBytes("cart.smc") == bench.Cartridge().Rom();
  m.status = host.Pane(IDC_SNES_STATUS);
  return m;
}

// A Game Boy cartridge of `rom` plugged into a fresh bench, the held header forgotten.
struct GbBench {
  explicit GbBench(const std::vector<uint8_t>& rom, const std::vector<uint8_t>& ram = {}) {
    GbHeader.fill(0);
    GbForgetHeader();
    fixture.Card().SetTrace(nullptr);
    std::string error;
    auto made = sim::MakeGbCartridge(rom, error);
    if (!made) return;
    if (!ram.empty()) made->LoadRamImage(ram);
    cart = made.get();
    fixture.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(made)));
  }
  BenchFixture fixture{"gb:empty"};
  sim::GbCartridge* cart = nullptr;
};

inline CountedRun DumpGb(const std::vector<uint8_t>& rom, int verify) {
  std::filesystem::remove("cart.gb");
  GbBench bench(rom);
  if (!bench.cart) return {};
  CountedCard counted(bench.fixture.Card(), AddressLines::Gb);
  FakeHost host;
  if (GbRadio(verify)) host.SetChecked(GbRadio(verify), true);
  host.SetText(IDC_GB_IMAGE_FILE, "cart.gb");
  OperationHarness run(host, GbOperationFamily());
  CountedRun m;
  m.finished = run.Run(kGbSave, GbOperationJob(kGbSave, VerifyRequestOf(host)));
  m.counts = counted.Counts();
  m.bytesRight = ReadFileBytes("cart.gb") == rom;
  m.status = host.Pane(IDC_GB_STATUS);
  return m;
}

enum class RamRun { Save, Restore };

// A RAM of `bytes` filled with a pattern of `seed`, and another for the restore to
// write over it.
inline std::vector<uint8_t> RamBytes(size_t bytes, uint32_t seed) { return RandomBytes(bytes, seed); }

inline CountedRun NesRam(int mapper, int prgKb, int chrKb, RamRun what) {
  sim::NesImage image = sim::MakeNesDemo(mapper, prgKb, chrKb);
  image.prgRamBytes = kNesSramBytes;
  image.battery = true;
  NesBench bench(image);
  bench.Untraced();
  TheSettings().Backups = 0;
  const std::vector<uint8_t> incoming = RamBytes(kNesSramBytes, 11);
  if (what == RamRun::Restore && bench.Extension().PrgRam() == incoming) return {};
  std::filesystem::remove("out.sav");
  if (!WriteFileBytes("in.sav", incoming)) return {};
  CountedCard counted(bench.Fixture().Card(), AddressLines::Nes);
  FakeHost host;
  host.SetText(IDC_ADV_FILENAME, what == RamRun::Save ? "out.sav" : "in.sav");
  OperationHarness run(host, NesSramFamily());
  const int code = what == RamRun::Save ? kNesSramSave : kNesSramRestore;
  CountedRun m;
  m.finished = run.Run(code, NesSramJob(code, mapper, IDC_ADV_FILENAME));
  m.counts = counted.Counts();
  m.bytesRight = what == RamRun::Save ? ReadFileBytes("out.sav") == bench.Extension().PrgRam()
                                      : bench.Extension().PrgRam() == incoming;
  m.status = host.Pane(IDC_NES_STATUS);
  return m;
}

inline CountedRun SnesRam(bool hiRom, size_t ramKb, RamRun what) {
  SnesBench bench(hiRom, 64, ramKb);
  bench.Fixture().Card().SetTrace(nullptr);
  TheSettings().Backups = 0;
  bench.Ram() = RamBytes(ramKb * 1024, 21);
  const std::vector<uint8_t> incoming = RamBytes(ramKb * 1024, 22);
  std::filesystem::remove("out.srm");
  if (!WriteFileBytes("in.srm", incoming)) return {};
  CountedCard counted(bench.Fixture().Card(), AddressLines::Snes);
  FakeHost host;
  host.SetText(IDC_SNES_SRAM_FILE, what == RamRun::Save ? "out.srm" : "in.srm");
  OperationHarness run(host, SnesFamily());
  const int code = what == RamRun::Save ? kSnesSaveSram : kSnesRestoreSram;
  CountedRun m;
  m.finished = run.Run(code, SnesOperationJob(code, VerifyRequestOf(host)));
  m.counts = counted.Counts();
  m.bytesRight = what == RamRun::Save ? ReadFileBytes("out.srm") == bench.Ram() : bench.Ram() == incoming;
  m.status = host.Pane(IDC_SNES_STATUS);
  return m;
}

inline CountedRun GbRam(uint8_t type, uint8_t ramCode, size_t ramKb, RamRun what) {
  GbBench bench(sim::GbDemoRom({type, 0x01, ramCode}), RamBytes(ramKb * 1024, 31));
  if (!bench.cart) return {};
  TheSettings().Backups = 0;
  const std::vector<uint8_t> incoming = RamBytes(ramKb * 1024, 32);
  std::filesystem::remove("out.grm");
  if (!WriteFileBytes("in.grm", incoming)) return {};
  CountedCard counted(bench.fixture.Card(), AddressLines::Gb);
  FakeHost host;
  host.SetText(IDC_GB_SRAM_FILE, what == RamRun::Save ? "out.grm" : "in.grm");
  OperationHarness run(host, GbOperationFamily());
  const int code = what == RamRun::Save ? kGbSaveSram : kGbRestoreSram;
  CountedRun m;
  m.finished = run.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
  m.counts = counted.Counts();
  m.bytesRight = what == RamRun::Save ? ReadFileBytes("out.grm") == bench.cart->RamImage()
                                      : bench.cart->RamImage() == incoming;
  m.status = host.Pane(IDC_GB_STATUS);
  return m;
}

}  // namespace ostrel::testing
