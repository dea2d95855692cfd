// The Game Boy header analysis: the held header, the statistics lines and the
// global checksum verdict.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FakeHost.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;

class GbAnalysisTest : public ::testing::Test {
 protected:
  GbAnalysisTest() { GbHeader.fill(0); }

  // A cartridge whose header says whatever the test wants; the chip is an MBC1 so
  // that any type code can be plugged in.
  void Plug(const std::vector<uint8_t>& rom) {
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbMbc1>(rom, 0, false)));
    bench.trace.Clear();
  }
  std::vector<uint8_t> Rom(uint8_t type, uint8_t romCode, uint8_t ramCode) {
    std::vector<uint8_t> rom = sim::GbDemoRom({0x03, 0x00, 0x00});
    rom[0x147] = type;
    rom[0x148] = romCode;
    rom[0x149] = ramCode;
    return rom;
  }
  size_t Reads() const {
    size_t n = 0;
    for (const auto& a : bench.trace.Accesses()) n += a.write ? 0 : 1;
    return n;
  }

  BenchFixture bench{"gb:empty"};
  FakeHost host;
};

struct LinesCase {
  uint8_t type, romCode, ramCode;
  const char* lines;  // after the game name
};

TEST_F(GbAnalysisTest, StatisticsLinesByCatalogue) {
  const LinesCase cases[] = {
      {0, 0, 0, "Cartridge type: 0\r\n(ROM ONLY)\r\n\r\nROM size: 0 (32 kB)\r\nRAM size: 0 (0 kB)\r\n"},
      {3, 4, 3,
       "Cartridge type: 3\r\n(ROM+MBC1+RAM+BATTERY)\r\n\r\nROM size: 4 (512 kB)\r\n"
       "RAM size: 3 (32 kB)\r\n"},
      {2, 1, 1, "Cartridge type: 2\r\n(ROM+MBC1+RAM)\r\n\r\nROM size: 1 (64 kB)\r\nRAM size: 1 (2 kB)\r\n"},
      {5, 2, 0, "Cartridge type: 5\r\n(ROM+MBC2)\r\n\r\nROM size: 2 (128 kB)\r\nRAM size: 0 (0 kB)\r\n"},
      {6, 3, 2, "Cartridge type: 6\r\n(ROM+MBC2+BATTERY)\r\n\r\nROM size: 3 (256 kB)\r\nRAM size: 256 B\r\n"},
      {4, 0, 0, "Cartridge type: 4\r\n(UNKNOWN)\r\n\r\nROM size: 0 (32 kB)\r\nRAM size: 0 (0 kB)\r\n"},
      // Past the catalogues' ends.
      {0x13, 5, 4,
       "Cartridge type: 19\r\n(UNKNOWN)\r\n\r\nROM size: 5 (unknown)\r\nRAM size: 4 (unknown)\r\n"},
      {0xFF, 0xFF, 0xFF,
       "Cartridge type: 255\r\n(UNKNOWN)\r\n\r\nROM size: 255 (unknown)\r\nRAM size: 255 (unknown)\r\n"},
  };
  for (const LinesCase& c : cases) {
    GbHeader.fill(0);
    host.SetControlText(IDC_GB_STATISTICS, "");
    Plug(Rom(c.type, c.romCode, c.ramCode));
    GbAnalyze(host);
    EXPECT_EQ(host.Pane(IDC_GB_STATISTICS), std::string("Game name:\r\nOSTREL DEMO\r\n\r\n") + c.lines)
        << "type " << int(c.type);
  }
}

TEST_F(GbAnalysisTest, CataloguesAndSaveRamKinds) {
  EXPECT_EQ(GbSaveRamKindOf(2), GbSaveRamKind::NoSaveRam);  // RAM, but no battery
  EXPECT_EQ(GbSaveRamKindOf(3), GbSaveRamKind::Mbc1Ram);
  EXPECT_EQ(GbSaveRamKindOf(6), GbSaveRamKind::Mbc2Ram);
  EXPECT_EQ(GbSaveRamKindOf(7), GbSaveRamKind::NoSaveRam);
  EXPECT_EQ(GbSaveRamKindOf(-1), GbSaveRamKind::NoSaveRam);
  EXPECT_FALSE(GbRomSizeKb(5));
  EXPECT_FALSE(GbRamSizeKb(4));
  EXPECT_EQ(GbRomSizeKb(4), 512);
}

