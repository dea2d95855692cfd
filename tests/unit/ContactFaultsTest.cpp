// Cartridges with bad contacts, every kind the bench has, on every system: a data line
// stuck or shorted, an address line open, the cartridge pulled at several moments (the
// bus floating or holding its last value), a line that settles slowly. Whatever the
// run ends with, it never leaves a file under the target name that differs from the
// cartridge, and it never ends "finished" without a doubt with the wrong bytes; a
// restore that finishes without one left the RAM holding the file. Where the report
// ran, its Contacts section names the line.
//
// The long form: CONTACT_FAULTS_LONG=1 adds more lines and moments to each kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CartridgeRuns.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "text/Format.h"
#include "sim/GbExtension.h"
#include "sim/NesExtension.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

using System = testing::Cart;
using Op = testing::CartOp;

struct Board {
  const char* name;
  System system;
  const char* preset;
  int mapper;  // NES
  bool ram;
};

// Images of at most 128 kB: every mapper and map the dumps treat apart.
const Board kBoards[] = {
    {"nes0", System::Nes, "nes:demo:0,prg=32,chr=8", 0, false},
    {"nes1", System::Nes, "nes:demo:1,prg=64,chr=32,wram=8", 1, true},
    {"nes2", System::Nes, "nes:demo:2,prg=64,chr=ram", 2, false},
    {"nes4", System::Nes, "nes:demo:4,prg=64,chr=32,wram=8", 4, true},
    {"nes7", System::Nes, "nes:demo:7,prg=64,chr=ram", 7, false},
    {"lorom", System::Snes, "snes:demo:lorom,rom=128,ram=8", 0, true},
    {"hirom", System::Snes, "snes:demo:hirom,rom=128,ram=8", 0, true},
    {"mbc1", System::Gb, "gb:demo:mbc1,rom=64,ram=8", 0, true},
    {"mbc3", System::Gb, "gb:demo:mbc3,rom=64,ram=8", 0, true},
    {"mbc5", System::Gb, "gb:demo:mbc5,rom=64,ram=32", 0, true},
};

struct Fault {
  std::string key;   // ",dstuck0=3"
  std::string line;  // the signal its Contacts line must name ("D3"); "" for pulls and slow
  std::vector<std::string> alternatives;  // other names the finding may carry (a bank bit)
};

bool LongForm() {
  const char* v = std::getenv("CONTACT_FAULTS_LONG");
  return v && *v && *v != '0';
}

std::vector<Fault> FaultsFor(const Board& board, Op op) {
  const System system = board.system;
  const bool more = LongForm();
  std::vector<Fault> faults;
  const std::string data = system == System::Nes ? "CPU D" : "D";
  for (int n : more ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int>{0, 5}) {
    faults.push_back({Format(",dstuck0=%d", n), data + std::to_string(n), {}});
    faults.push_back({Format(",dstuck1=%d", (n + 3) % 8), data + std::to_string((n + 3) % 8), {}});
  }
  for (const auto& [a, b] : more ? std::vector<std::pair<int, int>>{{0, 1}, {2, 6}, {3, 4}, {5, 7}}
                                 : std::vector<std::pair<int, int>>{{0, 1}, {2, 6}})
    faults.push_back({Format(",dshort=%d+%d", a, b), data + std::to_string(a), {}});
  std::vector<int> lines;
  const char* bank = "";
  switch (system) {
    case System::Nes:
      lines = more ? std::vector<int>{0, 1, 4, 6, 9, 11, 12, 13, 14} : std::vector<int>{0, 6, 12, 13, 14};
      bank = "bank bit";
      break;
    case System::Snes: lines = more ? std::vector<int>{0, 3, 7, 10, 12, 15, 16, 17, 19, 20} : std::vector<int>{0, 7, 15, 16}; break;
    case System::Gb:
      lines = more ? std::vector<int>{0, 2, 7, 9, 12, 13, 14, 15} : std::vector<int>{0, 7, 13, 14, 15};
      bank = "bank bit";
      break;
  }
  const std::string address = system == System::Nes ? "CPU A" : "A";
  for (int n : lines) {
    // A 32 kB NROM board whose CPU A14 never goes high reads as the 16 kB board
    // (whose ROM has no A14): both halves alike, the vectors where the small board
    // keeps them. Only a database entry tells the two apart.
    if (system == System::Nes && board.mapper == 0 && n == 14) continue;
    Fault f{Format(",aopen=%d", n), address + std::to_string(n), {}};
    if (*bank) f.alternatives.push_back(bank);
    faults.push_back(f);
  }
  if (system == System::Nes && op == Op::RomSave)
    for (int n : more ? std::vector<int>{0, 3, 8, 10, 12, 13} : std::vector<int>{3, 10, 13})
      faults.push_back({Format(",paopen=%d", n), "PPU A" + std::to_string(n), {"CHR bank bit"}});
  for (int reads : more ? std::vector<int>{0, 100, 400, 3000, 9000, 20000, 40000, 70000, 120000}
                        : std::vector<int>{0, 400, 9000, 40000, 120000}) {
    faults.push_back({Format(",pull=%d", reads), "", {}});
    faults.push_back({Format(",pullhold=%d", reads), "", {}});
  }
  faults.push_back({",slow=1", "", {}});
  return faults;
}

