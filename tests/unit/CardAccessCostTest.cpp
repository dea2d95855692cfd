// What dumps and battery-RAM runs cost in port accesses. On the real card each access
// takes about 1 us, so the accesses a byte are the user's wait. They are held against
// the card minimum (AccessCount.h): the accesses a card needs to put the same line
// states on the cartridge, every read plus every write that changes something.
//   ROM, Verify None:  at most 5 % above its own card minimum;
//   ROM, Verify:       at most 5 % above twice the minimum of the Verify None dump;
//   ROM, Verify x2:    no more address writes a byte than Verify (1 % slack): the second
//                      read of a byte is taken where the address already stands;
//   battery RAM save:  at most 2.5 accesses a byte in each of its two read passes;
//   battery RAM restore (no backup): at most 5 a byte writing and 2.5 reading back;
//   every run:         no write that changes nothing, on a card that forgets its
//                      latches on a mode set;
// the battery-RAM runs with a fixed allowance for the presence check, the header and the
// set-up. Every run must also give the cartridge's bytes, so a broken run cannot pass.
// The measured figures go into the test's properties (--gtest_output=xml) and into the
// failure messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
#include "ops/Format.h"
#include "ops/Reread.h"
#include "sim/GbCartridge.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/NesImage.h"
#include "sim/SnesDemoCartridge.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using sim::BusAccess;
using sim::R;
using sim::W;
using testing::AccessCounts;
using testing::AddressLines;
using testing::BenchFixture;
using testing::CountCardAccesses;
using testing::CountedCard;
using testing::FakeHost;
using testing::OperationHarness;

// ---- The model on traces of its own ------------------------------------------------

AccessCounts Count(const std::vector<BusAccess>& trace, AddressLines lines = AddressLines::Nes,
                   uint16_t base = 0x300) {
  return CountCardAccesses(trace, base, lines);
}

TEST(CardMinimum, ADataPortWriteCountsWhenTheLatchIsUnknownOrChanges) {
  const AccessCounts c = Count({W(0x301, 0x05), W(0x301, 0x05), W(0x301, 0x06), W(0x301, 0x06),
                                R(0x302, 0x5A), R(0x302, 0x5A), W(0x308, 0x00), W(0x308, 0x00)});
  EXPECT_EQ(c.accesses, 8u);
  EXPECT_EQ(c.reads, 2u);
  EXPECT_EQ(c.writes, 6u);
  EXPECT_EQ(c.cardMinimum, 5u);  // 0x05, 0x06, both reads, the latch's first 0x00
}

TEST(CardMinimum, AModeSetClearsItsOwnChipsLatchesOnly) {
  const AccessCounts c = Count({
      W(0x300, 0x12), W(0x305, 0x00),                  // both unknown: 2
      W(0x303, 0x9B),                                  // a mode set always counts: 3
      W(0x300, 0x00), W(0x301, 0x00), W(0x302, 0x00),  // known 0 now: none
      W(0x305, 0x00),                                  // the other chip's latch holds 0 already: none
      W(0x306, 0x00),                                  // the other chip's port C is unknown: 4
      W(0x303, 0x9B),                                  // the same mode again still counts: 5
      W(0x300, 0x12),                                  // 6
  });
  EXPECT_EQ(c.cardMinimum, 6u);
  EXPECT_EQ(c.modeWords, 2u);
}

TEST(CardMinimum, ABitSetOrResetCountsWhenItsLineChanges) {
  const AccessCounts c = Count({
      W(0x307, 0x09),  // line 4 set, its level unknown: 1
      W(0x307, 0x09),  // again: none
      W(0x307, 0x08),  // line 4 reset: 2
      W(0x307, 0x01),  // line 0 set, unknown: 3
      W(0x306, 0x01),  // a whole-port write while lines 1-3 and 5-7 are unknown: 4
      W(0x307, 0x01),  // line 0 is 1 already: none
      W(0x307, 0x03),  // line 1 set, it is 0: 5
      W(0x307, 0x71),  // bits 6-4 are not the line: line 0 set again: none
      W(0x307, 0x80),  // mode set: 6
      W(0x307, 0x00),  // line 0 reset, known 0: none
      W(0x306, 0x00),  // none
      W(0x303, 0x0F),  // the other chip's port C is its own: line 7 set, unknown: 7
  });
  EXPECT_EQ(c.cardMinimum, 7u);
}

