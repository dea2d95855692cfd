// The Game Boy header analysis: the held header, the statistics lines and the
// global checksum verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "FakeHost.h"
#include "gb/GbAnalysis.h"
#include "gb/GbContacts.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "text/Format.h"
#include "checks/Verdict.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;

class GbAnalysisTest : public ::testing::Test {
 protected:
  GbAnalysisTest() {
    GbHeader.fill(0);
    GbForgetHeader();
  }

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
    sim::GbFinishHeader(rom);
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

// The lines after the RAM size for a demo header: no Color or Super Game Boy flag,
// old licensee 0, a right header checksum.
constexpr const char* kDemoTail =
    "Color: no\r\nSuper Game Boy: no\r\nLicensee: none (old code 0x00)\r\nHeader checksum: OK\r\n";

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
      {0x13, 5, 4,
       "Cartridge type: 19\r\n(ROM+MBC3+RAM+BATTERY)\r\n\r\nROM size: 5 (1024 kB)\r\nRAM size: 4 (128 "
       "kB)\r\n"},
      {0x1E, 8, 5,
       "Cartridge type: 30\r\n(ROM+MBC5+RUMBLE+RAM+BATTERY)\r\n\r\nROM size: 8 (8192 kB)\r\n"
       "RAM size: 5 (64 kB)\r\n"},
      {0x10, 0x54, 3,
       "Cartridge type: 16\r\n(ROM+MBC3+TIMER+RAM+BATTERY)\r\n\r\nROM size: 84 (1536 kB)\r\n"
       "RAM size: 3 (32 kB)\r\n"},
      // Past the catalogues.
      {0x07, 0x09, 0x06,
       "Cartridge type: 7\r\n(UNKNOWN)\r\n\r\nROM size: 9 (unknown)\r\nRAM size: 6 (unknown)\r\n"},
      {0x21, 0x55, 0xFF,
       "Cartridge type: 33\r\n(UNKNOWN)\r\n\r\nROM size: 85 (unknown)\r\nRAM size: 255 (unknown)\r\n"},
  };
  for (const LinesCase& c : cases) {
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetControlText(IDC_GB_STATISTICS, "");
    Plug(Rom(c.type, c.romCode, c.ramCode));
    GbAnalyze(host);
    EXPECT_EQ(host.Pane(IDC_GB_STATISTICS),
              std::string("Game name:\r\nOSTREL DEMO\r\n\r\n") + c.lines + kDemoTail)
        << "type " << int(c.type);
  }
}

