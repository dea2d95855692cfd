#include <gtest/gtest.h>

#include <algorithm>

#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "checks/Reread.h"
#include "text/TimeText.h"
#include "sim/SnesRomImage.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::LowerTempDir;
using testing::OperationHarness;
using testing::SnesBench;

constexpr int kStatus = IDC_SNES_STATUS;
const std::string kStarted = "-------- Saving started at 12:00:00 --------\r\n\r\n";
const std::string kFinished = "\r\n-------- Saving finished at 12:00:00 --------\r\n";
const std::string kTerminated = "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n";

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class SnesDumpTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  FakeHost host;
  LowerTempDir dir;
};

TEST(SnesRomAddressTest, ChunkWalks) {
  // LoROM chunk 0: 0x000000-0x007FFF, 0x010000-0x017FFF, ... 0x0F0000-0x0F7FFF.
  EXPECT_EQ(SnesRomAddress(0x7FFF, false), 0x007FFFu);
  EXPECT_EQ(SnesRomAddress(0x8000, false), 0x010000u);
  EXPECT_EQ(SnesRomAddress(0x7FFFF, false), 0x0F7FFFu);
  EXPECT_EQ(SnesRomAddress(0x80000, false), 0x100000u);
  // The last LoROM chunk of 4 MB: banks 0x70-0x7F are read in their upper half,
  // where the ROM answers even on boards that put static RAM in the lower half.
  EXPECT_EQ(SnesRomAddress(0x37FFFF, false), 0x6F7FFFu);
  EXPECT_EQ(SnesRomAddress(0x380000, false), 0x708000u);
  EXPECT_EQ(SnesRomAddress(0x387FFF, false), 0x70FFFFu);
  EXPECT_EQ(SnesRomAddress(0x388000, false), 0x718000u);
  EXPECT_EQ(SnesRomAddress(0x3FFFFF, false), 0x7FFFFFu);
  EXPECT_EQ(SnesRomAddress(0x400000, false), 0x800000u);
  EXPECT_EQ(SnesRomAddress(0x780000, false), 0xF08000u);
  // HiROM chunk 1: 0x080000-0x0FFFFF; the top of 4 MB straight through.
  EXPECT_EQ(SnesRomAddress(0x80000, true), 0x080000u);
  EXPECT_EQ(SnesRomAddress(0xFFFFF, true), 0x0FFFFFu);
  EXPECT_EQ(SnesRomAddress(0x380000, true), 0x380000u);
}

struct DumpCase {
  bool hiRom;
  size_t romKb;
  size_t ramKb;
};
void PrintTo(const DumpCase& c, std::ostream* os) {
  *os << (c.hiRom ? "HiROM " : "LoROM ") << c.romKb << " kB, RAM " << c.ramKb << " kB";
}

class SnesDumpSizeTest : public SnesDumpTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(SnesDumpSizeTest, FileEqualsTheRomAndTheChecksumMatches) {
  const DumpCase c = GetParam();
  SnesBench bench(c.hiRom, c.romKb, c.ramKb);
  bench.Fixture().Card().SetTrace(nullptr);  // millions of accesses: not kept
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("cart"));
  OperationHarness run(host, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  EXPECT_EQ(host.ControlText(IDC_SNES_IMAGE_FILE), dir.Path("cart.smc"));
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("cart.smc")) == bench.Cartridge().Rom());
  const std::string status = host.Pane(kStatus);
  const size_t chunks = std::max<size_t>(1, c.romKb / 512);
  EXPECT_EQ(testing::Count(status, "Reading chunk "), chunks);
  EXPECT_NE(status.find("Reading chunk " + std::to_string(chunks - 1) + "\r\n"), std::string::npos);
  // Read, then verified (the dots of the names in the summary aside).
  EXPECT_EQ(testing::Count(status.substr(0, status.rfind("\r\nSummary: ")), "."), c.romKb / 4 * 2);
  EXPECT_EQ(testing::Count(status, "Verifying chunk "), chunks);
  EXPECT_NE(status.find("\r\nChecksum OK!\r\n" + testing::kNoFaultSeen + "\r\nSummary: SNES, "), std::string::npos);
  EXPECT_TRUE(EndsWith(status, testing::CleanSummaryEnd(dir.Path("cart.smc")) + kFinished))
      << status.substr(status.size() - 200);
}