TEST(CardMinimum, TheCardsBaseAndForeignPorts) {
  // At base 0x310 the ports of 0x300 are not the card's: each access counts as it is.
  const AccessCounts c = Count({W(0x310, 1), W(0x310, 1), W(0x300, 1), W(0x300, 1), W(0x319, 1), W(0x319, 1)},
                               AddressLines::Nes, 0x310);
  EXPECT_EQ(c.cardMinimum, 5u);
  EXPECT_EQ(c.addressWrites, 2u);  // 0x310 twice
}

TEST(CardMinimum, AddressWritesAreThoseOfTheSystemsAddressPorts) {
  std::vector<BusAccess> everyPort;
  for (uint16_t p = 0x300; p <= 0x308; ++p) everyPort.push_back(W(p, 0x42));
  for (uint16_t p = 0x300; p <= 0x308; ++p) everyPort.push_back(W(p, 0x42));  // unchanged: still address writes
  EXPECT_EQ(Count(everyPort, AddressLines::Nes).addressWrites, 4u);   // ports A and B of PPI A
  EXPECT_EQ(Count(everyPort, AddressLines::Gb).addressWrites, 4u);    // the same two
  EXPECT_EQ(Count(everyPort, AddressLines::Snes).addressWrites, 6u);  // PPI B B and C, PPI A A
  std::vector<BusAccess> snes = {W(0x305, 1), W(0x306, 1), W(0x300, 1), W(0x301, 1), W(0x304, 1), W(0x302, 1)};
  EXPECT_EQ(Count(snes, AddressLines::Snes).addressWrites, 3u);
}

// ---- Dumps and battery-RAM runs ------------------------------------------------------

// One run: did it finish, did it give the cartridge's bytes, and what it cost.
struct Measured {
  bool finished = false;
  bool bytesRight = false;
  AccessCounts counts;
  std::string status;
};

// The jobs write by relative names into a scratch folder (the file-name rule lower-cases
// a whole path) and keep their backups in a scratch data folder.
class CardAccessCost : public ::testing::Test {
 protected:
  CardAccessCost() : previous_(std::filesystem::current_path()) {
    testing::PinTime();
    std::filesystem::current_path(dir_.Dir());
  }
  ~CardAccessCost() override {
    std::filesystem::current_path(previous_);
    TheSettings().Backups = kDefaultBackups;
  }

 private:
  testing::TempDir dir_;
  testing::ScratchDataHome dataHome_;
  std::filesystem::path previous_;
};

int SnesRadio(int verify) {
  return verify == kVerifyNone ? IDC_SNES_VERIFY_NONE : verify == kVerifyTwice ? IDC_SNES_VERIFY_X2 : 0;
}
int GbRadio(int verify) {
  return verify == kVerifyNone ? IDC_GB_VERIFY_NONE : verify == kVerifyTwice ? IDC_GB_VERIFY_TWICE : 0;
}

