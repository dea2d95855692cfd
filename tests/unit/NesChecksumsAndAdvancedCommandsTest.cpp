// Window checksums, single reads and writes by hand, and the bank file.
#include <gtest/gtest.h>

#include <filesystem>

#include "NesTestSupport.h"
#include "card/Registers.h"
#include "nes/NesCartridge.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "text/Format.h"
#include "checks/Presence.h"

namespace ostrel {
namespace {

using sim::R;
using sim::W;
using testing::BusWrite;
using testing::FakeHost;
using testing::NesBench;
using testing::OperationHarness;

// Every read of a data port differs from the one before, in a round of three: no
// way of reading it, once or twice, ever sees the same value three times.
class Unsteady final : public sim::Extension {
 public:
  std::string Describe() const override { return "unsteady"; }
  sim::Drive DriveLines(int reg, const sim::CardLines&) override {
    if (reg != PPI_A_PORT_C && reg != PPI_B_PORT_B) return {};
    static constexpr uint8_t kRound[] = {0xFF, 0x00, 0x5A};
    return {kRound[n_++ % 3], 0xFF};
  }

 private:
  unsigned n_ = 0;
};

// The advanced dialog's fields.
void SetAdvanced(FakeHost& adv, bool program, const char* address, const char* value,
                 const char* length = " 4") {
  adv.SetChecked(IDC_ADV_PROGRAM, program);
  adv.SetChecked(IDC_ADV_CHARACTER, !program);
  adv.SetText(IDC_ADV_ADDRESS, address);
  adv.SetText(IDC_ADV_VALUE, value);
  adv.SetText(IDC_ADV_LENGTH, length);
}

// The trace after the presence check every tool opens with: `tail` accesses are the
// tool's own; the ones before them are the check's reads and its address set-ups.
std::vector<sim::BusAccess> AfterPresence(const std::vector<sim::BusAccess>& t, size_t tail) {
  EXPECT_GT(t.size(), tail);
  if (t.size() <= tail) return t;
  size_t reads = 0;
  for (size_t i = 0; i < t.size() - tail; ++i) reads += t[i].write ? 0 : 1;
  EXPECT_EQ(reads, kNesPresenceReads);
  return std::vector<sim::BusAccess>(t.end() - std::ptrdiff_t(tail), t.end());
}

TEST(NesChecksums, ProgramPartsAreReadHighestFirstAndPrintedLowestFirst) {
  sim::NesImage image = sim::MakeNesDemo(0, 32, 8);
  NesBench bench(image);
  FakeHost nes;
  NesReader reader{nes, kVerifyNone, 2};
  NesSetupPorts();  // as the analysis before left them
  bench.Trace().Clear();
  NesProgramChecksums(reader);
  uint32_t sum[4] = {0, 0, 0, 0};
  for (uint32_t a = 0; a < 0x8000; ++a) sum[a / 0x2000] += image.prg[a];
  EXPECT_EQ(nes.Pane(IDC_NES_STATUS),
            Format("\r\n\r\nProgram Checksum is:\r\n%06X %06X %06X %06X (4x8kb)\r\n", sum[0], sum[1], sum[2],
                   sum[3]));
  // The select once, then per part a read and the low half of the address a byte and
  // the high half every 256 bytes.
  constexpr size_t kPart = 0x2000 * 2 + 0x20;
  auto t = AfterPresence(bench.Trace().Accesses(), 1 + 4 * kPart);
  EXPECT_EQ(t[0], W(0x306, 0xFB));
  EXPECT_EQ(t[1], W(0x301, 0x60));
  EXPECT_EQ(t[2], W(0x300, 0x00));
  EXPECT_EQ(t[1 + kPart], W(0x301, 0x40));
  EXPECT_EQ(t.back(), R(0x302, image.prg[0x1FFF]));
}

TEST(NesChecksums, CharacterPartsAreReadHighestFirstAndPrintedLowestFirst) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench bench(image);
  FakeHost nes;
  NesReader reader{nes, kVerifyNone, 2};
  NesSetupPorts();  // as the analysis before left them
  bench.Trace().Clear();
  NesCharacterChecksums(reader);
  uint32_t sum[8] = {};
  for (uint32_t a = 0; a < 0x2000; ++a) sum[a / 0x400] += image.chr[a];
  EXPECT_EQ(nes.Pane(IDC_NES_STATUS),
            Format("\r\n\r\nCharacter Checksum is:\r\n%06X %06X %06X %06X\r\n%06X %06X %06X %06X "
                   "(8x1kb)\r\n",
                   sum[0], sum[1], sum[2], sum[3], sum[4], sum[5], sum[6], sum[7]));
  constexpr size_t kPart = 0x400 * 2 + 4;
  auto t = AfterPresence(bench.Trace().Accesses(), 1 + 8 * kPart);
  EXPECT_EQ(t[0], W(0x306, 0xFE));
  EXPECT_EQ(t[1], W(0x301, 0x1C));
  EXPECT_EQ(t[1 + kPart], W(0x301, 0x18));
}

TEST(NesChecksums, AnEmptySlotSumsNothing) {
  testing::BenchFixture bench("nes:none");
  FakeHost nes;
  NesReader reader{nes, kVerifyNone, 2};
  EXPECT_FALSE(NesProgramChecksums(reader));
  EXPECT_FALSE(NesCharacterChecksums(reader));
  EXPECT_EQ(nes.Pane(IDC_NES_STATUS), NoCartridgeLine("NES") + NoCartridgeLine("NES"));
  FakeHost adv;
  SetAdvanced(adv, true, "0010", "00", " 4");
  EXPECT_EQ(NesAdvancedRead(adv, NesAdvancedBegin(adv)), -1);
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS), NoCartridgeLine("NES"));
  EXPECT_EQ(adv.Pane(IDC_ADV_VALUE), "00");  // left as typed
}