INSTANTIATE_TEST_SUITE_P(Cartridges, SnesDumpSizeTest,
                         ::testing::Values(DumpCase{false, 256, 8}, DumpCase{true, 256, 8},
                                           DumpCase{false, 1024, 8}, DumpCase{true, 2048, 8},
                                           // static RAM sits in the lower half of banks 0x70-0x7D
                                           DumpCase{false, 4096, 8}));

TEST_F(SnesDumpTest, SmallCartridgeExactStatus) {
  const std::string dots = std::string(64, '.') + "\r\n";
  const std::string verifying = "Verifying chunk 0\r\n" + dots;
  struct Case {
    int radio;
    std::string middle;
  } cases[] = {
      {IDC_VERIFY_NONE, dots + kNotVerifiedLine},
      {IDC_VERIFY, dots + verifying},
      {IDC_VERIFY_X2, dots + verifying},
  };
  for (const Case& c : cases) {
    SnesBench bench(false, 256, 0);
    FakeHost h;
    h.SetChecked(c.radio, true);
    h.SetText(IDC_SNES_IMAGE_FILE, dir.Path("small.smc"));
    OperationHarness run(h, SnesFamily());
    ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(h))));
    EXPECT_EQ(h.Pane(kStatus), kStarted + "Reading chunk 0\r\n" + c.middle + "Checksum OK!\r\n" +
                                   testing::kNoFaultSeen + "\r\n" +
                                   testing::CleanSummary("Summary: SNES, LoROM; \"OSTREL DEMO LOROM\"",
                                                         bench.Cartridge().Rom(), DumpKind::Rom, dir.Path("small.smc")) +
                                   kFinished)
        << c.radio;
    EXPECT_TRUE(testing::ReadFileBytes(dir.Path("small.smc")) == bench.Cartridge().Rom());
    // Verify x2 reads every byte twice in each of its two passes; around them the
    // presence check, the header and the header read again at the end.
    const size_t passes = c.radio == IDC_VERIFY_NONE ? 1 : c.radio == IDC_VERIFY ? 2 : 4;
    EXPECT_EQ(testing::ReadsIn(bench.Trace()),
              kSnesPresenceReads + kSnesHeaderReads + passes * 256 * 1024 + kSnesEndCheckReads)
        << c.radio;
  }
}

TEST_F(SnesDumpTest, CopierHeaderImageDumpsWithoutTheHeader) {
  const auto rom = sim::MakeSnesDemoRom({true, 512, 2});
  std::vector<uint8_t> file(512 + rom.size(), 0x00);
  std::copy(rom.begin(), rom.end(), file.begin() + 512);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("game.smc"), file));
  testing::BenchFixture bench("snes:" + dir.Path("game.smc"));
  SnesForgetCartridge();
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("dump.smc"));
  OperationHarness run(host, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("dump.smc")) == rom);
  EXPECT_NE(host.Pane(kStatus).find("Checksum OK!"), std::string::npos);
}

// The checksum that does not add up makes the dump doubtful: the file is kept beside
// its name, not under it.
TEST_F(SnesDumpTest, CorruptedByteGivesTheWarningWithBothSums) {
  std::vector<uint8_t> rom = sim::MakeSnesDemoRom({false, 256, 0});
  const unsigned header = rom[0x7FDE] | (rom[0x7FDF] << 8);
  rom[0x12345] = static_cast<uint8_t>(rom[0x12345] + 1);
  const unsigned got = (header + 1) & 0xFFFF;
  SnesBench bench(sim::MakeSnesCartridge(false, rom, 0));
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("bad.smc"));
  OperationHarness run(host, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  char line[96];
  std::snprintf(line, sizeof line, "Warning: checksum is wrong (waiting for %X, got %X)\r\n", header, got);
  EXPECT_NE(host.Pane(kStatus).find(line), std::string::npos) << host.Pane(kStatus);
  EXPECT_NE(host.Pane(kStatus).find(Format("\r\nVerdict: doubtful: Warning: checksum is wrong (waiting for %X, got %X)",
                                           header, got)),
            std::string::npos)
      << host.Pane(kStatus);
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "\r\nResult: finished, but the result is doubtful\r\nKept as: " +
                                               dir.Path("bad.smc.partial") +
                                               " (doubtful: its own name was left as it was)\r\n" + kFinished))
      << host.Pane(kStatus);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("bad.smc")));
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("bad.smc.partial")) == rom);
}