struct Case {
  size_t board;
  Op op;
};

std::vector<Case> Cases() {
  std::vector<Case> out;
  for (size_t b = 0; b < std::size(kBoards); ++b) {
    out.push_back({b, Op::RomSave});
    if (kBoards[b].ram) {
      out.push_back({b, Op::RamSave});
      out.push_back({b, Op::RamRestore});
    }
  }
  return out;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const char* ops[] = {"rom_save", "ram_save", "ram_restore"};
  return std::string(kBoards[info.param.board].name) + "_" + ops[int(info.param.op)];
}

class ContactFaults : public ::testing::TestWithParam<Case> {
 protected:

  // What the cartridge holds, taken before the run: ROM (for the NES without its
  // header) and battery RAM.
  struct Truth {
    std::vector<uint8_t> rom, ram;
  };
  static Truth TruthOf(sim::Extension& plugged, System system) {
    Truth t;
    switch (system) {
      case System::Nes: {
        auto& nes = dynamic_cast<sim::NesExtension&>(plugged);
        t.rom = nes.Image().prg;
        if (!nes.Image().ChrRam()) t.rom.insert(t.rom.end(), nes.Image().chr.begin(), nes.Image().chr.end());
        t.ram = nes.PrgRam();
        break;
      }
      case System::Snes: {
        auto* cart = dynamic_cast<sim::SnesExtension&>(plugged).Cartridge();
        t.rom = cart->Rom();
        t.ram = cart->Ram().Bytes();
        break;
      }
      case System::Gb: {
        auto* cart = dynamic_cast<sim::GbExtension&>(plugged).Cartridge();
        t.rom = cart->Rom();
        t.ram = cart->RamImage();
        break;
      }
    }
    return t;
  }
  static std::vector<uint8_t> RamNow(sim::Extension& plugged, System system) {
    return TruthOf(plugged, system).ram;
  }

  // One run: the job of `op` on `board` with the fault, as the dialog runs it.
  static bool Run(const Board& board, Op op, FakeHost& host, const std::string& file) {
    return testing::RunCartridgeOp(board.system, op, host, file, board.mapper);
  }

 private:
  testing::WorkingTempDir dir_;
  testing::ScratchDataHome dataHome_;
};

// The Contacts section of a pane ("" when it has none).
// The report's Contacts section (the summary after it repeats only its first line).
std::string ContactsOf(const std::string& pane) {
  const size_t at = pane.rfind("Contacts:", pane.rfind("\r\nSummary: "));
  return at == std::string::npos ? std::string() : pane.substr(at);
}

// `name` as a signal of its own ("A1" in "A1 (pin", not in "A12").
bool Names(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (end >= text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) return true;
  }
  return false;
}

TEST_P(ContactFaults, NoWrongResultPassesAndTheLineIsNamed) {
  const Board& board = kBoards[GetParam().board];
  const Op op = GetParam().op;
  const char* extension = board.system == System::Nes ? (op == Op::RomSave ? "nes" : "sav")
                          : board.system == System::Snes ? (op == Op::RomSave ? "smc" : "srm")
                                                         : (op == Op::RomSave ? "gb" : "grm");
  const std::string target = std::string("out.") + extension;
  TheSettings().Backups = 1;
  int finished = 0, clean = 0, named = 0, report = 0;
  for (const Fault& fault : FaultsFor(board, op)) {
    SCOPED_TRACE(std::string(board.preset) + fault.key);
    std::filesystem::remove(target);
    std::filesystem::remove(target + ".partial");
    testing::BenchFixture bench(std::string(board.preset) + fault.key);
    bench.Card().SetTrace(nullptr);
    sim::Extension& plugged = *bench.Bench().Plugged();
    const Truth truth = TruthOf(plugged, board.system);
    std::vector<uint8_t> restored;
    if (op == Op::RamRestore) {
      restored = testing::RandomBytes(truth.ram.size(), 77);
      ASSERT_TRUE(testing::WriteFileBytes(target, restored));
    }
    FakeHost host;
    const bool ok = Run(board, op, host, target);
    const bool doubtful = testing::Doubtful(host);
    const std::string pane = host.Pane(testing::StatusPaneOf(board.system));
    finished += ok;
    clean += ok && !doubtful;

    if (op == Op::RamRestore) {
      // The file is the job's input; what must hold is the RAM.
      if (ok && !doubtful) {
        EXPECT_EQ(RamNow(plugged, board.system), restored) << pane;
      }
    } else {
      std::vector<uint8_t> want = op == Op::RomSave ? truth.rom : truth.ram;
      const bool exists = std::filesystem::exists(target);
      std::vector<uint8_t> got = testing::ReadFileBytes(target);
      // An iNES image carries its 16-byte header ahead of the banks.
      if (board.system == System::Nes && op == Op::RomSave && got.size() >= 16) got.erase(got.begin(), got.begin() + 16);
      if (exists) {
        EXPECT_TRUE(got == want) << "a file under the target name that is not the cartridge\n" << pane;
      }
      if (ok && !doubtful) {
        EXPECT_TRUE(exists) << pane;
      }
    }
    const std::string contacts = ContactsOf(pane);
    if (!contacts.empty()) ++report;
    // A stuck, shorted or open line that made the result doubtful is named.
    if (ok && doubtful && !fault.line.empty()) {
      bool found = Names(contacts, fault.line);
      for (const std::string& other : fault.alternatives) found = found || contacts.find(other) != std::string::npos;
      named += found;
      EXPECT_TRUE(found) << "the Contacts section does not name " << fault.line << "\n" << pane;
    }
  }
  // The checks ran: some runs finished, and some ended with a report.
  EXPECT_GT(finished, 0);
  EXPECT_GT(report, 0);
  (void)clean;
  (void)named;
}