const std::vector<sim::BusAccess> kSetupOnce = {W(0x307, 0x07), W(0x307, 0x93), W(0x303, 0x89),
                                                W(0x301, 0x20), W(0x300, 0x00), W(0x306, 0xEF),
                                                W(0x307, 0x92), W(0x307, 0x07), W(0x306, 0xFF)};
const std::vector<sim::BusAccess> kSetupTwice = [] {
  std::vector<sim::BusAccess> twice = kSetupOnce;
  twice.insert(twice.end(), kSetupOnce.begin(), kSetupOnce.end());
  return twice;
}();

TEST(NesAdvanced, ProgramWriteDrivesTheMapper) {
  sim::NesImage image = sim::MakeNesDemo(7, 128, 0);
  NesBench bench(image);
  FakeHost adv;
  SetAdvanced(adv, true, "8002", "02");
  NesAdvancedRequest r = NesAdvancedBegin(adv);
  NesAdvancedWrite(adv, r);
  auto t = bench.Trace().Accesses();
  EXPECT_EQ(std::vector<sim::BusAccess>(t.begin(), t.begin() + 18), kSetupTwice);
  EXPECT_EQ(testing::ProgramWrites(t), (std::vector<BusWrite>{{0x8002, 0x02}}));
  EXPECT_EQ(t.size(), 18 + 13u);
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS), "\r\nWrite To PRG Memory: 02h --> (8002)");
  // The next read sees bank 2.
  SetAdvanced(adv, true, "0010", "00");
  EXPECT_EQ(NesAdvancedRead(adv, NesAdvancedBegin(adv)), image.prg[2 * 0x8000 + 0x10]);
}

TEST(NesAdvanced, ProgramWriteBelowTheRomKeepsTheSelectHigh) {
  // MMC5's character mode and page registers at 0x5101 and 0x5127.
  sim::NesImage image = sim::MakeNesDemo(5, 128, 64);
  NesBench bench(image);
  FakeHost adv;
  SetAdvanced(adv, true, "5101", "00");
  NesAdvancedWrite(adv, NesAdvancedBegin(adv));
  SetAdvanced(adv, true, "5127", "03");
  NesAdvancedWrite(adv, NesAdvancedBegin(adv));
  auto t = bench.Trace().Accesses();
  EXPECT_EQ(testing::LowWrites(t), (std::vector<BusWrite>{{0x5101, 0x00}, {0x5127, 0x03}}));
  EXPECT_TRUE(testing::ProgramWrites(t).empty());
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS), "\r\nWrite To PRG Memory: 00h --> (5101)\r\nWrite To PRG Memory: 03h --> (5127)");
  SetAdvanced(adv, false, "0010", "00");
  EXPECT_EQ(NesAdvancedRead(adv, NesAdvancedBegin(adv)), image.chr[3 * 0x2000 + 0x10]);
}

TEST(NesAdvanced, CharacterWrite) {
  NesBench bench(sim::MakeNesDemo(0, 16, 0));
  FakeHost adv;
  SetAdvanced(adv, false, "0123", "A5");
  NesAdvancedWrite(adv, NesAdvancedBegin(adv));
  EXPECT_EQ(testing::CharacterWrites(bench.Trace().Accesses()), (std::vector<BusWrite>{{0x0123, 0xA5}}));
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS), "\r\nWrite To CHR Memory: A5h --> (0123)");
  EXPECT_EQ(bench.Extension().Chr()[0x123], 0xA5);
}