// Every code of the public tables, with its name, save kind and board; every code
// outside them "UNKNOWN" without a save and without a size.
TEST_F(GbAnalysisTest, EveryCatalogueEntry) {
  struct TypeCase {
    int code;
    const char* name;
    GbSaveRamKind kind;
    const char* board;
    bool clock;
  };
  using K = GbSaveRamKind;
  const TypeCase types[] = {
      {0x00, "ROM ONLY", K::NoSaveRam, "ROM only", false},
      {0x01, "ROM+MBC1", K::NoSaveRam, "MBC1", false},
      {0x02, "ROM+MBC1+RAM", K::NoSaveRam, "MBC1", false},
      {0x03, "ROM+MBC1+RAM+BATTERY", K::Mbc1Ram, "MBC1", false},
      {0x05, "ROM+MBC2", K::NoSaveRam, "MBC2", false},
      {0x06, "ROM+MBC2+BATTERY", K::Mbc2Ram, "MBC2", false},
      {0x08, "ROM+RAM", K::NoSaveRam, "ROM+RAM", false},
      {0x09, "ROM+RAM+BATTERY", K::BankedRam, "ROM+RAM", false},
      {0x0B, "ROM+MMM01", K::NoSaveRam, "MMM01", false},
      {0x0C, "ROM+MMM01+RAM", K::NoSaveRam, "MMM01", false},
      {0x0D, "ROM+MMM01+RAM+BATTERY", K::BankedRam, "MMM01", false},
      {0x0F, "ROM+MBC3+TIMER+BATTERY", K::BankedRam, "MBC3", true},
      {0x10, "ROM+MBC3+TIMER+RAM+BATTERY", K::BankedRam, "MBC3", true},
      {0x11, "ROM+MBC3", K::NoSaveRam, "MBC3", false},
      {0x12, "ROM+MBC3+RAM", K::NoSaveRam, "MBC3", false},
      {0x13, "ROM+MBC3+RAM+BATTERY", K::BankedRam, "MBC3", false},
      {0x19, "ROM+MBC5", K::NoSaveRam, "MBC5", false},
      {0x1A, "ROM+MBC5+RAM", K::NoSaveRam, "MBC5", false},
      {0x1B, "ROM+MBC5+RAM+BATTERY", K::BankedRam, "MBC5", false},
      {0x1C, "ROM+MBC5+RUMBLE", K::NoSaveRam, "MBC5", false},
      {0x1D, "ROM+MBC5+RUMBLE+RAM", K::NoSaveRam, "MBC5", false},
      {0x1E, "ROM+MBC5+RUMBLE+RAM+BATTERY", K::BankedRam, "MBC5", false},
      {0x20, "ROM+MBC6", K::BankedRam, "MBC6", false},
      {0x22, "ROM+MBC7+SENSOR+RUMBLE+RAM+BATTERY", K::BankedRam, "MBC7", false},
      {0xFC, "POCKET CAMERA", K::BankedRam, "Pocket Camera", false},
      {0xFD, "BANDAI TAMA5", K::BankedRam, "TAMA5", false},
      {0xFE, "HuC3", K::BankedRam, "HuC3", false},
      {0xFF, "HuC1+RAM+BATTERY", K::BankedRam, "HuC1", false},
  };
  // The boards the adapter cannot serve.
  const std::set<std::string> refused = {"MMM01", "MBC6", "MBC7", "TAMA5", "HuC3"};
  for (int code = -1; code <= 0x100; ++code) {
    const TypeCase* t = nullptr;
    for (const TypeCase& c : types) {
      if (c.code == code) t = &c;
    }
    if (!t) {
      EXPECT_STREQ(GbCartridgeTypeName(code), "UNKNOWN") << code;
      EXPECT_EQ(GbSaveRamKindOf(code), GbSaveRamKind::NoSaveRam) << code;
      EXPECT_EQ(GbFindBoard(code), nullptr) << code;
      EXPECT_FALSE(GbHasClock(code)) << code;
      continue;
    }
    EXPECT_STREQ(GbCartridgeTypeName(code), t->name) << code;
    EXPECT_EQ(GbSaveRamKindOf(code), t->kind) << code;
    ASSERT_NE(GbFindBoard(code), nullptr) << code;
    EXPECT_STREQ(GbFindBoard(code)->name, t->board) << code;
    EXPECT_EQ(GbHasClock(code), t->clock) << code;
    // Exactly the refused boards say why.
    EXPECT_EQ(GbRefusalOf(code) != nullptr, refused.count(t->board) > 0) << code;
  }
  // Every type a record lists is one of the table's, once (a larger chip lists its
  // smaller one's types again, and only those).
  std::set<int> seen;
  for (const GbBoardRecord& r : GbBoardRecords()) {
    if (r.largerOf) {
      const GbBoardRecord* smaller = GbFindBoard(r.types.front().code);
      ASSERT_NE(smaller, nullptr);
      EXPECT_STREQ(smaller->name, r.largerOf);
      ASSERT_EQ(r.types.size(), smaller->types.size()) << r.name;
      for (size_t i = 0; i < r.types.size(); ++i) EXPECT_EQ(r.types[i].code, smaller->types[i].code) << r.name;
      continue;
    }
    for (const GbCartridgeType& type : r.types) {
      EXPECT_TRUE(seen.insert(type.code).second) << type.code << " listed twice";
      EXPECT_TRUE(std::any_of(std::begin(types), std::end(types), [&](const TypeCase& c) { return c.code == type.code; }))
          << type.code << " (" << type.name << ") is no type of the public table";
    }
  }

  const std::pair<int, int> roms[] = {{0x00, 32},   {0x01, 64},   {0x02, 128},  {0x03, 256},
                                      {0x04, 512},  {0x05, 1024}, {0x06, 2048}, {0x07, 4096},
                                      {0x08, 8192}, {0x52, 1152}, {0x53, 1280}, {0x54, 1536}};
  const std::pair<int, int> rams[] = {{0, 0}, {1, 2}, {2, 8}, {3, 32}, {4, 128}, {5, 64}};
  for (int code = -1; code <= 0x100; ++code) {
    std::optional<int> rom, ram;
    for (const auto& [c, kb] : roms) {
      if (c == code) rom = kb;
    }
    for (const auto& [c, kb] : rams) {
      if (c == code) ram = kb;
    }
    EXPECT_EQ(GbRomSizeKb(code), rom) << code;
    EXPECT_EQ(GbRamSizeKb(code), ram) << code;
  }
  // Licensees: one old code, one new code, one of neither.
  EXPECT_STREQ(GbOldLicenseeName(0x01), "Nintendo");
  EXPECT_STREQ(GbNewLicenseeName('0', '8'), "Capcom");
  EXPECT_EQ(GbOldLicenseeName(0x33), nullptr);  // it points to the new code
  EXPECT_EQ(GbNewLicenseeName('Z', 'Z'), nullptr);
}

