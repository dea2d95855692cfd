// ROM dumps of every board family the adapter serves: random-content images with
// right headers come back byte for byte, the bank registers are written as each
// board wants them, and the boards it cannot serve are refused with their reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "FakeHost.h"
#include "gb/GbAnalysis.h"
#include "gb/GbBoards.h"
#include "gb/GbBus.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "text/Format.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;
using testing::OperationHarness;
using testing::RandomBytes;

// Random content with a header that describes the board and both checksums right.
std::vector<uint8_t> RandomImage(uint8_t type, uint8_t romCode, uint8_t ramCode, size_t kb) {
  std::vector<uint8_t> rom = RandomBytes(kb * 1024, type * 31u + romCode);
  std::memset(&rom[0x134], 0, 0x1C);
  std::memcpy(&rom[0x104], kGbBootLogo, kGbLogoSize);
  std::memcpy(&rom[0x134], "RANDOM", 6);
  rom[0x147] = type;
  rom[0x148] = romCode;
  rom[0x149] = ramCode;
  sim::GbFinishHeader(rom);
  return rom;
}

class GbBoardDumpTest : public ::testing::Test {
 protected:
  GbBoardDumpTest() : previous_(std::filesystem::current_path()) {
    GbHeader.fill(0);
    GbForgetHeader();
    testing::PinTime();
    std::filesystem::current_path(dir.Dir());
  }
  ~GbBoardDumpTest() override { std::filesystem::current_path(previous_); }
  void Plug(const std::vector<uint8_t>& rom) {
    std::string error;
    auto cart = sim::MakeGbCartridge(rom, error);
    ASSERT_TRUE(cart) << error;
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
  }
  bool Save(const std::string& name, int verify) {
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetText(IDC_GB_IMAGE_FILE, name);
    host.SetChecked(IDC_VERIFY_NONE, verify == IDC_VERIFY_NONE);
    host.SetChecked(IDC_VERIFY, verify == IDC_VERIFY);
    host.SetChecked(IDC_VERIFY_X2, false);
    host.SetControlText(IDC_GB_STATUS, "");
    OperationHarness run(host, GbOperationFamily());
    return run.Run(kGbSave, GbOperationJob(kGbSave, VerifyRequestOf(host)));
  }
  std::string Status() const { return host.Pane(IDC_GB_STATUS); }


  testing::TempDir dir;
  BenchFixture bench{"gb:empty"};
  FakeHost host;

 private:
  std::filesystem::path previous_;
};

struct BoardCase {
  const char* what;
  uint8_t type, romCode, ramCode;
  size_t kb;
  int verify;
};

TEST_F(GbBoardDumpTest, RandomImagesOfEveryBoardDumpByteForByte) {
  bench.Card().SetTrace(nullptr);  // megabytes of accesses are not worth keeping
  const BoardCase cases[] = {
      {"MBC1 1 MB", 0x03, 0x05, 0x03, 1024, IDC_VERIFY},
      {"MBC1 2 MB", 0x01, 0x06, 0x00, 2048, IDC_VERIFY_NONE},
      {"MBC3 2 MB 32 kB", 0x13, 0x06, 0x03, 2048, IDC_VERIFY_NONE},
      {"MBC3 clock 2 MB 32 kB", 0x10, 0x06, 0x03, 2048, IDC_VERIFY_NONE},
      {"MBC3 clock, no RAM", 0x0F, 0x02, 0x00, 128, IDC_VERIFY},
      // The MBC30, told from an MBC3 by its sizes: all eight ROM bank bits.
      {"MBC30 clock 4 MB 64 kB", 0x10, 0x07, 0x05, 4096, IDC_VERIFY_NONE},
      {"MBC5 8 MB 128 kB", 0x1B, 0x08, 0x04, 8192, IDC_VERIFY_NONE},
      {"MBC5 rumble 1 MB", 0x1E, 0x05, 0x05, 1024, IDC_VERIFY_NONE},
      {"MBC5 64 kB", 0x19, 0x01, 0x00, 64, IDC_VERIFY},
      {"ROM+RAM", 0x09, 0x00, 0x02, 32, IDC_VERIFY},
      {"HuC1 1 MB", 0xFF, 0x05, 0x03, 1024, IDC_VERIFY_NONE},
      {"Pocket Camera", 0xFC, 0x05, 0x04, 1024, IDC_VERIFY_NONE},
  };
  for (const BoardCase& c : cases) {
    const std::vector<uint8_t> rom = RandomImage(c.type, c.romCode, c.ramCode, c.kb);
    Plug(rom);
    const std::string name = Format("board%02x.gb", c.type);
    ASSERT_TRUE(Save(name, c.verify)) << c.what << Status();
    EXPECT_TRUE(testing::ReadFileBytes(name) == rom) << c.what;
    EXPECT_NE(Status().find("Checksum OK!"), std::string::npos) << c.what;
    EXPECT_NE(Status().find(Format("Reading bank %zu\r\n", c.kb / 16 - 1)), std::string::npos) << c.what;
    EXPECT_EQ(Status().find("multicart"), std::string::npos) << c.what;
    std::filesystem::remove(name);
  }
}