Measured DumpNes(const sim::NesImage& image, int verify) {
  std::filesystem::remove("cart.nes");
  testing::NesBench bench(image);
  bench.Untraced();
  CountedCard counted(bench.Fixture().Card(), AddressLines::Nes);
  const NesBoardRecord* record = NesFindBoard(image.mapper, image.submapper);
  if (!record) return {};
  const int prgKb = int(image.prg.size() / 1024);
  FakeHost host;
  testing::SetNesBoxes(host, image.mapper);
  host.SetText(IDC_NES_SUBMAPPER, Format("%u", image.submapper));
  testing::SetNesSizes(host, image, prgKb < record->prgBankKb ? prgKb : record->prgBankKb, record->chrBankKb);
  host.SetText(IDC_NES_FILENAME, "cart.nes");
  OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  Measured m;
  m.finished = run.Run(kNesSaving, NesSaveJob(verify));
  m.counts = counted.Counts();
  // The banks after the file's 16-byte header (which the dialog's boxes make).
  std::vector<uint8_t> banks = image.prg;
  banks.insert(banks.end(), image.chr.begin(), image.chr.end());
  const std::vector<uint8_t> file = testing::ReadFileBytes("cart.nes");
  m.bytesRight = file.size() == 16 + banks.size() && std::equal(banks.begin(), banks.end(), file.begin() + 16);
  m.status = host.Pane(IDC_NES_STATUS);
  return m;
}

Measured DumpSnes(const sim::SnesDemoOptions& options, int verify) {
  std::filesystem::remove("cart.smc");
  testing::SnesBench bench(sim::MakeSnesDemoCartridge(options));
  bench.Fixture().Card().SetTrace(nullptr);
  CountedCard counted(bench.Fixture().Card(), AddressLines::Snes);
  FakeHost host;
  if (SnesRadio(verify)) host.SetChecked(SnesRadio(verify), true);
  host.SetText(IDC_SNES_IMAGE_FILE, "cart.smc");
  OperationHarness run(host, SnesFamily());
  Measured m;
  m.finished = run.Run(kSnesSave, SnesSaveJob);
  m.counts = counted.Counts();
  m.bytesRight = testing::ReadFileBytes("cart.smc") == bench.Cartridge().Rom();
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
    EXPECT_TRUE(made) << error;
    if (!made) return;
    if (!ram.empty()) made->LoadRamImage(ram);
    cart = made.get();
    fixture.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(made)));
  }
  BenchFixture fixture{"gb:empty"};
  sim::GbCartridge* cart = nullptr;
};

Measured DumpGb(const std::vector<uint8_t>& rom, int verify) {
  std::filesystem::remove("cart.gb");
  GbBench bench(rom);
  if (!bench.cart) return {};
  CountedCard counted(bench.fixture.Card(), AddressLines::Gb);
  FakeHost host;
  if (GbRadio(verify)) host.SetChecked(GbRadio(verify), true);
  host.SetText(IDC_GB_IMAGE_FILE, "cart.gb");
  OperationHarness run(host, GbOperationFamily());
  Measured m;
  m.finished = run.Run(kGbSave, GbOperationJob(kGbSave));
  m.counts = counted.Counts();
  m.bytesRight = testing::ReadFileBytes("cart.gb") == rom;
  m.status = host.Pane(IDC_GB_STATUS);
  return m;
}

struct RomCase {
  std::string what;
  uint64_t bytes;  // of the image: what "a byte" is
  std::function<Measured(int verify)> dump;
};

RomCase Nes(const char* what, int mapper, unsigned submapper, int prgKb, int chrKb) {
  const sim::NesImage image = sim::MakeNesDemo(mapper, prgKb, chrKb, submapper);
  return {what, image.prg.size() + image.chr.size(), [image](int verify) { return DumpNes(image, verify); }};
}
RomCase Snes(const char* what, sim::SnesDemoOptions options) {
  return {what, options.romKb * 1024, [options](int verify) { return DumpSnes(options, verify); }};
}
RomCase Gb(const char* what, uint8_t type, uint8_t romCode) {
  const std::vector<uint8_t> rom = sim::GbDemoRom({type, romCode, 0x00});
  return {what, rom.size(), [rom](int verify) { return DumpGb(rom, verify); }};
}

const char* LevelName(int verify) {
  return verify == kVerifyNone ? "Verify None" : verify == kVerifyOnce ? "Verify" : "Verify x2";
}

// The per-byte bounds of a dump.
constexpr double kOverMinimum = 1.05;    // None within 5 % of its card minimum, Verify of twice that
constexpr double kAddressSlack = 1.01;   // x2's address writes against Verify's