struct FlagCase {
  uint8_t cgb, sgb, oldLicensee;
  char newHigh, newLow;
  const char* lines;
};

TEST_F(GbAnalysisTest, ColorSuperGameBoyLicenseeAndHeaderChecksumLines) {
  const FlagCase cases[] = {
      {0x80, 0x03, 0x33, '0', '1',
       "Color: supported\r\nSuper Game Boy: supported\r\nLicensee: Nintendo R&D1 (new code \"01\")\r\n"},
      {0xC0, 0x00, 0x33, 'A', '4',
       "Color: only\r\nSuper Game Boy: no\r\nLicensee: Konami (Yu-Gi-Oh!) (new code \"A4\")\r\n"},
      // The flag without old licensee 0x33 leaves the Super Game Boy functions off.
      {0x00, 0x03, 0x01, 0, 0, "Color: no\r\nSuper Game Boy: no\r\nLicensee: Nintendo (old code 0x01)\r\n"},
      {0x00, 0x00, 0x5E, 0, 0, "Color: no\r\nSuper Game Boy: no\r\nLicensee: unknown (old code 0x5E)\r\n"},
      {0x00, 0x00, 0x33, 'Q', 'Q',
       "Color: no\r\nSuper Game Boy: no\r\nLicensee: unknown (new code \"QQ\")\r\n"},
  };
  for (const FlagCase& c : cases) {
    std::vector<uint8_t> rom = Rom(0x1B, 1, 2);
    std::memset(&rom[0x13F], 0, 5);  // an 11-letter title leaves room for the flag
    rom[0x143] = c.cgb;
    rom[0x144] = static_cast<uint8_t>(c.newHigh);
    rom[0x145] = static_cast<uint8_t>(c.newLow);
    rom[0x146] = c.sgb;
    rom[0x14B] = c.oldLicensee;
    sim::GbFinishHeader(rom);
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetControlText(IDC_GB_STATISTICS, "");
    Plug(rom);
    GbAnalyze(host);
    EXPECT_TRUE(host.Pane(IDC_GB_STATISTICS).ends_with(std::string(c.lines) + "Header checksum: OK\r\n"))
        << host.Pane(IDC_GB_STATISTICS);
  }
  std::vector<uint8_t> rom = Rom(0x1B, 1, 2);
  const uint8_t right = rom[0x14D];
  rom[0x14D] = static_cast<uint8_t>(right + 1);
  GbHeader.fill(0);
  GbForgetHeader();
  host.SetControlText(IDC_GB_STATISTICS, "");
  Plug(rom);
  GbAnalyze(host);
  EXPECT_TRUE(
      host.Pane(IDC_GB_STATISTICS)
          .ends_with(Format("Header checksum: wrong (0x%02X, should be 0x%02X)\r\n", right + 1, right)))
      << host.Pane(IDC_GB_STATISTICS);
}

TEST_F(GbAnalysisTest, ARefusedBoardSaysWhyInTheStatistics) {
  for (int type : {0x0B, 0x0C, 0x0D, 0x20, 0x22, 0xFD, 0xFE}) {
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetControlText(IDC_GB_STATISTICS, "");
    Plug(Rom(static_cast<uint8_t>(type), 1, 2));
    GbAnalyze(host);
    EXPECT_TRUE(host.Pane(IDC_GB_STATISTICS).ends_with(Format("Not served: %s.\r\n", GbRefusalOf(type))))
        << type;
  }
}

TEST_F(GbAnalysisTest, AllZeroHeaderIsA32kRomOnlyCartridgeHeldLikeAnyOther) {
  Plug(std::vector<uint8_t>(0x8000, 0));
  GbAnalyze(host);
  EXPECT_EQ(host.Pane(IDC_GB_STATISTICS),
            "Game name:\r\n\r\n\r\nCartridge type: 0\r\n(ROM ONLY)\r\n\r\nROM size: 0 (32 kB)\r\n"
            "RAM size: 0 (0 kB)\r\nColor: no\r\nSuper Game Boy: no\r\nLicensee: none (old code 0x00)\r\n"
            "Header checksum: wrong (0x00, should be 0xE7)\r\n");
  EXPECT_EQ(Reads(), 160u);  // the header, read twice
  // Held by its read, whatever its first byte: no second read until it is forgotten.
  bench.trace.Clear();
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 0u);
  GbForgetHeader();
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 160u);
}

