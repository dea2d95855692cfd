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

#include <functional>
#include <string>
#include <vector>

#include "AccessCount.h"
#include "CountedJobs.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "nes/NesBoards.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "text/Format.h"
#include "worker/VerifyRequest.h"
#include "sim/GbDemo.h"
#include "sim/NesImage.h"
#include "sim/SnesDemoCartridge.h"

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
using testing::CountedRun;
using testing::JobFolder;
using testing::RamRun;
using testing::DumpNes;
using testing::DumpSnes;
using testing::DumpGb;
using testing::NesRam;
using testing::SnesRam;
using testing::GbRam;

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

class CardAccessCost : public ::testing::Test {
 private:
  JobFolder folder_;
};

struct RomCase {
  std::string what;
  uint64_t bytes;  // of the image: what "a byte" is
  std::function<CountedRun(int verify)> dump;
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
    CountedRun m[3];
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

struct RamCase {
  std::string what;
  uint64_t bytes;
  std::function<CountedRun(RamRun)> run;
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
      const CountedRun m = c.run(r.run);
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
