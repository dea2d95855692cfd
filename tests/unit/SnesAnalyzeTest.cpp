#include <gtest/gtest.h>

#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "text/TimeText.h"
#include "sim/SnesRomImage.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;
using testing::SnesBench;

constexpr int kStats = IDC_SNES_STATISTICS;

// Every probe of a board that mirrors the whole bus onto one bank (or of an empty
// slot): all blocks equal.
const std::string kAllEqual =
    "$00:7FC0 equals $00:FFC0, $00:0000 equals $00:8000, $80:FFC0 equals $00:FFC0, $40:FFC0 equals $00:FFC0, "
    "$C0:FFC0 equals $00:FFC0, $40:0000 equals $C0:0000";

TEST(SnesAnalyzeTest, AllZeroHeaderIsHeldLikeAnyOther) {
  SnesBench bench(sim::MakeSnesCartridge(false, std::vector<uint8_t>(0x10000, 0), 0));
  FakeHost host;
  SnesAnalyze(host);
  EXPECT_EQ(host.Pane(kStats),
            "Cartridge name:\r\n\r\n\r\n"
            "Bank size: LoROM (32 kB banks)\r\n"
            "ROM speed: SlowROM\r\n"
            "ROM type: 0 (ROM only)\r\n"
            "ROM size: 0 (1 kB)\r\n"
            "SRAM size: 0 (0 kB)\r\n"
            "Checksum: 00\r\n"
            "Map: LoROM, by score (LoROM 20, HiROM 6, ExHiROM -12)\r\n"
            "Map evidence: " +
                kAllEqual +
                "; map-mode byte 00; header: checksum pair wrong, reset vector 0000, title not printable\r\n"
                "Chipset: 00 (ROM only)\r\n");
  EXPECT_EQ(testing::ReadsIn(bench.Trace()), kSnesHeaderReads);  // read twice
  // Held by its read, not by what its first byte holds: no second read until the
  // cartridge is forgotten.
  bench.Trace().Clear();
  SnesAnalyze(host);
  EXPECT_EQ(testing::ReadsIn(bench.Trace()), 0u);
  SnesForgetCartridge();
  SnesAnalyze(host);
  EXPECT_EQ(testing::ReadsIn(bench.Trace()), kSnesHeaderReads);
}

TEST(SnesAnalyzeTest, DemoCartridgeAndTheHeldCopy) {
  SnesBench bench(false, 512, 8);
  const auto& rom = bench.Cartridge().Rom();
  const unsigned checksum = rom[0x7FDE] | (rom[0x7FDF] << 8);
  FakeHost host;
  SnesAnalyze(host);
  char sum[8];
  std::snprintf(sum, sizeof sum, "%02X", checksum);
  const std::string tail = std::string("Checksum: ") + sum + "\r\n";
  EXPECT_EQ(host.Pane(kStats),
            "Cartridge name:\r\nOSTREL DEMO LOROM    \r\n\r\n"
            "Bank size: LoROM (32 kB banks)\r\n"
            "ROM speed: SlowROM\r\n"
            "ROM type: 2 (ROM and Save RAM)\r\n"
            "ROM size: 9 (512 kB)\r\n"
            "SRAM size: 3 (8 kB)\r\n"
            "SRAM addr: 700000\r\n" +
                tail +
                "Map: LoROM, by score (LoROM 23, HiROM 10, ExHiROM -9)\r\n"
                "Map evidence: " +
                kAllEqual +
                "; map-mode byte 20; header: checksum pair OK, reset vector 8000, title printable\r\n"
                "Chipset: 02 (ROM, RAM and battery)\r\n");
  // Port set-up, read command, then the 64 header bytes in order.
  const auto trace = bench.Trace().Accesses();
  ASSERT_GE(trace.size(), 5u + 64 * 4);
  EXPECT_EQ(trace[0], sim::W(0x302, 0xFF));  // lines released before the mode words
  EXPECT_EQ(trace[1], sim::W(0x307, 0x90));
  EXPECT_EQ(trace[2], sim::W(0x303, 0x8A));
  EXPECT_EQ(trace[3], sim::W(0x302, 0xFF));
  EXPECT_EQ(trace[4], sim::W(0x302, 0xF6));
  EXPECT_EQ(SramBase, 0x700000u);

  // The held copy is described without touching the card.
  bench.Trace().Clear();
  FakeHost second;
  SnesAnalyze(second);
  EXPECT_TRUE(bench.Trace().Accesses().empty());
  EXPECT_EQ(second.Pane(kStats).find("SRAM addr"), std::string::npos);
  EXPECT_NE(second.Pane(kStats).find(tail), std::string::npos);
}