TEST_F(CardAccessCost, RomDumpsComeCloseToTheCardMinimum) {
  const RomCase cases[] = {
      Nes("NES mapper 0 (NROM), 32+8 kB", 0, 0, 32, 8),
      Nes("NES mapper 1 (MMC1), 256+128 kB", 1, 0, 256, 128),
      Nes("NES mapper 4 (MMC3), 256+256 kB", 4, 0, 256, 256),
      Nes("NES mapper 23 (VRC4e), 256+256 kB", 23, 2, 256, 256),
      Snes("SNES LoROM, 512 kB", {false, 512, 8, false}),
      Snes("SNES HiROM, 1 MB", {true, 1024, 8, false}),
      Snes("SNES ExHiROM, 5 MB (two chips)", {false, 5120, 8, true}),
      Gb("Game Boy MBC1, 512 kB", 0x01, 4),
      Gb("Game Boy MBC5, 1 MB", 0x19, 5),
  };
  for (const RomCase& c : cases) {
    SCOPED_TRACE(c.what);
    Measured m[3];
    for (int verify : {kVerifyNone, kVerifyOnce, kVerifyTwice}) {
      m[verify] = c.dump(verify);
      ASSERT_TRUE(m[verify].finished) << LevelName(verify) << "\n" << m[verify].status;
      ASSERT_TRUE(m[verify].bytesRight) << LevelName(verify) << ": the file is not the cartridge's image\n"
                                        << m[verify].status;
      RecordProperty(c.what + ", " + LevelName(verify), m[verify].counts.Text(c.bytes));
    }
    const AccessCounts& none = m[kVerifyNone].counts;
    const AccessCounts& once = m[kVerifyOnce].counts;
    const AccessCounts& twice = m[kVerifyTwice].counts;
    const auto perByte = [&](uint64_t n) { return AccessCounts::PerByte(n, c.bytes); };

    EXPECT_LE(perByte(none.accesses), kOverMinimum * perByte(none.cardMinimum))
        << "Verify None: " << none.Text(c.bytes);
    EXPECT_LE(perByte(once.accesses), kOverMinimum * 2 * perByte(none.cardMinimum))
        << "Verify: " << once.Text(c.bytes) << "\n  twice the Verify None minimum: "
        << Format("%.4f a byte", 2 * perByte(none.cardMinimum));
    EXPECT_LE(perByte(twice.addressWrites), kAddressSlack * perByte(once.addressWrites))
        << "Verify x2: " << twice.Text(c.bytes) << "\n  Verify: " << once.Text(c.bytes);
    // Every write that remains changes a line (on a card that forgets its latches on a
    // mode set, as the bus code takes it).
    for (int verify : {kVerifyNone, kVerifyOnce, kVerifyTwice})
      EXPECT_EQ(m[verify].counts.unchangedWrites, 0u) << LevelName(verify) << ": " << m[verify].counts.UnchangedText();
  }
}

// The counting bus sees what the bench's own trace records.
TEST_F(CardAccessCost, TheCountingBusAgreesWithTheBenchsTrace) {
  const sim::NesImage image = sim::MakeNesDemo(1, 32, 8);
  const NesBoardRecord* record = NesFindBoard(1);
  ASSERT_TRUE(record);
  testing::NesBench bench(image);
  CountedCard counted(bench.Fixture().Card(), AddressLines::Nes);
  FakeHost host;
  testing::SetNesBoxes(host, 1);
  testing::SetNesSizes(host, image, record->prgBankKb, record->chrBankKb);
  host.SetText(IDC_NES_FILENAME, "small.nes");
  OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  ASSERT_TRUE(run.Run(kNesSaving, NesSaveJob(kVerifyOnce))) << host.Pane(IDC_NES_STATUS);
  const AccessCounts fromBus = counted.Counts();
  const AccessCounts fromTrace = CountCardAccesses(bench.Trace().Accesses(), 0x300, AddressLines::Nes);
  EXPECT_EQ(fromBus.Text(), fromTrace.Text());
  EXPECT_EQ(fromBus.accesses, bench.Trace().Size());
  EXPECT_GT(fromBus.cardMinimum, 0u);
  EXPECT_LT(fromBus.cardMinimum, fromBus.accesses);
}

