// The Bandai boards' serial EEPROMs through the battery-RAM operations on the bench:
// both chips saved, restored, saved again, tested and cleared through the bench's
// save file with backups; one cell read as the data sheet has it, register write by
// register write; a board without its EEPROM says so and loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "NesTestSupport.h"
#include "core/Settings.h"
#include "nes/NesBoards.h"
#include "nes/NesBus.h"
#include "nes/NesEeprom.h"
#include "nes/NesSram.h"
#include "sim/SerialEeprom.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

class NesEepromTest : public ::testing::Test {
 protected:
  NesEepromTest() : previous_(std::filesystem::current_path()) {
    testing::PinTime();
    std::filesystem::current_path(dir_.Dir());
    TheSettings().Backups = 1;
  }
  ~NesEepromTest() override { std::filesystem::current_path(previous_); }

  // One operation on board (mapper, submapper); its Status pane in `status`.
  bool Run(int code, int mapper, int submapper, const std::string& file = "") {
    FakeHost host;
    host.SetText(IDC_ADV_FILENAME, file);
    OperationHarness run(host, NesSramFamily());
    const bool done = run.Run(code, NesSramJob(code, mapper, submapper, IDC_ADV_FILENAME));
    status = host.Pane(IDC_NES_STATUS);
    return done;
  }
  std::string BackupPath() const {
    const std::string lead = "Serial EEPROM backed up to \"";
    const size_t at = status.find(lead);
    if (at == std::string::npos) return {};
    return status.substr(at + lead.size(), status.find('"', at + lead.size()) - at - lead.size());
  }

  std::string status;
  testing::ScratchDataHome dataHome;