TEST(SnesAnalyzeTest, OpeningTheDialogForgetsBaseAndHeader) {
  {
    SnesBench hi(true, 64, 8);
    FakeHost host;
    SnesAnalyze(host);
    EXPECT_NE(host.Pane(kStats).find("SRAM addr: 206000\r\n"), std::string::npos);
    EXPECT_EQ(SramBase, 0x206000u);
  }
  SnesBench lo(false, 64, 8);  // forgets, as the dialog does when it opens
  FakeHost host;
  SnesAnalyze(host);
  EXPECT_NE(host.Pane(kStats).find("SRAM addr: 700000\r\n"), std::string::npos);
  EXPECT_NE(host.Pane(kStats).find("Bank size: LoROM"), std::string::npos);
}

struct LineCase {
  int offset;
  std::vector<uint8_t> bytes;
  std::string line;
};
// Readable test names (the default prints the raw bytes, padding included).
void PrintTo(const LineCase& c, std::ostream* os) {
  std::string name;
  for (char ch : c.line) {
    if (ch == '\r') continue;
    name += ch == '\n' ? ' ' : (ch >= 0x20 && ch < 0x7F ? ch : '?');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  *os << name;
}

class SnesStatisticsLineTest : public ::testing::TestWithParam<LineCase> {};

// Held headers set by hand: the analysis then describes them without a read.
TEST_P(SnesStatisticsLineTest, DescribesTheField) {
  BenchFixture bench("none");
  SnesForgetCartridge();
  SnesHeader.fill(0);
  SnesHeader[0] = 'A';
  for (size_t i = 0; i < GetParam().bytes.size(); ++i)
    SnesHeader[GetParam().offset + i] = GetParam().bytes[i];
  SnesHoldHeader();
  FakeHost host;
  SnesAnalyze(host);
  EXPECT_NE(host.Pane(kStats).find(GetParam().line), std::string::npos) << host.Pane(kStats);
  SnesForgetCartridge();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SnesStatisticsLineTest,
    ::testing::Values(
        LineCase{21, {0x31}, "Bank size: HiROM (64 kB banks)\r\nROM speed: FastROM\r\n"},
        LineCase{21, {0x20}, "Bank size: LoROM (32 kB banks)\r\nROM speed: SlowROM\r\n"},
        LineCase{21, {0x30}, "Bank size: LoROM (32 kB banks)\r\nROM speed: FastROM\r\n"},
        LineCase{21, {0x23}, "Bank size: Unknown\r\n"},
        LineCase{21, {0x23, 0, 0, 3}, "SRAM addr: 700000\r\n"},  // handled as LoROM
        LineCase{21, {0x31, 0, 0, 3}, "SRAM size: 3 (8 kB)\r\nSRAM addr: 206000\r\n"},
        LineCase{23, {10}, "ROM size: 10 (1024 kB)\r\n"}, LineCase{23, {12}, "ROM size: 12 (4096 kB)\r\n"},
        LineCase{24, {3}, "SRAM size: 3 (8 kB)\r\n"}, LineCase{24, {8}, "SRAM size: 8 (256 kB)\r\n"},
        // the largest size a 32-bit number holds, then codes no shift describes
        LineCase{23, {30}, "ROM size: 30 (1073741824 kB)\r\n"},
        LineCase{23, {31}, "ROM size: 31 (Unknown)\r\n"}, LineCase{23, {32}, "ROM size: 32 (Unknown)\r\n"},
        LineCase{23, {255, 255}, "ROM size: 255 (Unknown)\r\nSRAM size: 255 (Unknown)\r\n"},
        LineCase{30, {0x34, 0x12}, "Checksum: 1234\r\n"}, LineCase{30, {0x05, 0x00}, "Checksum: 05\r\n"},
        LineCase{30, {0xCD, 0x0A}, "Checksum: ACD\r\n"},
        LineCase{22, {0x13}, "ROM type: 19 (ROM and Super FX chip)\r\n"},
        LineCase{22, {0xE3}, "ROM type: 227 (ROM, RAM and GameBoy data)\r\n"},
        LineCase{22, {0xF6}, "ROM type: 246 (ROM and DSP2 chip)\r\n"},
        LineCase{22, {5}, "ROM type: 5 (ROM, Save RAM and DSP1 chip)\r\n"},
        LineCase{22, {6}, "ROM type: 6 (Unknown)\r\n"},
        LineCase{0,
                 {'S', 'U', 'P', 'E', 'R', ' ', 'M', 'E', 'T', 'R', 'O',
                  'I', 'D', ' ', 'D', 'E', 'M', 'O', ' ', 'X', 'Y', 0x20},
                 "Cartridge name:\r\nSUPER METROID DEMO XY\r\n\r\n"},
        LineCase{0, {'Z', 'E', 0, 'L'}, "Cartridge name:\r\nZE\r\n\r\n"},
        // half-width katakana of a Japanese title
        LineCase{0, {0xB6, 0xB0, 0, 0}, "Cartridge name:\r\n\xEF\xBD\xB6\xEF\xBD\xB0\r\n\r\n"}));

// The expansion header's RAM size is a Statistics line only where the licensee byte
// (0x00FFDA) says an expansion header is there (0x33); elsewhere 0x00FFB0-0x00FFBF
// are the ROM's own bytes. The demo cartridges have one without expansion RAM.
TEST(SnesAnalyzeTest, TheExpansionRamLineOnlyWithAnExpansionHeader) {
  const sim::SnesDemoOptions demos[] = {{false, 512, 8}, {true, 1024, 8}, {false, 6144, 8, true}};
  for (const sim::SnesDemoOptions& d : demos) {
    SnesBench bench(sim::MakeSnesDemoCartridge(d));
    SnesForgetCartridge();
    FakeHost host;
    SnesAnalyze(host);
    EXPECT_NE(host.Pane(kStats).find("Chipset: 02 (ROM, RAM and battery)\r\n"), std::string::npos);
    EXPECT_EQ(host.Pane(kStats).find("Expansion RAM"), std::string::npos) << host.Pane(kStats);
  }
  struct Case {
    uint8_t licensee, ramCode;
    const char* line;  // nullptr: none
  } cases[] = {{0x01, 162, nullptr},
               {0x01, 5, nullptr},
               {0x33, 0, nullptr},
               {0x33, 5, "Expansion RAM: 5 (32 kB)\r\n"},
               {0x33, 162, "Expansion RAM: 162 (Unknown)\r\n"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> rom = sim::MakeSnesDemoRom({false, 512, 8});
    rom[0x7FC0 + kSnesLicenseeOffset] = c.licensee;
    rom[0x7FBD] = c.ramCode;
    sim::SnesFixChecksum(rom, 0x7FC0);
    SnesBench bench(sim::MakeSnesCartridge(false, rom, 8192));
    SnesForgetCartridge();
    FakeHost host;
    SnesAnalyze(host);
    const size_t at = host.Pane(kStats).find("Expansion RAM");
    if (c.line) {
      EXPECT_NE(host.Pane(kStats).find(c.line), std::string::npos) << host.Pane(kStats);
    } else {
      EXPECT_EQ(at, std::string::npos) << int(c.licensee) << " " << int(c.ramCode) << host.Pane(kStats);
    }
  }
  SnesForgetCartridge();
}

// No cartridge: the data lines float high and every byte reads 0xFF.
TEST(SnesAnalyzeTest, EmptySlotIsDescribedAsItReads) {
  BenchFixture bench("snes:empty");
  SnesForgetCartridge();
  FakeHost host;
  SnesAnalyze(host);
  EXPECT_EQ(host.Pane(kStats), "Cartridge name:\r\n" + std::string(21, '?') +
                                   "\r\n\r\n"
                                   "Bank size: Unknown\r\n"
                                   "ROM speed: FastROM\r\n"
                                   "ROM type: 255 (Unknown)\r\n"
                                   "ROM size: 255 (Unknown)\r\n"
                                   "SRAM size: 255 (Unknown)\r\n"
                                   "SRAM addr: 700000\r\n"
                                   "Checksum: FFFF\r\n"
                                   "Map: LoROM, by score (LoROM 13, HiROM 7, ExHiROM -11)\r\n"
                                   "Map evidence: " +
                                   kAllEqual +
                                   "; map-mode byte FF; header: checksum pair wrong, reset vector FFFF, title not "
                                   "printable\r\n"
                                   "Map-mode byte FF disagrees with the bus, which shows LoROM: the static RAM is "
                                   "not written while they disagree\r\n"
                                   "Chipset: FF (Unknown)\r\n");
  SnesForgetCartridge();
}

TEST(SnesAnalyzeTest, AnalyzeRunsAsOperationOne) {
  testing::PinTime();
  SnesBench bench(true, 64, 0);
  FakeHost host;
  testing::OperationHarness run(host, SnesFamily());
  EXPECT_TRUE(run.Run(kSnesAnalyze, SnesAnalyzeJob));
  EXPECT_EQ(host.Pane(IDC_SNES_STATUS),
            "-------- Analyzing started at 12:00:00 --------\r\n\r\n"
            "\r\n-------- Analyzing finished at 12:00:00 --------\r\n");
  EXPECT_NE(host.Pane(kStats).find("OSTREL DEMO HIROM"), std::string::npos);
  SetTimeTextSourceForTesting({});
}

}  // namespace
}  // namespace ostrel