// ---- Battery RAM ---------------------------------------------------------------------

// The fixed part of a battery-RAM run: the presence check, the header (SNES and Game
// Boy read it twice, settled byte by byte), port set-up and bank selection.
constexpr uint64_t kRamAllowance = 600;
constexpr uint64_t kRamAllowancePerBank = 0;  // per 8 kB bank
// Accesses a byte and pass: 1.25 times 2 for a read, 1.25 times 4 for a write.
constexpr double kReadPass = 1.25 * 2;
constexpr double kWritePass = 1.25 * 4;

enum class RamRun { Save, Restore };

// A RAM of `bytes` filled with a pattern of `seed`, and another for the restore to
// write over it.
std::vector<uint8_t> RamBytes(size_t bytes, uint32_t seed) { return testing::RandomBytes(bytes, seed); }

Measured NesRam(int mapper, int prgKb, int chrKb, RamRun what) {
  sim::NesImage image = sim::MakeNesDemo(mapper, prgKb, chrKb);
  image.prgRamBytes = kNesSramBytes;
  image.battery = true;
  testing::NesBench bench(image);
  bench.Untraced();
  TheSettings().Backups = 0;
  const std::vector<uint8_t> incoming = RamBytes(kNesSramBytes, 11);
  if (what == RamRun::Restore && bench.Extension().PrgRam() == incoming) return {};
  std::filesystem::remove("out.sav");
  if (!testing::WriteFileBytes("in.sav", incoming)) return {};
  CountedCard counted(bench.Fixture().Card(), AddressLines::Nes);
  FakeHost host;
  host.SetText(IDC_ADV_FILENAME, what == RamRun::Save ? "out.sav" : "in.sav");
  OperationHarness run(host, NesSramFamily());
  const int code = what == RamRun::Save ? kNesSramSave : kNesSramRestore;
  Measured m;
  m.finished = run.Run(code, NesSramJob(code, mapper, IDC_ADV_FILENAME));
  m.counts = counted.Counts();
  m.bytesRight = what == RamRun::Save ? testing::ReadFileBytes("out.sav") == bench.Extension().PrgRam()
                                      : bench.Extension().PrgRam() == incoming;
  m.status = host.Pane(IDC_NES_STATUS);
  return m;
}

Measured SnesRam(bool hiRom, size_t ramKb, RamRun what) {
  testing::SnesBench bench(hiRom, 64, ramKb);
  bench.Fixture().Card().SetTrace(nullptr);
  TheSettings().Backups = 0;
  bench.Ram() = RamBytes(ramKb * 1024, 21);
  const std::vector<uint8_t> incoming = RamBytes(ramKb * 1024, 22);
  std::filesystem::remove("out.srm");
  if (!testing::WriteFileBytes("in.srm", incoming)) return {};
  CountedCard counted(bench.Fixture().Card(), AddressLines::Snes);
  FakeHost host;
  host.SetText(IDC_SNES_SRAM_FILE, what == RamRun::Save ? "out.srm" : "in.srm");
  OperationHarness run(host, SnesFamily());
  const int code = what == RamRun::Save ? kSnesSaveSram : kSnesRestoreSram;
  Measured m;
  m.finished = run.Run(code, FindSnesOperation(code)->job);
  m.counts = counted.Counts();
  m.bytesRight = what == RamRun::Save ? testing::ReadFileBytes("out.srm") == bench.Ram() : bench.Ram() == incoming;
  m.status = host.Pane(IDC_SNES_STATUS);
  return m;
}