TEST_F(GbAnalysisTest, TheHeldCopyStandsUntilItIsForgotten) {
  std::vector<uint8_t> rom = Rom(3, 1, 2);
  rom[0x100] = 0xC3;
  Plug(rom);
  GbAnalyze(host);
  EXPECT_EQ(Reads(), 160u);                                        // the header, read twice
  EXPECT_EQ(bench.trace.Accesses().front(), sim::W(0x301, 0x80));  // set-up first: address parked
  // Another cartridge in the slot is not seen until the dialog opens again.
  Plug(Rom(6, 0, 0));
  host.SetControlText(IDC_GB_STATISTICS, "");
  GbAnalyze(host);
  EXPECT_TRUE(bench.trace.Accesses().empty());  // the held copy, described without the card
  EXPECT_NE(host.Pane(IDC_GB_STATISTICS).find("(ROM+MBC1+RAM+BATTERY)"), std::string::npos);
  GbForgetHeader();  // what opening the dialog does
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
  GbForgetHeader();
  Plug(rom);
  GbAnalyze(host);
  EXPECT_EQ(GbGameName().size(), 28u);
  EXPECT_EQ(GbGameName(), "abcdefghijklmnopqrstuvwxyzab");
  EXPECT_EQ(GbHeader[80], 0);
}

TEST_F(GbAnalysisTest, ChecksumVerdictUsesTheHeldHeaderBytes) {
  RunVerdict verdict(GbEdge());
  GbHeader[0x4E] = 0x0A;
  GbHeader[0x4F] = 0xBC;
  GbVerifyChecksum(0x0B82, host, verdict);
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "Checksum OK!\r\n");
  host.SetControlText(IDC_GB_STATUS, "");
  GbVerifyChecksum(0x70B82, host, verdict);  // reduced modulo 65536
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "Checksum OK!\r\n");
  host.SetControlText(IDC_GB_STATUS, "");
  EXPECT_FALSE(verdict.Doubtful());
  GbVerifyChecksum(0x0B83, host, verdict);
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "\r\nWarning: checksum is wrong (waiting for ABC, got ABD)\r\n");
  EXPECT_TRUE(verdict.Doubtful());
  host.SetControlText(IDC_GB_STATUS, "");
  GbHeader[0x4E] = 0;
  GbHeader[0x4F] = 0;
  GbVerifyChecksum(0, host, verdict);
  EXPECT_EQ(host.Pane(IDC_GB_STATUS), "Checksum OK!\r\n");
}

// The boot logo every licensed cartridge carries tells a line fault apart: the one
// stuck, shorted or open line that turns the logo into what was read is named in
// the finding and its Contacts line; a logo no single fault explains is named too.
TEST(GbBootLogo, TheFaultThatExplainsTheLogoIsNamed) {
  struct Case {
    const char* fault;
    const char* finding;  // "" : the logo read right
    const char* contact;
  } cases[] = {
      {"", "", ""},
      {",dstuck0=3", "reads as if D3 were stuck at 0.", "D3 (pin 25 of the 32-pin edge): the boot logo reads as if it were stuck at 0"},
      {",dstuck1=6", "reads as if D6 were stuck at 1.", "D6 (pin 28 of the 32-pin edge): the boot logo reads as if it were stuck at 1"},
      {",dshort=2+5", "reads as if D2 and D5 were shorted together.",
       "D5 (pin 27 of the 32-pin edge): the boot logo reads as if it were shorted to D2"},
      {",aopen=0", "reads as if A0 were open.", "A0 (pin 6 of the 32-pin edge): the boot logo reads as if it were open"},
      {",aopen=5", "reads as if A5 were open.", "A5 (pin 11 of the 32-pin edge): the boot logo reads as if it were open"},
      {",aopen=8", "differs from the one every licensed cartridge holds at", "A0-A15 (pins 6-21) and D0-D7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    GbForgetHeader();
    BenchFixture bench(std::string("gb:demo:mbc1,rom=64,ram=8") + c.fault);
    FakeHost host;
    testing::OperationHarness run(host, GbOperationFamily());
    ASSERT_TRUE(run.Run(kGbAnalyze, GbOperationJob(kGbAnalyze, VerifyRequestOf(host))));
    const std::string pane = host.Pane(IDC_GB_STATUS);
    if (!*c.finding) {
      EXPECT_EQ(pane.find("boot logo"), std::string::npos) << pane;
      continue;
    }
    EXPECT_NE(pane.find(std::string("Content check: the boot logo at 0x0104-0x0133 ") + c.finding), std::string::npos)
        << pane;
    EXPECT_NE(pane.find(std::string("Contacts:\r\n")), std::string::npos) << pane;
    EXPECT_NE(pane.find(c.contact), std::string::npos) << pane;
  }
}

}  // namespace
}  // namespace ostrel