TEST_F(GbAnalysisTest, AllZeroHeaderIsA32kRomOnlyCartridgeAndIsReadAgain) {
  Plug(std::vector<uint8_t>(0x8000, 0));
  GbAnalyze(host);
  EXPECT_EQ(host.Pane(IDC_GB_STATISTICS),
            "Game name:\r\n\r\n\r\nCartridge type: 0\r\n(ROM ONLY)\r\n\r\nROM size: 0 (32 kB)\r\n"
            "RAM size: 0 (0 kB)\r\n");
  EXPECT_EQ(Reads(), 160u);  // the header, read twice
  bench.trace.Clear();
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 160u);  // byte 0 is still 0: not held
}

TEST_F(GbAnalysisTest, ANonZeroFirstByteKeepsTheHeldCopy) {
  std::vector<uint8_t> rom = Rom(3, 1, 2);
  rom[0x100] = 0xC3;
  Plug(rom);
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 160u);  // the header, read twice
  EXPECT_EQ(bench.trace.Accesses().front(), sim::W(0x301, 0x80));  // set-up first: address parked
  // Another cartridge in the slot is not seen until the dialog opens again.
  Plug(Rom(6, 0, 0));
  host.SetControlText(IDC_GB_STATISTICS, "");
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 0u);
  EXPECT_EQ(bench.trace.Writes().size(), 6u);  // set-up and reading state only
  EXPECT_NE(host.Pane(IDC_GB_STATISTICS).find("(ROM+MBC1+RAM+BATTERY)"), std::string::npos);
  GbHeader[0] = 0;  // what opening the dialog does
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 160u);  // the header, read twice
  EXPECT_EQ(GbCartridgeTypeCode(), 6);
}

TEST_F(GbAnalysisTest, TheGameNameEndsAtItsZeroOrAtTheEndOfTheHeader) {
  std::vector<uint8_t> rom = Rom(0, 0, 0);
  std::memcpy(&rom[0x134], "ABCDEFGHIJKLMNOP", 16);
  rom[0x144] = 0;
  Plug(rom);
  GbAnalyze(host);
  EXPECT_EQ(GbGameName(), "ABCDEFGHIJKLMNOP");

  for (int i = 0x134; i <= 0x14F; ++i) rom[i] = static_cast<uint8_t>('a' + (i - 0x134) % 26);
  GbHeader.fill(0);
  Plug(rom);
  GbAnalyze(host);
  EXPECT_EQ(GbGameName().size(), 28u);
  EXPECT_EQ(GbGameName(), "abcdefghijklmnopqrstuvwxyzab");
  EXPECT_EQ(GbHeader[80], 0);
}

TEST_F(GbAnalysisTest, ChecksumVerdictUsesTheHeldHeaderBytes) {
  GbHeader[0x4E] = 0x0A;
  GbHeader[0x4F] = 0xBC;
  GbVerifyChecksum(0x0B82, host);
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "Checksum OK!\r\n");
  host.SetControlText(IDC_GB_STATUS, "");
  GbVerifyChecksum(0x70B82, host);  // reduced modulo 65536
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "Checksum OK!\r\n");
  host.SetControlText(IDC_GB_STATUS, "");
  GbVerifyChecksum(0x0B83, host);
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "\r\nWarning: checksum is wrong (waiting for ABC, got ABD)\r\n");
  host.SetControlText(IDC_GB_STATUS, "");
  GbHeader[0x4E] = 0;
  GbHeader[0x4F] = 0;
  GbVerifyChecksum(0, host);
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "Checksum OK!\r\n");
}

}  // namespace
}  // namespace ostrel