TEST(NesAdvanced, CharacterReadIsOneRegisterReadWhateverTheVerifyLevel) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench bench(image);
  FakeHost adv;
  SetAdvanced(adv, false, "1FFF", "00");
  int value = NesAdvancedRead(adv, NesAdvancedBegin(adv));
  EXPECT_EQ(value, image.chr[0x1FFF]);
  const std::vector<sim::BusAccess> t = bench.Trace().Accesses();
  ASSERT_GT(t.size(), kSetupTwice.size());
  EXPECT_EQ(std::vector<sim::BusAccess>(t.begin(), t.begin() + std::ptrdiff_t(kSetupTwice.size())), kSetupTwice);
  const std::vector<sim::BusAccess> rest(t.begin() + std::ptrdiff_t(kSetupTwice.size()), t.end());
  // The presence check's last address left 0xFF in the low half.
  EXPECT_EQ(AfterPresence(rest, 3),
            (std::vector<sim::BusAccess>{W(0x306, 0xFE), W(0x301, 0x1F), R(0x305, image.chr[0x1FFF])}));
  EXPECT_EQ(adv.Pane(IDC_ADV_VALUE), Format("%02X", value));
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS), Format("\r\nRead From CHR Memory: (1FFF) --> %02Xh ", value));
}

TEST(NesAdvanced, FieldsScanAtMostTheirDigits) {
  EXPECT_EQ(NesScanHex("0012", 4), 0x12u);
  EXPECT_EQ(NesScanHex("12345", 4), 0x1234u);
  EXPECT_EQ(NesScanHex("fFa", 2), 0xFFu);
  EXPECT_EQ(NesScanHex("g1", 4), 0u);
  EXPECT_EQ(NesScanHex("", 2), 0u);
  FakeHost adv;
  SetAdvanced(adv, true, "ABCDE", "123", "32");
  NesBench bench;
  NesAdvancedRequest r = NesAdvancedBegin(adv);
  EXPECT_EQ(r.address, 0xABCDu);
  EXPECT_EQ(r.value, 0x12u);
  EXPECT_EQ(r.length, 32);
  EXPECT_EQ(r.memory, NesMemory::Program);
}

class NesBankSave : public ::testing::Test {
 protected:

  // Runs the bank save as the advanced dialog does; true when it finished.
  bool Save(NesBench& bench, const char* name, int verify = kVerifyNone) {
    (void)bench;
    adv.SetText(IDC_ADV_FILENAME, name);
    NesAdvancedRequest r = NesAdvancedBegin(adv);
    OperationHarness harness(adv, BankSaveFamily(IDC_NES_STATUS));
    NesReader reader{nes, verify, 2};
    bool ok =
        harness.Run(kNesBankSaving, [&](JobContext& ctx) { return NesBankSaveOperation(ctx, reader, r); });
    fileOpen = harness.File().IsOpen();
    return ok;
  }

  testing::WorkingTempDir dir;
  FakeHost adv, nes;
  bool fileOpen = false;
};

TEST_F(NesBankSave, FourKilobytesOfCharacterMemory) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench bench(image);
  bench.Untraced();
  SetAdvanced(adv, false, "0000", "00", " 4");
  ASSERT_TRUE(Save(bench, "Chr0"));
  EXPECT_EQ(adv.Pane(IDC_ADV_FILENAME), "chr0.bnk");
  std::vector<uint8_t> file = testing::ReadFileBytes("chr0.bnk");
  EXPECT_TRUE(file == std::vector<uint8_t>(image.chr.begin(), image.chr.begin() + 4096));
  uint32_t sum = 0;
  for (uint8_t b : file) sum += b;
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS), Format("\r\n-------- Saving started at 12:00:00 --------\r\n\r\n"
                                             "Saving 4kb of CHR memory to \"chr0.bnk\" .%s (%04X)\r\n"
                                             "%s"
                                             "\r\n-------- Saving finished at 12:00:00 --------\r\n",
                                             std::string(16, '.').c_str(), sum,
                                             testing::WrittenLine("chr0.bnk").c_str()));
  EXPECT_FALSE(fileOpen);
}