Measured GbRam(uint8_t type, uint8_t ramCode, size_t ramKb, RamRun what) {
  GbBench bench(sim::GbDemoRom({type, 0x01, ramCode}), RamBytes(ramKb * 1024, 31));
  if (!bench.cart) return {};
  TheSettings().Backups = 0;
  const std::vector<uint8_t> incoming = RamBytes(ramKb * 1024, 32);
  std::filesystem::remove("out.grm");
  if (!testing::WriteFileBytes("in.grm", incoming)) return {};
  CountedCard counted(bench.fixture.Card(), AddressLines::Gb);
  FakeHost host;
  host.SetText(IDC_GB_SRAM_FILE, what == RamRun::Save ? "out.grm" : "in.grm");
  OperationHarness run(host, GbOperationFamily());
  const int code = what == RamRun::Save ? kGbSaveSram : kGbRestoreSram;
  Measured m;
  m.finished = run.Run(code, GbOperationJob(code));
  m.counts = counted.Counts();
  m.bytesRight = what == RamRun::Save ? testing::ReadFileBytes("out.grm") == bench.cart->RamImage()
                                      : bench.cart->RamImage() == incoming;
  m.status = host.Pane(IDC_GB_STATUS);
  return m;
}

struct RamCase {
  std::string what;
  uint64_t bytes;
  std::function<Measured(RamRun)> run;
};

TEST_F(CardAccessCost, BatteryRamRunsComeCloseToTwoAccessesAByteReadAndFourWritten) {
  const RamCase cases[] = {
      {"NES mapper 1 (SNROM), 8 kB", kNesSramBytes, [](RamRun r) { return NesRam(1, 128, 0, r); }},
      {"NES mapper 4 (TKROM), 8 kB", kNesSramBytes, [](RamRun r) { return NesRam(4, 128, 64, r); }},
      {"SNES LoROM, 8 kB", 8 * 1024, [](RamRun r) { return SnesRam(false, 8, r); }},
      {"SNES LoROM, 32 kB", 32 * 1024, [](RamRun r) { return SnesRam(false, 32, r); }},
      {"SNES HiROM, 8 kB", 8 * 1024, [](RamRun r) { return SnesRam(true, 8, r); }},
      {"SNES HiROM, 32 kB", 32 * 1024, [](RamRun r) { return SnesRam(true, 32, r); }},
      {"Game Boy MBC1, 32 kB", 32 * 1024, [](RamRun r) { return GbRam(0x03, 0x03, 32, r); }},
      {"Game Boy MBC5, 128 kB", 128 * 1024, [](RamRun r) { return GbRam(0x1B, 0x04, 128, r); }},
  };
  for (const RamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t allowance = kRamAllowance + kRamAllowancePerBank * ((c.bytes + 8191) / 8192);
    const struct {
      RamRun run;
      const char* name;
      double perByte;  // both passes
    } runs[] = {{RamRun::Save, "save", 2 * kReadPass}, {RamRun::Restore, "restore without backup", kWritePass + kReadPass}};
    for (const auto& r : runs) {
      const Measured m = c.run(r.run);
      ASSERT_TRUE(m.finished) << r.name << "\n" << m.status;
      ASSERT_TRUE(m.bytesRight) << r.name << ": not the RAM's bytes\n" << m.status;
      RecordProperty(c.what + ", " + r.name, m.counts.Text(c.bytes));
      EXPECT_EQ(m.counts.unchangedWrites, 0u) << r.name << ": " << m.counts.UnchangedText();
      const double bound = r.perByte * double(c.bytes) + double(allowance);
      EXPECT_LE(double(m.counts.accesses), bound)
          << r.name << ": " << m.counts.Text(c.bytes)
          << Format("\n  bound %.0f accesses (%.2f a byte over two passes, %llu fixed); %.4f a byte a pass, "
                    "card minimum %.4f a byte a pass",
                    bound, r.perByte, static_cast<unsigned long long>(allowance),
                    AccessCounts::PerByte(m.counts.accesses, 2 * c.bytes),
                    AccessCounts::PerByte(m.counts.cardMinimum, 2 * c.bytes));
    }
  }
}

}  // namespace
}  // namespace ostrel