 private:
  testing::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(NesEepromTest, BothChipsRoundTripThroughTheSaveFileWithBackups) {
  struct Case {
    const char* what;
    const char* preset;
    int mapper, submapper;
    size_t bytes;
  } cases[] = {
      {"LZ93D50 with its 24C02", "nes:demo:16,sub=5", 16, 5, 256},
      {"24C02, the board left to the program", "nes:demo:16,sub=5", 16, -1, 256},
      {"mapper 159's X24C01", "nes:demo:159", 159, -1, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::filesystem::absolute("bench.sav").string();
    const std::vector<uint8_t> held = testing::RandomBytes(c.bytes, uint32_t(c.bytes + 7));
    ASSERT_TRUE(testing::WriteFileBytes(path, held));
    testing::BenchFixture fixture(std::string(c.preset) + ",save=" + path);
    fixture.Card().SetTrace(nullptr);
    auto cart = std::dynamic_pointer_cast<sim::NesExtension>(fixture.Bench().Plugged());
    ASSERT_TRUE(cart);
    ASSERT_TRUE(cart->PrgRam() == held);

    // The save is what the chip holds.
    ASSERT_TRUE(Run(kNesSramSave, c.mapper, c.submapper, "first")) << status;
    EXPECT_NE(status.find("Reading serial EEPROM\r\n"), std::string::npos) << status;
    EXPECT_TRUE(testing::ReadFileBytes("first.sav") == held) << status;
    // Another save restored: the chip's bytes backed up first, then it holds the file.
    const std::vector<uint8_t> other = testing::RandomBytes(c.bytes, 99);
    ASSERT_TRUE(testing::WriteFileBytes("other.sav", other));
    ASSERT_TRUE(Run(kNesSramRestore, c.mapper, c.submapper, "other")) << status;
    EXPECT_TRUE(testing::ReadFileBytes(BackupPath()) == held) << status;
    EXPECT_TRUE(cart->PrgRam() == other);
    // Saved again: byte for byte the file restored.
    ASSERT_TRUE(Run(kNesSramSave, c.mapper, c.submapper, "second")) << status;
    EXPECT_TRUE(testing::ReadFileBytes("second.sav") == other) << status;
    // The test backs the chip up and passes; the clear leaves every cell 0.
    ASSERT_TRUE(Run(kNesSramTest, c.mapper, c.submapper)) << status;
    EXPECT_NE(status.find("OK!\r\n"), std::string::npos) << status;
    EXPECT_TRUE(testing::ReadFileBytes(BackupPath()) == other) << status;
    ASSERT_TRUE(Run(kNesSramClear, c.mapper, c.submapper)) << status;
    EXPECT_TRUE(cart->PrgRam() == std::vector<uint8_t>(c.bytes, 0x00));
    EXPECT_EQ(cart->StrayWrites(), 0u);
    // The re-plug writes the chip back to the bench's file.
    std::string error;
    ASSERT_TRUE(fixture.Bench().Apply("nes:none", error)) << error;
    EXPECT_TRUE(testing::ReadFileBytes(path) == std::vector<uint8_t>(c.bytes, 0x00));
  }
}

// Cell 5 read by itself, from the bus at rest (SCL and SDA high): register 0x800D
// takes SCL in bit 5, SDA in bit 6 and the read enable (SDA let go) in bit 7; every
// write moves one line. The X24C01 takes the address and the read bit in one byte;
// the 24C02 its device address, the word address, a START again and its device
// address to read.
TEST_F(NesEepromTest, OneCellIsReadAsTheDataSheetHasIt) {
  const auto parse = [](const std::string& text) {
    std::vector<testing::BusWrite> out;
    std::string words = text;
    std::replace(words.begin(), words.end(), '|', ' ');
    std::istringstream in(words);
    std::string word;
    while (in >> word) out.push_back({0x800D, uint8_t(std::stoul(word, nullptr, 16))});
    return out;
  };
  // A bit out: SDA set with SCL low, SCL up, SCL down (a write that changes nothing
  // is left out); the acknowledge and a bit in: SDA let go, SCL up, the read, SCL down.
  const std::string start = "20 00 |";
  const std::string ack = "C0 E0 C0 |";
  const std::string restart = "40 60 20 00 |";
  const std::string byteIn = "E0 C0 E0 C0 E0 C0 E0 C0 E0 C0 E0 C0 E0 C0 E0 C0";
  struct Case {
    const char* what;
    int mapper;
    unsigned submapper;
    std::string sequence;
  } cases[] = {
      {"X24C01", 159, 0,
       // 0x0B: address 5 and the read bit
       start + "20 00 | 20 00 | 20 00 | 20 00 | 40 60 40 | 00 20 00 | 40 60 40 | 60 40 |" + ack + byteIn},
      {"24C02", 16, 5,
       // 0xA0, 0x05, then 0xA1
       start + "40 60 40 | 00 20 00 | 40 60 40 | 00 20 00 | 20 00 | 20 00 | 20 00 | 20 00 |" + ack +
           "00 20 00 | 20 00 | 20 00 | 20 00 | 20 00 | 40 60 40 | 00 20 00 | 40 60 40 |" + ack + restart +
           "40 60 40 | 00 20 00 | 40 60 40 | 00 20 00 | 20 00 | 20 00 | 20 00 | 40 60 40 |" + ack + byteIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::NesBench bench(sim::MakeNesDemo(c.mapper, 0, -1, c.submapper));
    const std::vector<uint8_t> cells = bench.Extension().PrgRam();
    NesSetupPorts();
    const auto access = MakeNesEepromAccess(*NesFindBoard(c.mapper, c.submapper)->battery);
    access->EnableRead();
    bench.Trace().Clear();
    EXPECT_EQ(access->Read(5), cells[5]);
    EXPECT_EQ(testing::ProgramWrites(bench.Trace().Accesses()), parse(c.sequence));
    // The reads of the data bit: every acknowledge and bit the chip sends.
    size_t reads = 0;
    for (const sim::BusAccess& a : bench.Trace().Accesses()) reads += !a.write && a.port == testing::kBase + 2;
    EXPECT_EQ(reads, c.mapper == 159 ? 9u : 11u);
    // The next cell follows in the same read; the end leaves the lines at rest.
    EXPECT_EQ(access->Read(6), cells[6]);
    access->Disable();
    EXPECT_EQ(testing::ProgramWrites(bench.Trace().Accesses()).back(), (testing::BusWrite{0x800D, 0x00}));
  }
}

TEST_F(NesEepromTest, ABoardWithoutItsEepromSaysSoAndKeepsTheFile) {
  testing::BenchFixture fixture("nes:demo:16,sub=5,wram=0");
  fixture.Card().SetTrace(nullptr);
  const std::vector<uint8_t> kept(256, 0x5A);
  ASSERT_TRUE(testing::WriteFileBytes("kept.sav", kept));
  EXPECT_FALSE(Run(kNesSramRestore, 16, 5, "kept")) << status;
  EXPECT_NE(status.find("No serial EEPROM answers at 0x6000 bit 4 (no EEPROM on this board, or dirty contacts?)"),
            std::string::npos)
      << status;
  EXPECT_TRUE(testing::ReadFileBytes("kept.sav") == kept);
  EXPECT_FALSE(Run(kNesSramSave, 16, 5, "none")) << status;
  EXPECT_NE(status.find("nothing was saved"), std::string::npos) << status;
}

}  // namespace
}  // namespace ostrel