TEST_F(SnesDumpTest, RomSizeCodeBeyondAnyCartridgeStops) {
  SnesBench bench(testing::SnesCartridgeWithHeader(false, 64, 0, 23, 14));
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("huge.smc"));
  OperationHarness run(host, SnesFamily());
  EXPECT_FALSE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  EXPECT_EQ(host.Pane(kStatus),
            kStarted +
                "ROM size code 14 is beyond any SNES cartridge (over 8 MB): the header was "
                "misread, nothing is dumped.\r\n" +
                kTerminated);
  EXPECT_EQ(testing::ReadsIn(bench.Trace()), kSnesPresenceReads + kSnesHeaderReads);  // the header, read twice
  EXPECT_TRUE(host.Boxes().empty());
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("huge.smc")).empty());
}

TEST_F(SnesDumpTest, FileThatCannotBeCreated) {
  SnesBench bench(false, 64, 0);
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("no/such/dir/Cart"));
  OperationHarness run(host, SnesFamily());
  EXPECT_FALSE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, std::string("\"") + dir.Path("no/such/dir/cart.smc") +
                                      "\" could not be created: No such file or directory.\n\nPlease correct the "
                                      "problem and try again.");
  EXPECT_EQ(host.Boxes()[0].caption, "Ostrel SNES File Error!");
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Error);
  EXPECT_EQ(host.Pane(kStatus), kStarted + kTerminated);
  EXPECT_EQ(bench.Trace().Size(), 0u);
}

// A full disk takes buffered bytes and fails when they are flushed: a large dump
// fails on a byte write, a small one only when the file is closed.
TEST_F(SnesDumpTest, WriteAndFinalFlushFailuresAreWriteFailures) {
  for (int code : {8, 1}) {
    SCOPED_TRACE(code);
    FakeHost h;
    SnesBench bench(testing::SnesCartridgeWithHeader(false, 256, 0, 23, static_cast<uint8_t>(code)));
    const std::string full = dir.Path("full.smc");
    h.SetText(IDC_SNES_IMAGE_FILE, full);
    OperationHarness run(h, SnesFamily());
    {
      testing::FullDisk disk;
      EXPECT_FALSE(run.Run(kSnesSave, [&](JobContext& ctx) {
        if (!ctx.file.Open(full, "wb")) return false;
        return SnesDumpRom(ctx.host, ctx.file, VerifyRequestOf(h));
      }));
    }
    EXPECT_FALSE(std::filesystem::exists(full));
    ASSERT_EQ(h.Boxes().size(), 1u);
    EXPECT_EQ(h.Boxes()[0].text,
              std::string("\"") + full + "\" could not be written: File too large.\n\nPlease correct the problem and try again.");
    EXPECT_EQ(h.Boxes()[0].caption, "Ostrel SNES File Error!");
    const std::string status = h.Pane(kStatus);
    EXPECT_TRUE(EndsWith(status, kTerminated));
    EXPECT_EQ(status.find("Checksum"), std::string::npos);
    EXPECT_EQ(status.find("finished"), std::string::npos);
  }
}

TEST_F(SnesDumpTest, StopLeavesAPartialClosedFile) {
  SnesBench bench(false, 1024, 0);
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("part.smc"));
  const std::vector<uint8_t> old(777, 0x3C);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("part.smc"), old));
  OperationHarness run(host, SnesFamily());
  host.onAppend = [&](int, std::string_view text) {
    if (text == "Reading chunk 1\r\n") run.PressStop(kSnesSave);
  };
  EXPECT_FALSE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  host.onAppend = nullptr;
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "Reading chunk 1\r\n\r\nWhat was read so far is kept in \"" +
                                               dir.Path("part.smc.partial") + "\".\r\n" + kTerminated));
  EXPECT_EQ(testing::ReadFileBytes(dir.Path("part.smc")), old);
  const auto part = testing::ReadFileBytes(dir.Path("part.smc.partial"));
  ASSERT_EQ(part.size(), 512u * 1024);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), bench.Cartridge().Rom().begin()));
  EXPECT_FALSE(run.File().IsOpen());
}

// Each save reads the header it uses, once: a cartridge swapped between two saves
// is never dumped with the other one's header.
TEST_F(SnesDumpTest, EverySaveReadsItsOwnHeaderOnce) {
  SnesBench bench(true, 256, 0);
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("a.smc"));
  OperationHarness run(host, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  bench.Trace().Clear();
  ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  EXPECT_EQ(testing::ReadsIn(bench.Trace()),
            kSnesPresenceReads + kSnesHeaderReads + 2u * 256 * 1024 + kSnesEndCheckReads);
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("a.smc")) == bench.Cartridge().Rom());
}

}  // namespace
}  // namespace ostrel