INSTANTIATE_TEST_SUITE_P(EveryBoard, ContactFaults, ::testing::ValuesIn(Cases()), CaseName);

// An empty slot ends every operation that reads the cartridge with exit status 4's
// stop and the line, touching no file.
struct EmptyCase {
  const char* preset;
  System system;
  std::vector<int> codes;
};

TEST(EmptySlots, EveryOperationThatReadsTheCartridgeStops) {
  testing::TempDir dir;
  testing::ScratchDataHome data;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  testing::PinTime();
  const EmptyCase cases[] = {
      {"nes:none", System::Nes, {kNesAnalyzing, kNesSaving, kNesSramSave, kNesSramRestore, kNesSramTest, kNesSramClear}},
      {"snes:empty", System::Snes, {kSnesAnalyze, kSnesSave, kSnesTestSram, kSnesClearSram, kSnesSaveSram, kSnesRestoreSram}},
      {"gb:empty", System::Gb, {kGbAnalyze, kGbSave, kGbTestSram, kGbClearSram, kGbSaveSram, kGbRestoreSram, kGbReadClock}},
  };
  ASSERT_TRUE(testing::WriteFileBytes("in.srm", std::vector<uint8_t>(8192, 0x11)));
  ASSERT_TRUE(testing::WriteFileBytes("in.sav", std::vector<uint8_t>(8192, 0x11)));
  for (const EmptyCase& c : cases) {
    for (int code : c.codes) {
      SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(code));
      testing::BenchFixture bench(c.preset);
      FakeHost host;
      bool ok = true;
      std::string line;
      switch (c.system) {
        case System::Nes: {
          line = "No cartridge answers on the NES extension (empty slot, or dirty contacts?)\r\n";
          testing::SetNesBoxes(host, 1, kNesVideoUnknown);
          host.SetText(IDC_NES_FILENAME, "out");
          const bool sram = code >= kNesSramSave;
          host.SetText(IDC_ADV_FILENAME, code == kNesSramRestore ? "in.sav" : "out");
          OperationHarness run(host, sram ? NesSramFamily() : CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
          ok = sram ? run.Run(code, NesSramJob(code, 1, IDC_ADV_FILENAME))
                    : run.Run(code, code == kNesSaving ? NesSaveJob(kVerifyOnce) : NesAnalyzeJob(kVerifyOnce));
          break;
        }
        case System::Snes: {
          line = "No cartridge answers on the SNES extension (empty slot, or dirty contacts?)\r\n";
          SnesForgetCartridge();
          host.SetText(IDC_SNES_IMAGE_FILE, "out");
          host.SetText(IDC_SNES_SRAM_FILE, code == kSnesRestoreSram ? "in.srm" : "out");
          OperationHarness run(host, SnesFamily());
          ok = run.Run(code, SnesOperationJob(code, VerifyRequestOf(host)));
          break;
        }
        case System::Gb: {
          line = "No cartridge answers on the Game Boy extension (empty slot, or dirty contacts?)\r\n";
          GbForgetHeader();
          host.SetText(IDC_GB_IMAGE_FILE, "out");
          host.SetText(IDC_GB_SRAM_FILE, code == kGbRestoreSram ? "in.sav" : "out");
          OperationHarness run(host, GbOperationFamily());
          ok = run.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
          break;
        }
      }
      EXPECT_FALSE(ok);
      EXPECT_NE(host.Pane(testing::StatusPaneOf(c.system)).find(line), std::string::npos) << host.Pane(testing::StatusPaneOf(c.system));
      EXPECT_EQ(bench.Bench().Plugged()->StrayWrites(), 0u);
      for (const char* name : {"out.nes", "out.sav", "out.smc", "out.srm", "out.gb", "out.grm"})
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace ostrel