// An empty slot would give 32 kB of the pull-ups: nothing answers, nothing is saved.
TEST_F(NesBankSave, AnEmptySlotSavesNothing) {
  testing::BenchFixture empty("nes:none");
  SetAdvanced(adv, true, "0000", "00", "32");
  adv.SetText(IDC_ADV_FILENAME, "ones.bnk");
  NesAdvancedRequest r = NesAdvancedBegin(adv);
  OperationHarness harness(adv, BankSaveFamily(IDC_NES_STATUS));
  NesReader reader{nes, kVerifyNone, 2};
  EXPECT_FALSE(
      harness.Run(kNesBankSaving, [&](JobContext& ctx) { return NesBankSaveOperation(ctx, reader, r); }));
  EXPECT_FALSE(std::filesystem::exists("ones.bnk"));
  EXPECT_NE(adv.Pane(IDC_NES_STATUS).find("No cartridge answers on the NES extension"), std::string::npos);
  EXPECT_EQ(adv.Pane(IDC_NES_STATUS).find("Saving 32kb"), std::string::npos);
}

TEST_F(NesBankSave, AByteThatNeverSettlesEndsTheSave) {
  NesBench bench(std::make_shared<Unsteady>());
  SetAdvanced(adv, true, "0000", "00", " 4");
  EXPECT_FALSE(Save(bench, "u.bnk", kVerifyTwice));
  // The first byte's reads never agree: its report goes to the NES dialog, and the
  // bank save ends with its own line instead of a "finished" one.
  EXPECT_EQ(nes.Events(), (std::vector<std::string>{"finished 1 2"}));
  EXPECT_EQ(nes.Pane(IDC_NES_STATUS), "\r\n\r\nError reading address 0x000000\r\n");
  const std::string status = adv.Pane(IDC_NES_STATUS);
  EXPECT_NE(status.find("The bank save stopped: a byte never read the same.\r\n"), std::string::npos);
  EXPECT_NE(status.find("Saving terminated"), std::string::npos);
  EXPECT_EQ(status.find("Saving finished"), std::string::npos);
  EXPECT_TRUE(testing::ReadFileBytes("u.bnk").empty());
}

TEST_F(NesBankSave, UnwritableAndFullFiles) {
  NesBench bench;
  bench.Untraced();
  SetAdvanced(adv, true, "0000", "00", "16");
  EXPECT_FALSE(Save(bench, "no/such/Dir/x"));
  ASSERT_EQ(adv.Boxes().size(), 1u);
  EXPECT_EQ(adv.Boxes()[0].text,
            "\"no/such/Dir/x.bnk\" could not be created: No such file or directory.\n\nPlease correct the "
            "problem and try again.");
  EXPECT_NE(adv.Pane(IDC_NES_STATUS).find("\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"),
            std::string::npos);
  testing::FullDisk full;
  adv = FakeHost();
  SetAdvanced(adv, true, "0000", "00", "16");
  EXPECT_FALSE(Save(bench, "full.bnk"));
  ASSERT_EQ(adv.Boxes().size(), 1u);
  EXPECT_EQ(adv.Boxes()[0].text,
            "\"full.bnk\" could not be written: File too large.\n\nPlease correct the problem and try again.");
  EXPECT_FALSE(fileOpen);
  // A window that fits in the stream's buffer fails only when it is flushed at the end.
  adv = FakeHost();
  SetAdvanced(adv, true, "0000", "00", " 4");
  EXPECT_FALSE(Save(bench, "full.bnk"));
  EXPECT_EQ(adv.Boxes().size(), 1u);
}

TEST_F(NesBankSave, StopLeavesAClosedPartialFile) {
  NesBench bench(sim::MakeNesDemo(0, 32, 8));
  bench.Untraced();
  SetAdvanced(adv, true, "0000", "00", "32");
  adv.SetText(IDC_ADV_FILENAME, "part.bnk");
  const std::vector<uint8_t> old(10, 0x42);
  ASSERT_TRUE(testing::WriteFileBytes("part.bnk", old));
  NesAdvancedRequest r = NesAdvancedBegin(adv);
  OperationHarness harness(adv, BankSaveFamily(IDC_NES_STATUS));
  NesReader reader{nes, kVerifyNone, 2};
  int dots = 0;
  adv.onAppend = [&](int, std::string_view text) {
    if (text == "." && ++dots == 40) harness.PressStop(kNesBankSaving);
  };
  ASSERT_TRUE(
      harness.Press(kNesBankSaving, [&](JobContext& ctx) { return NesBankSaveOperation(ctx, reader, r); }));
  harness.WaitForEnd();
  EXPECT_FALSE(harness.File().IsOpen());
  EXPECT_EQ(testing::ReadFileBytes("part.bnk"), old);
  EXPECT_EQ(testing::ReadFileBytes("part.bnk.partial").size(), 39u * 256);
  std::string status = adv.Pane(IDC_NES_STATUS);
  const std::string tail =
      "....\r\nWhat was read so far is kept in \"part.bnk.partial\".\r\n"
      "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n";
  EXPECT_EQ(status.substr(status.size() - tail.size()), tail);
}

}  // namespace
}  // namespace ostrel