// Bank `bank` of `rom` opened with a copy of bank 0's header under another title:
// what a second game of a multicart holds there.
void PutSecondHeader(std::vector<uint8_t>& rom, size_t bank) {
  uint8_t* header = &rom[bank * 0x4000 + 0x100];
  std::memcpy(header, &rom[0x100], 0x50);
  std::memcpy(header + 0x34, "SECOND GAME", 11);
  header[0x4D] = sim::GbHeaderChecksumAt(rom, bank * 0x4000);
}

// The multicart check: only a second game's whole header (the boot logo, a right
// header checksum, not bank 0's header seen again) on an MBC1 of up to 1 MB makes
// the dump read the multicart wiring; anything short of it is read as a plain MBC1.
TEST_F(GbBoardDumpTest, OnlyASecondGamesWholeHeaderMakesAMulticart) {
  bench.Card().SetTrace(nullptr);
  struct Case {
    const char* what;
    std::vector<uint8_t> rom;
    bool wiring;     // the board is wired as a multicart
    bool multicart;  // the dump reads it as one
  };
  std::vector<Case> cases;
  cases.push_back({"the multicart of four games", sim::GbDemoMulticartRom(), true, true});
  // A plain MBC1 shows bank 0x20 where the multicart shows bank 0x10.
  {
    std::vector<uint8_t> rom = RandomImage(0x01, 0x05, 0x00, 1024);
    PutSecondHeader(rom, 0x20);
    rom[0x20 * 0x4000 + 0x14D] ^= 0x01;
    sim::GbFinishHeader(rom);
    cases.push_back({"a second header with a wrong header checksum", rom, false, false});
  }
  {
    std::vector<uint8_t> rom = RandomImage(0x01, 0x05, 0x00, 1024);
    PutSecondHeader(rom, 0x20);
    rom[0x20 * 0x4000 + 0x110] ^= 0x01;  // the logo, outside the header checksum
    sim::GbFinishHeader(rom);
    cases.push_back({"a second header without the boot logo", rom, false, false});
  }
  {
    // Past 1 MB no multicart is made: bank 0x20 is program data, whatever it holds.
    std::vector<uint8_t> rom = RandomImage(0x01, 0x06, 0x00, 2048);
    PutSecondHeader(rom, 0x20);
    sim::GbFinishHeader(rom);
    cases.push_back({"a whole second header on a 2 MB MBC1", rom, false, false});
  }
  // 256 kB: bank 0x10's place in mode 1 mirrors bank 0, which is no second game.
  cases.push_back({"a plain MBC1 of 256 kB", sim::GbDemoRom({0x01, 0x04, 0x00}), false, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbMbc1>(c.rom, 0, false, c.wiring)));
    ASSERT_TRUE(Save("multi.gb", IDC_VERIFY_NONE)) << Status();
    EXPECT_TRUE(testing::ReadFileBytes("multi.gb") == c.rom) << testing::ReadFileBytes("multi.gb").size();
    EXPECT_EQ(Status().find("multicart") != std::string::npos, c.multicart) << Status();
    if (c.multicart) {
      EXPECT_NE(Status().find("MBC1 multicart: bank 0x10 holds a second game (\"OSTREL GAME 1\")"), std::string::npos)
          << Status();
      EXPECT_NE(Status().find("Checksum OK!"), std::string::npos);
    }
  }
}

TEST_F(GbBoardDumpTest, BoardsTheAdapterCannotServeAreRefusedWithTheirReason) {
  for (uint8_t type : {0x0B, 0x0D, 0x20, 0x22, 0xFD, 0xFE}) {
    std::vector<uint8_t> rom = RandomImage(type, 0x01, 0x02, 64);
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbMbc1>(rom, 0, false)));
    EXPECT_FALSE(Save("refused.gb", IDC_VERIFY_NONE));
    EXPECT_NE(Status().find(Format("Cartridge type %d (%s) cannot be read by this adapter: %s, so nothing was saved!",
                                   type, GbCartridgeTypeName(type), GbRefusalOf(type))),
              std::string::npos)
        << Status();
    EXPECT_EQ(Status().find("Reading bank"), std::string::npos);
    EXPECT_TRUE(testing::ReadFileBytes("refused.gb").empty());
  }
  std::vector<uint8_t> rom = RandomImage(0x07, 0x01, 0x00, 64);
  bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbMbc1>(rom, 0, false)));
  EXPECT_FALSE(Save("unknown.gb", IDC_VERIFY_NONE));
  EXPECT_NE(Status().find("Cartridge type 7 (UNKNOWN) cannot be read by this adapter: which bank registers such a "
                          "board has is not known"),
            std::string::npos);
  // A size past what the board's registers reach.
  rom = RandomImage(0x05, 0x04, 0x00, 64);
  bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbMbc1>(rom, 0, false)));
  EXPECT_FALSE(Save("big.gb", IDC_VERIFY_NONE));
  EXPECT_NE(Status().find("ROM size code 4 (512 kB) is more than the bank registers of the MBC2 reach (256 kB)"),
            std::string::npos)
      << Status();
}

}  // namespace
}  // namespace ostrel
