// The NES boards beyond the first six: random-content images at each board's
// smallest and largest sizes saved with every box probed and with every size
// given, at each verify level, compared byte for byte; the header bytes (iNES and
// NES 2.0); the bus-conflict search over the whole window; the wiring probe; the
// refusals of sizes a board cannot serve; and for the boards with registers below
// the program ROM, tile latches and work RAM, their bus cycles port by port. (What
// each bank selection shows is BankPlanTest's.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DumpReportSupport.h"
#include "NesTestSupport.h"
#include "card/Registers.h"
#include "nes/NesBus.h"
#include "nes/NesCartridge.h"
#include "text/Format.h"
#include "worker/VerifyRequest.h"
#include "sim/Bench.h"
#include "sim/NesMapper.h"

namespace ostrel {
namespace {

using sim::R;
using sim::W;
using testing::BusWrite;
using testing::FakeHost;
using testing::NesBench;
using testing::ProgramWrites;
using testing::TempDir;

// A cartridge of `prgKb`/`chrKb` (0: the board's character RAM) filled with
// random bytes: no bank table, nothing the dump could lean on.
sim::NesImage RandomImage(int mapper, unsigned submapper, int prgKb, int chrKb, uint32_t seed) {
  sim::NesImage image = sim::MakeNesDemo(mapper, prgKb, chrKb);
  image.submapper = submapper;
  std::mt19937 random(seed);
  for (uint8_t& b : image.prg) b = uint8_t(random());
  for (uint8_t& b : image.chr) b = uint8_t(random());
  testing::PutNesVectors(image.prg);
  return image;
}

struct Board {
  const char* name;
  int mapper;
  unsigned submapper;
  int minPrgKb, minChrKb, maxPrgKb, maxChrKb;  // chr 0: character RAM
  int prgBankKb;                               // what the probe finds
};

// Sizes as the boards were made: the smallest and largest ROMs their registers
// serve. Wirings of one chip share the largest size; it is saved once per mapper.
const Board kBoards[] = {
    {"color dreams", 11, 0, 32, 8, 128, 128, 32},
    {"cprom", 13, 0, 32, 0, 32, 0, 32},
    {"100-in-1", 15, 0, 32, 0, 1024, 0, 16},
    {"bandai fcg", 16, 0, 128, 128, 256, 256, 16},
    {"jaleco ss88006", 18, 0, 128, 128, 512, 256, 16},
    {"vrc4a", 21, 1, 128, 128, 256, 512, 16},
    {"vrc4c", 21, 2, 128, 128, 0, 0, 16},
    {"vrc2a", 22, 0, 128, 128, 128, 128, 16},
    {"vrc4f", 23, 1, 128, 128, 0, 0, 16},
    {"vrc4e", 23, 2, 128, 128, 256, 512, 16},
    {"vrc2b", 23, 3, 128, 128, 0, 0, 16},
    {"vrc4b", 25, 1, 128, 128, 0, 0, 16},
    {"vrc4d", 25, 2, 128, 128, 256, 512, 16},
    {"vrc2c", 25, 3, 128, 128, 128, 256, 16},
    {"vrc6a", 24, 0, 128, 128, 256, 256, 16},
    {"vrc6b", 26, 0, 128, 128, 256, 256, 16},
    {"irem g-101", 32, 0, 128, 128, 256, 256, 16},
    {"taito tc0190", 33, 0, 128, 128, 512, 256, 16},
    {"gxrom", 66, 0, 32, 8, 128, 32, 32},
    {"camerica", 71, 0, 128, 0, 256, 0, 16},
    {"namco 118", 206, 0, 32, 16, 128, 64, 16},
};

struct Save {
  int board;
  bool largest;
  bool probing;
  int verify;
};

// Each board: smallest and largest, probed and given, and all three verify levels
// both ways. A further wiring of a chip is saved at its smallest, probed and given.
std::vector<Save> Saves() {
  std::vector<Save> out;
  for (int i = 0; i < int(std::size(kBoards)); ++i) {
    out.push_back({i, false, true, kVerifyTwice});
    out.push_back({i, false, false, kVerifyOnce});
    if (kBoards[i].maxPrgKb == 0) continue;
    out.push_back({i, false, false, kVerifyNone});
    out.push_back({i, true, true, kVerifyNone});
    out.push_back({i, true, false, kVerifyTwice});
    out.push_back({i, true, true, kVerifyOnce});
  }
  return out;
}

class NesBoardSave : public ::testing::TestWithParam<Save> {
 protected:
  testing::WorkingTempDir dir;
};

TEST_P(NesBoardSave, FileEqualsTheCartridge) {
  const Save& c = GetParam();
  const Board& b = kBoards[c.board];
  const int prgKb = c.largest ? b.maxPrgKb : b.minPrgKb, chrKb = c.largest ? b.maxChrKb : b.minChrKb;
  SCOPED_TRACE(
      Format("%s %d+%d kB %s verify %d", b.name, prgKb, chrKb, c.probing ? "probed" : "given", c.verify));
  sim::NesImage image = RandomImage(b.mapper, b.submapper, prgKb, chrKb, uint32_t(c.board * 4 + c.largest));
  image.vertical = c.board % 2;
  NesBench bench(image);
  bench.Untraced();
  FakeHost h;
  testing::SetNesBoxes(h, b.mapper);
  h.SetText(IDC_NES_MIRRORING, image.vertical ? kNesVertical : kNesHorizontal);
  h.SetText(IDC_NES_SUBMAPPER, kNesUnknown);
  if (!c.probing) {
    h.SetText(IDC_NES_PRG_BANKS, Format("%d", prgKb / b.prgBankKb));
    h.SetText(IDC_NES_PRG_BANK_SIZE, Format("%d", b.prgBankKb));
    h.SetText(IDC_NES_CHR_BANKS, Format("%d", chrKb ? chrKb / 8 : 1));
    h.SetText(IDC_NES_CHR_BANK_SIZE, " 8");
    h.SetText(IDC_NES_VIDEO_MEMORY, chrKb ? kNesVideoRom : kNesVideoRam);
    h.SetText(IDC_NES_SUBMAPPER, Format("%u", b.submapper));
  }
  h.SetText(IDC_NES_FILENAME, "board.nes");
  ASSERT_TRUE(testing::RunNesJob(h, kNesSaving, NesSaveJob(VerifyLevel(c.verify)))) << h.Pane(IDC_NES_STATUS);
  std::vector<uint8_t> got = testing::ReadFileBytes("board.nes");
  std::vector<uint8_t> expect = sim::INesBytes(image);
  EXPECT_EQ(got.size(), expect.size());
  EXPECT_TRUE(got == expect);
  std::string stats = h.Pane(IDC_NES_STATISTICS);
  EXPECT_NE(stats.find(Format("Number Of Program Banks: %d\r\nSize Of Program Banks: %d\r\n",
                              prgKb / b.prgBankKb, b.prgBankKb)),
            std::string::npos)
      << stats;
  EXPECT_NE(stats.find(Format("Type Of Character Banks: %s\r\n", chrKb ? "VROM" : "VRAM")),
            std::string::npos);
  if (chrKb) {
    EXPECT_NE(stats.find(Format("Number Of Character Banks: %d\r\n", chrKb / 8)), std::string::npos);
  }
  if (NesMapperHasWirings(b.mapper)) {
    // The bench's iNES 1.0 Bandai board takes its registers at 0x8000: the probe finds
    // the LZ93D50's range.
    const unsigned wiring = c.probing && b.mapper == 16 ? 5 : b.submapper;
    EXPECT_NE(stats.find(Format("Submapper (Wiring): %u\r\n", wiring)), std::string::npos) << stats;
    EXPECT_EQ(h.Pane(IDC_NES_STATUS).find("Testing board wiring...") != std::string::npos, c.probing);
  }
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, NesBoardSave, ::testing::ValuesIn(Saves()),
                         [](const ::testing::TestParamInfo<Save>& info) {
                           std::string name = kBoards[info.param.board].name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + (info.param.largest ? "_largest" : "_smallest") +
                                  (info.param.probing ? "_probed" : "_given") + "_v" +
                                  std::to_string(info.param.verify);
                         });

// The header from the iNES layout: "NES" 0x1A, 16 kB units, 8 kB units (0 for
// character RAM), flags 6 (mapper low nibble, four-screen, trainer, battery,
// vertical), flags 7 (mapper high nibble), eight zero bytes.
TEST(NesBoardHeader, BytesFollowTheINesLayout) {
  struct Case {
    NesCartridgeInfo info;
    bool vertical, battery;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{206, 8, 16, 8, 8, 0},
       false,
       false,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x08, 0xE0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{25, 16, 16, 64, 8, 0},
       true,
       true,
       {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x40, 0x93, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{71, 4, 16, 1, 8, 1},
       false,
       false,
       {0x4E, 0x45, 0x53, 0x1A, 0x04, 0x00, 0x70, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{13, 1, 32, 1, 8, 1},
       true,
       false,
       {0x4E, 0x45, 0x53, 0x1A, 0x02, 0x00, 0xD1, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{66, 4, 32, 4, 8, 0},
       false,
       true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x04, 0x22, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{33, 32, 16, 32, 8, 0},
       false,
       false,
       {0x4E, 0x45, 0x53, 0x1A, 0x20, 0x20, 0x10, 0x20, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FakeHost h;
    h.SetText(IDC_NES_MIRRORING, c.vertical ? kNesVertical : kNesHorizontal);
    h.SetChecked(IDC_NES_BATTERY, c.battery);
    uint8_t header[16];
    NesBuildHeader(h, c.info, header);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 16), c.bytes) << c.info.mapper;
  }
}

NesCartridgeInfo Board(int mapper, unsigned submapper = 0) {
  NesCartridgeInfo info;
  info.mapper = mapper;
  info.submapper = submapper;
  return info;
}

// Boards that switch the whole 32 kB window keep their bank tables anywhere in it:
// the search begins at 0x8000, and here finds the table at 0x8100.
TEST(NesBoardSelect, BusConflictSearchCoversTheWholeWindowOfThirtyTwoKilobyteBoards) {
  struct Case {
    int mapper;
    int bank;
    NesMemory memory;
    uint32_t at;
    int value;
  } cases[] = {
      {66, 1, NesMemory::Program, 0x8110, 16},    // GxROM: program bank in bits 4-5
      {66, 3, NesMemory::Character, 0x8103, 3},   // character bank in bits 0-1
      {11, 3, NesMemory::Program, 0x8103, 3},     // Color Dreams: program bank in bits 0-1
      {11, 3, NesMemory::Character, 0x8130, 48},  // character bank in bits 4-7
  };
  for (const Case& c : cases) {
    sim::NesImage image = sim::MakeNesDemo(c.mapper, 128, 32);
    // Outside the tables every bank holds its own filler, a value no bank write uses.
    for (size_t i = 0; i < image.prg.size(); ++i)
      if ((i & 0x7FFF) < 0x100 || (i & 0x7FFF) >= 0x200) image.prg[i] = uint8_t(0xF0 + i / 0x8000);
    NesBench bench(image);
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    bench.Trace().Clear();
    NesSelectBank(reader, Board(c.mapper), c.bank, c.memory);
    EXPECT_EQ(host.Pane(IDC_NES_STATUS), Format("%06X <- %d\r\n", c.at, c.value)) << c.mapper;
    EXPECT_EQ(ProgramWrites(bench.Trace().Accesses()), (std::vector<BusWrite>{{c.at, uint8_t(c.value)}}));
    if (c.memory == NesMemory::Program)
      EXPECT_EQ(NesReadByte(reader, 0x0000, c.memory), image.prg[size_t(c.bank) * 0x8000]) << c.mapper;
    else
      EXPECT_EQ(NesReadByte(reader, 0x0123, c.memory), image.chr[size_t(c.bank) * 0x2000 + 0x123])
          << c.mapper;
  }
}

TEST(NesBoardSelect, DemoBankTableOfGxromIsNotAtTheFixedBank) {
  sim::NesImage image = sim::MakeNesDemo(66);
  for (size_t bank = 0; bank < image.prg.size(); bank += 0x8000)
    for (int i = 0; i < 256; ++i) EXPECT_EQ(image.prg[bank + 0x100 + size_t(i)], i);
}

// The wiring probe tells every board of mappers 21, 23 and 25 apart, writing only
// the mapper's registers.
TEST(NesBoardWiring, ProbeFindsEveryWiring) {
  struct Case {
    int mapper;
    unsigned submapper;
  } cases[] = {{21, 1}, {21, 2}, {23, 1}, {23, 2}, {23, 3}, {25, 1}, {25, 2}, {25, 3}};
  for (const Case& c : cases) {
    NesBench bench(RandomImage(c.mapper, c.submapper, 128, 128, 7));
    FakeHost host;
    NesReader reader{host, kVerifyNone, 1};
    NesSetupPorts();
    bench.Trace().Clear();
    EXPECT_EQ(NesProbeSubmapper(reader, Board(c.mapper)), c.submapper) << c.mapper << "/" << c.submapper;
    for (const BusWrite& w : ProgramWrites(bench.Trace().Accesses()))
      EXPECT_TRUE(w.address >= 0x8000 && w.address < 0xF000) << std::hex << w.address;
    EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
    EXPECT_EQ(host.Pane(IDC_NES_STATUS), Format("Testing board wiring... submapper %u\r\n\r\n", c.submapper));
  }
}

TEST(NesBoardWiring, BlankCharacterMemoryCannotTellTheWiringsApart) {
  sim::NesImage image = RandomImage(21, 2, 128, 128, 3);
  std::fill(image.chr.begin(), image.chr.end(), 0x55);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 1};
  NesSetupPorts();
  EXPECT_EQ(NesProbeSubmapper(reader, Board(21)), 0u);
}

// The wrong wiring reads the wrong banks: the bench does not forgive it.
TEST(NesBoardWiring, WrongWiringSelectsOtherBanks) {
  sim::NesImage image = RandomImage(21, 2, 128, 128, 5);  // VRC4c
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  NesSelectBank(reader, Board(21, 1), 3, NesMemory::Character);  // as VRC4a
  std::vector<uint8_t> read;
  NesReadBlock(reader, 0x2000, NesMemory::Character, read, false);
  EXPECT_FALSE(std::equal(read.begin(), read.end(), image.chr.begin() + 3 * 0x2000));
  NesSelectBank(reader, Board(21, 2), 3, NesMemory::Character);
  NesReadBlock(reader, 0x2000, NesMemory::Character, read, false);
  EXPECT_TRUE(std::equal(read.begin(), read.end(), image.chr.begin() + 3 * 0x2000));
}

// Sizes a board cannot serve are refused before a byte is saved.
TEST(NesBoardRefusal, SizesTheBoardCannotServe) {
  struct Case {
    int mapper;
    const char *prgBanks, *prgKb, *chrBanks, *chrKb, *video;
    const char* line;
  } cases[] = {
      {66, "8", "32", "4", " 8", kNesVideoRom,
       "\r\nMapper 66 reaches at most 128 kB of PRG, not 8 banks of 32 kB: the image would not match the "
       "cartridge, nothing was saved.\r\n"},
      {206, "4", "16", "16", " 8", kNesVideoRom,
       "\r\nMapper 206 reaches at most 64 kB of CHR, not 16 banks of 8 kB: the image would not match the "
       "cartridge, nothing was saved.\r\n"},
      {66, "4", "16", "2", " 8", kNesVideoRom,
       "\r\nMapper 66 cannot select PRG banks of 16 kB: the image would not match the cartridge, nothing was "
       "saved.\r\n"},
      {21, "8", "16", "32", " 4", kNesVideoRom,
       "\r\nMapper 21 cannot select CHR banks of 4 kB: the image would not match the cartridge, nothing was "
       "saved.\r\n"},
      {13, "2", "32", "1", " 8", kNesVideoRam,
       "\r\nMapper 13 does not switch PRG banks, so 2 of them cannot be read: nothing was saved.\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    NesBench bench(sim::MakeNesDemo(c.mapper));
    FakeHost h;
    testing::SetNesBoxes(h, c.mapper, c.video);
    h.SetText(IDC_NES_PRG_BANKS, c.prgBanks);
    h.SetText(IDC_NES_PRG_BANK_SIZE, c.prgKb);
    h.SetText(IDC_NES_CHR_BANKS, c.chrBanks);
    h.SetText(IDC_NES_CHR_BANK_SIZE, c.chrKb);
    h.SetText(IDC_NES_SUBMAPPER, "0");
    std::string path = dir.Dir() + "/refused" + std::to_string(c.mapper) + c.chrKb[1] + ".nes";
    h.SetText(IDC_NES_FILENAME, path);
    EXPECT_FALSE(testing::RunNesJob(h, kNesSaving, NesSaveJob(kVerifyNone))) << c.mapper;
    std::string status = h.Pane(IDC_NES_STATUS);
    EXPECT_NE(status.find(c.line), std::string::npos) << status;
    EXPECT_NE(status.find("-------- Saving terminated at"), std::string::npos);
    EXPECT_EQ(status.find("Reading PRG bank"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
}

// The 100-in-1 board write-protects its character RAM in modes 0 and 3: the
// program banks are read in mode 3, so the character side is readied in mode 1
// before the RAM probe writes to it.
TEST(NesBoardSelect, MulticartCharacterRamTakesWritesOnlyOnceReadied) {
  NesBench bench(sim::MakeNesDemo(15, 128, 0));
  FakeHost host;
  NesReader reader{host, kVerifyNone, 1};
  NesSetupPorts();
  NesSelectBank(reader, Board(15), 2, NesMemory::Program);
  NesWriteChr(0x0010, 0xA5);
  EXPECT_EQ(bench.Extension().Chr()[0x10], 0x00);  // mode 3: protected
  NesSelectBank(reader, Board(15), 0, NesMemory::Character);
  NesWriteChr(0x0010, 0xA5);
  EXPECT_EQ(bench.Extension().Chr()[0x10], 0xA5);
  EXPECT_EQ(NesDetectVideoRam(reader, Board(15)), 1);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardBench, DemoCartridgesPresetsAndFiles) {
  for (int mapper : {11, 13, 15, 16, 18, 21, 22, 23, 24, 25, 26, 32, 33, 66, 71, 206}) {
    sim::NesImage image = sim::MakeNesDemo(mapper);
    // Every 8 kB of program ROM and every 1 kB of character ROM differs.
    std::set<std::string> banks;  // (strings: GCC 12 misreads a set of byte vectors at -O3)
    for (size_t b = 0; b < image.prg.size(); b += 0x2000)
      banks.emplace(reinterpret_cast<const char*>(image.prg.data() + b), size_t{0x2000});
    for (size_t b = 0; b < image.chr.size(); b += 0x400)
      banks.emplace(reinterpret_cast<const char*>(image.chr.data() + b), size_t{0x400});
    EXPECT_EQ(banks.size(), image.prg.size() / 0x2000 + image.chr.size() / 0x400) << mapper;
    // The iNES file carries the mapper's high four bits in flags 7 and reads back.
    sim::NesImage back;
    std::string error;
    ASSERT_TRUE(sim::ParseINes(sim::INesBytes(image), back, error)) << error;
    EXPECT_EQ(back.mapper, mapper);
    EXPECT_EQ(back.prg, image.prg);
    EXPECT_EQ(back.chr, image.chr);
    EXPECT_EQ(back.chrRamBytes, image.chrRamBytes);
  }
  sim::Bench bench;
  std::string error;
  struct Case {
    const char* preset;
    const char* describe;
  } cases[] = {
      {"nes:demo:23,sub=2", "NES extension, mapper 23 (VRC4e), 128 kB PRG ROM, 64 kB CHR ROM"},
      {"nes:demo:25,sub=3,prg=128,chr=256",
       "NES extension, mapper 25 (VRC2c), 128 kB PRG ROM, 256 kB CHR ROM"},
      {"nes:demo:21", "NES extension, mapper 21 (VRC4a), 128 kB PRG ROM, 64 kB CHR ROM"},
      {"nes:demo:13", "NES extension, mapper 13 (CPROM), 32 kB PRG ROM, 16 kB CHR RAM"},
      {"nes:demo:206", "NES extension, mapper 206 (Namco 118 (DxROM)), 64 kB PRG ROM, 32 kB CHR ROM"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(bench.Apply(c.preset, error)) << c.preset << ": " << error;
    EXPECT_EQ(bench.Plugged()->Describe(), c.describe);
  }
  for (const char* bad : {"nes:demo:14", "nes:demo:23,sub=16", "nes:demo:23,sub=x"}) {
    EXPECT_FALSE(bench.Apply(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // A mapper the bench lacks: the refusal names every one it has, in number order.
  ASSERT_FALSE(bench.Apply("nes:demo:14", error));
  const size_t from = error.find(": ");
  ASSERT_NE(from, std::string::npos) << error;
  std::vector<int> named;
  for (size_t at = from + 2; at < error.size();) {
    const size_t end = error.find_first_not_of("0123456789", at);
    named.push_back(std::stoi(error.substr(at, end - at)));
    at = end == std::string::npos ? end : error.find_first_of("0123456789", end);
  }
  std::set<int> benchMappers;
  for (const sim::NesBenchBoard& b : sim::NesBenchBoards()) benchMappers.insert(b.mapper);
  EXPECT_EQ(named, std::vector<int>(benchMappers.begin(), benchMappers.end())) << error;
  EXPECT_NE(error.find(" or " + std::to_string(*benchMappers.rbegin())), std::string::npos) << error;
}

// Boards with registers below the program ROM, tile latches and work RAM.

sim::NesImage WithWorkRam(sim::NesImage image, uint32_t bytes = 0x2000) {
  image.prgRamBytes = bytes;
  image.battery = true;
  return image;
}

TEST(NesBoardCycles, WriteBelowTheRomKeepsTheSelectHigh) {
  NesBench bench(sim::MakeNesDemo(5));
  NesSetupPorts();
  bench.Trace().Clear();
  NesWriteLow(0x5115, 0x82);
  // Clock low with every select released, the address and data out, then CPU_RW
  // low, clock up, clock down (the chip samples), CPU_RW up, data port to input,
  // clock up: the control port runs 0xEF E7 F7 E7 EF FF, bit 2 (PRG_SEL) never low.
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x306, 0xEF), W(0x303, 0x80), W(0x301, 0x51), W(0x300, 0x15),
                                         W(0x302, 0x82), W(0x307, 0x06), W(0x307, 0x09), W(0x307, 0x08),
                                         W(0x307, 0x07), W(0x303, 0x89), W(0x307, 0x09)}));
  EXPECT_EQ(bench.Fixture().Card().Lines().level[PPI_B_PORT_C], 0xFF);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardCycles, WorkRamReadAndWrite) {
  sim::NesImage image = WithWorkRam(sim::MakeNesDemo(10));  // MMC4: the RAM is always on
  NesBench bench(image);
  NesSetupPorts();
  bench.Trace().Clear();
  NesSelectWorkRead();
  const uint8_t old = bench.Extension().PrgRam()[0x1234];
  EXPECT_EQ(NesReadWork(0x7234), old);
  // The control port holds 0xFF (every select released) from the set-up: only the
  // address moves before the read.
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x301, 0x72), W(0x300, 0x34), R(0x302, old)}));
  NesWriteLow(0x7234, uint8_t(~old));
  EXPECT_EQ(bench.Extension().PrgRam()[0x1234], uint8_t(~old));
  // Only the addressed byte changed: no other cycle reached the RAM.
  int changed = 0;
  NesBench fresh(image);
  for (size_t i = 0; i < image.prgRamBytes; ++i)
    changed += bench.Extension().PrgRam()[i] != fresh.Extension().PrgRam()[i];
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardCycles, ProgramWritesAtTheTopLeaveTheWorkRamAlone) {
  // 0xE000-0xFFFF share A13 and A14 with the RAM at 0x6000-0x7FFF: a clock that
  // rose before the select fell would be a RAM write cycle.
  sim::NesImage image = WithWorkRam(sim::MakeNesDemo(10));
  NesBench bench(image);
  NesSetupPorts();
  const std::vector<uint8_t> before = bench.Extension().PrgRam();
  for (uint32_t a : {0xE000u, 0xF234u, 0xFFFFu, 0x7FFFu}) NesWritePrg(a, 0x5A);
  EXPECT_TRUE(bench.Extension().PrgRam() == before);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardCycles, LatchTripIsOneCleanCharacterRead) {
  sim::NesImage image = sim::MakeNesDemo(9);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  // Bank 1 behind the first register of the low window, bank 2 behind the second.
  NesWritePrg(0xB000, 1);
  NesWritePrg(0xC000, 2);
  bench.Trace().Clear();
  NesTripChrLatch(0x0FD8);
  // The program writes left every select released (0xFF): the address, /RD low, the
  // read, /RD high.
  auto t = bench.Trace().Accesses();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(std::vector<sim::BusAccess>(t.begin(), t.begin() + 3),
            (std::vector<sim::BusAccess>{W(0x301, 0x0F), W(0x300, 0xD8), W(0x307, 0x00)}));
  EXPECT_FALSE(t[3].write);
  EXPECT_EQ(t[3].port, 0x305);
  EXPECT_EQ(t[4], W(0x307, 0x01));
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0010, NesMemory::Character), image.chr[0x1000 + 0x10]);
  NesTripChrLatch(0x0FE8);
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0010, NesMemory::Character), image.chr[0x2000 + 0x10]);
  // The switch comes after the read: the tile itself still reads from the old bank.
  NesTripChrLatch(0x0FD8);
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0FE8, NesMemory::Character), image.chr[0x1000 + 0xFE8]);
  EXPECT_EQ(NesReadByte(reader, 0x0010, NesMemory::Character), image.chr[0x2000 + 0x10]);
}

// The cycles of a trace: program writes (P), writes below the ROM (L) and latch
// trips (T), in order.
struct Cycle {
  char kind;
  uint32_t address;
  uint8_t value;
  bool operator==(const Cycle&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cycle& c) {
  return os << c.kind << Format("(%04X,%02X)", c.address, c.value);
}

std::vector<Cycle> Cycles(const std::vector<sim::BusAccess>& t, size_t& accesses) {
  std::vector<Cycle> out;
  accesses = 0;
  // What the address ports hold: a trip writes only the half of the address that
  // changes, and a mode word sets both to 0.
  uint8_t high = 0, low = 0;
  const auto follow = [&](const sim::BusAccess& a) {
    if (!a.write) return;
    if (a.port == 0x301) high = a.value;
    if (a.port == 0x300) low = a.value;
    if (a.port == 0x303 && (a.value & 0x80)) high = low = 0;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const auto address = [&](size_t at) { return uint32_t(t[at].value << 8 | t[at + 1].value); };
    if (i + 12 < t.size() && t[i] == W(0x306, 0xEF) && t[i + 1] == W(0x303, 0x80) && t[i + 6] == W(0x307, 0x04)) {
      out.push_back({'P', address(i + 2), t[i + 4].value});
      accesses += 13;
      for (size_t k = i; k <= i + 12; ++k) follow(t[k]);
      i += 12;
      continue;
    }
    if (i + 10 < t.size() && t[i] == W(0x306, 0xEF) && t[i + 1] == W(0x303, 0x80) && t[i + 6] == W(0x307, 0x09)) {
      out.push_back({'L', address(i + 2), t[i + 4].value});
      accesses += 11;
      for (size_t k = i; k <= i + 10; ++k) follow(t[k]);
      i += 10;
      continue;
    }
    // A latch trip: its selects released (0xFF) where they were not already, the
    // address ports that change, /RD low, the read, /RD high.
    size_t j = i;
    if (j < t.size() && t[j] == W(0x306, 0xFF)) ++j;
    if (j < t.size() && t[j].write && t[j].port == 0x301) ++j;
    if (j < t.size() && t[j].write && t[j].port == 0x300) ++j;
    if (j + 2 < t.size() && t[j] == W(0x307, 0x00) && !t[j + 1].write && t[j + 1].port == 0x305 &&
        t[j + 2] == W(0x307, 0x01)) {
      for (size_t k = i; k < j; ++k) follow(t[k]);
      out.push_back({'T', uint32_t(high << 8 | low), 0});
      accesses += j + 3 - i;
      i = j + 2;
      continue;
    }
    follow(t[i]);
  }
  return out;
}

TEST(NesBoardSelection, MapperThirtyFourProgramBanksReachBothWirings) {
  for (int chrKb : {0, 16}) {  // BNROM (character RAM), NINA-001
    sim::NesImage image = sim::MakeNesDemo(34, chrKb ? 64 : 128, chrKb);
    NesBench bench(image);
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    NesCartridgeInfo info;
    info.mapper = 34;
    bench.Trace().Clear();
    NesSelectBank(reader, info, 1, NesMemory::Program);
    auto trace = bench.Trace().Accesses();
    size_t accesses = 0;
    std::vector<Cycle> cycles = Cycles(trace, accesses);
    ASSERT_EQ(cycles.size(), 2u) << chrKb;
    EXPECT_EQ(cycles[0], (Cycle{'L', 0x7FFD, 1}));
    // The latch write goes where the bank in place holds the byte 1 (BNROM: still
    // bank 0; NINA-001 already switched by its register): no conflict.
    EXPECT_EQ(cycles[1].kind, 'P');
    EXPECT_EQ(cycles[1].value, 1);
    EXPECT_EQ(image.prg[(chrKb ? 0x8000u : 0u) + (cycles[1].address & 0x7FFF)], 1);
    EXPECT_GE(cycles[1].address, 0xC000u);
    EXPECT_EQ(NesReadByte(reader, 0x0123, NesMemory::Program), image.prg[0x8000 + 0x123]) << chrKb;
    EXPECT_EQ(host.Pane(IDC_NES_STATUS), Format("%06X <- 1\r\n", cycles[1].address));
  }
}

TEST(NesBoardSelection, RegistersBelowTheRomNeedTheirOwnCycle) {
  // MMC5 and NINA-001 ignore the program write cycle: their registers are only
  // reached with the select high.
  for (int mapper : {5, 34}) {
    sim::NesImage image = sim::MakeNesDemo(mapper, 128, 64);
    NesBench bench(image);
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    const uint32_t reg = mapper == 5 ? 0x5127 : 0x7FFE;
    NesWriteLow(mapper == 5 ? 0x5101 : 0x7FFF, 0);
    NesWritePrg(reg, 3);
    NesSelectRead(NesMemory::Character);
    EXPECT_EQ(NesReadByte(reader, 0x0005, NesMemory::Character), image.chr[0x0005]) << mapper;
    NesWriteLow(reg, mapper == 5 ? 3 : 6);
    NesSelectRead(NesMemory::Character);
    EXPECT_EQ(NesReadByte(reader, 0x0005, NesMemory::Character), image.chr[3 * 0x2000 + 5]) << mapper;
  }
}

// A random image, saved with the boxes at "??" or with every size given, at each
// verify level: the file equals the image byte for byte.
struct Trip {
  const char* name;
  int mapper;
  int prgKb, chrKb;  // chrKb 0: character RAM
};
const Trip kTrips[] = {
    {"mmc5 smallest", 5, 128, 128},     {"mmc5 largest", 5, 1024, 1024},
    {"mmc5 chr ram", 5, 128, 0},        {"mmc2 smallest", 9, 64, 32},
    {"mmc2 largest", 9, 128, 128},      {"mmc4 smallest", 10, 128, 64},
    {"mmc4 largest", 10, 256, 128},     {"namco 163 smallest", 19, 128, 128},
    {"namco 163 largest", 19, 512, 256}, {"bnrom smallest", 34, 32, 0},
    {"bnrom largest", 34, 512, 0},      {"nina-001 smallest", 34, 32, 16},
    {"nina-001 largest", 34, 64, 64},   {"fme-7 smallest", 69, 128, 128},
    {"fme-7 largest", 69, 512, 256},    {"fme-7 chr ram", 69, 128, 0},
};
struct BankKb {
  int mapper, prg, chr;
};
constexpr BankKb kBankKb[] = {{5, 16, 8}, {9, 8, 8}, {10, 16, 8}, {19, 16, 8}, {34, 32, 8}, {69, 16, 8}};

class NesBoardTrip : public ::testing::TestWithParam<std::tuple<int, int, bool>> {
 private:
  testing::WorkingTempDir dir_;
};

TEST_P(NesBoardTrip, TheFileEqualsTheImage) {
  const auto [index, verify, given] = GetParam();
  const Trip& c = kTrips[index];
  SCOPED_TRACE(Format("%s, verify %d, %s", c.name, verify, given ? "sizes given" : "probed"));
  sim::NesImage image = sim::MakeNesDemo(c.mapper, c.prgKb, c.chrKb);
  image.vertical = index % 2 == 0;
  NesBench bench(image);
  bench.Untraced();
  FakeHost h;
  testing::SetNesBoxes(h, c.mapper);
  h.SetText(IDC_NES_MIRRORING, image.vertical ? kNesVertical : kNesHorizontal);
  int prgBankKb = 0, chrBankKb = 0;
  for (const BankKb& b : kBankKb)
    if (b.mapper == c.mapper) prgBankKb = b.prg, chrBankKb = b.chr;
  if (given) {
    h.SetText(IDC_NES_PRG_BANKS, Format("%d", c.prgKb / prgBankKb));
    h.SetText(IDC_NES_PRG_BANK_SIZE, Format("%2d", prgBankKb));
    h.SetText(IDC_NES_CHR_BANKS, Format("%d", c.chrKb ? c.chrKb / chrBankKb : 0));
    h.SetText(IDC_NES_CHR_BANK_SIZE, Format("%2d", chrBankKb));
    h.SetText(IDC_NES_VIDEO_MEMORY, c.chrKb ? kNesVideoRom : kNesVideoRam);
  }
  h.SetText(IDC_NES_FILENAME, "board");
  ASSERT_TRUE(testing::RunNesJob(h, kNesSaving, NesSaveJob(VerifyLevel(verify)))) << h.Pane(IDC_NES_STATUS);
  EXPECT_TRUE(testing::ReadFileBytes("board.nes") == sim::INesBytes(image));
  const std::string stats = h.Pane(IDC_NES_STATISTICS);
  EXPECT_NE(stats.find(Format("Number Of Program Banks: %d\r\nSize Of Program Banks: %d\r\n", c.prgKb / prgBankKb,
                              prgBankKb)),
            std::string::npos)
      << stats;
  if (c.chrKb) {
    EXPECT_NE(stats.find(Format("Number Of Character Banks: %d\r\n", c.chrKb / chrBankKb)), std::string::npos);
  }
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

// Every verify level with probing and with sizes given; the largest images (up to
// 2 MB read twice over) once per level, probing and given sizes taking turns.
std::vector<std::tuple<int, int, bool>> TripRuns() {
  std::vector<std::tuple<int, int, bool>> runs;
  for (int i = 0; i < int(sizeof kTrips / sizeof kTrips[0]); ++i) {
    const bool largest = std::string(kTrips[i].name).find("largest") != std::string::npos;
    for (int level : {kVerifyNone, kVerifyOnce, kVerifyTwice})
      for (bool given : {false, true})
        if (!largest || given == (level == kVerifyOnce)) runs.emplace_back(i, level, given);
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, NesBoardTrip, ::testing::ValuesIn(TripRuns()));

// Headers against byte strings written out from the iNES 1.0 and NES 2.0 layouts:
// "NES" 0x1A; PRG ROM in 16 kB and CHR ROM in 8 kB units (low bytes); flags 6
// (mapper bits 0-3 high, four-screen 0x08, trainer 0x04, battery 0x02, vertical
// 0x01); flags 7 (mapper bits 4-7 high; NES 2.0: bits 2-3 = 10); NES 2.0 byte 8
// (submapper high, mapper bits 8-11 low), byte 9 (CHR then PRG size high nibbles),
// bytes 10 and 11 (battery / volatile PRG RAM, CHR RAM as 64 << n).
TEST(NesBoardHeaders, INesAndNes2Bytes) {
  struct Case {
    const char* name;
    NesCartridgeInfo info;
    bool nes2, vertical, battery;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"fme-7 ines", {69, 8, 16, 16, 8, 0, 0}, false, true, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x53, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"fme-7 nes2", {69, 8, 16, 16, 8, 0, 0}, true, true, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x53, 0x48, 0x00, 0x00, 0x70, 0x00, 0, 0, 0, 0}},
      {"namco 163 ines", {19, 32, 16, 32, 8, 0, 0}, false, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x20, 0x20, 0x30, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"bnrom nes2 submapper 2", {34, 16, 32, 0, 8, 1, 2}, true, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x20, 0x00, 0x20, 0x28, 0x20, 0x00, 0x00, 0x07, 0, 0, 0, 0}},
      // NINA-001 (character ROM) carries 8 kB of work RAM without a battery.
      {"nina-001 nes2 submapper 1", {34, 2, 32, 8, 8, 0, 1}, true, true, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x04, 0x08, 0x21, 0x28, 0x10, 0x00, 0x07, 0x00, 0, 0, 0, 0}},
      {"mmc5 nes2 battery", {5, 64, 16, 128, 8, 0, 0}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x40, 0x80, 0x52, 0x08, 0x00, 0x00, 0x70, 0x00, 0, 0, 0, 0}},
      {"mmc2 eight kB banks", {9, 16, 8, 32, 4, 0, 0}, false, true, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x91, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 255 banks of 32 kB: 510 units of 16 kB, beyond one byte.
      {"nes2 high nibbles", {34, 255, 32, 255, 8, 0, 0}, true, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0xFE, 0xFF, 0x20, 0x28, 0x00, 0x01, 0x07, 0x00, 0, 0, 0, 0}},
      // The RAM kinds the records know.
      // The MMC1 boards are told by their RAM sizes, not by a submapper.
      {"sorom nes2 battery", {1, 16, 16, 0, 4, 1, 2}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x00, 0x12, 0x08, 0x00, 0x00, 0x77, 0x07, 0, 0, 0, 0}},
      {"sxrom nes2 battery", {1, 32, 16, 0, 4, 1, 4}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x20, 0x00, 0x12, 0x08, 0x00, 0x00, 0x90, 0x07, 0, 0, 0, 0}},
      {"mmc6 nes2 battery", {4, 8, 16, 16, 8, 0, 1}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x42, 0x08, 0x10, 0x00, 0x40, 0x00, 0, 0, 0, 0}},
      {"mmc4 nes2 without battery", {10, 8, 16, 8, 8, 0, 0}, true, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x08, 0xA0, 0x08, 0x00, 0x00, 0x07, 0x00, 0, 0, 0, 0}},
      {"cprom nes2", {13, 1, 32, 0, 8, 1, 0}, true, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x02, 0x00, 0xD0, 0x08, 0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0}},
      // The Namco 163's chip RAM is the battery flag alone.
      {"namco 163 chip ram nes2 battery", {19, 8, 16, 16, 8, 0, 1}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x32, 0x18, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
      {"bandai lz93d50 eeprom nes2 battery", {16, 16, 16, 32, 8, 0, 5}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x20, 0x02, 0x18, 0x50, 0x00, 0x20, 0x00, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FakeHost h;
    h.SetChecked(IDC_NES_NES2, c.nes2);
    h.SetChecked(IDC_NES_BATTERY, c.battery);
    h.SetText(IDC_NES_MIRRORING, c.vertical ? kNesVertical : kNesHorizontal);
    uint8_t header[16];
    NesBuildHeader(h, c.info, header);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 16), c.bytes) << c.name;
  }
}

TEST(NesBoardHeaders, SavedWithANes2Header) {
  testing::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  testing::PinTime();
  sim::NesImage image = sim::MakeNesDemo(19, 128, 128);
  NesBench bench(image);
  bench.Untraced();
  FakeHost h;
  testing::SetNesBoxes(h, 19);
  h.SetChecked(IDC_NES_NES2, true);
  h.SetChecked(IDC_NES_BATTERY, true);
  h.SetText(IDC_NES_FILENAME, "n163");
  ASSERT_TRUE(testing::RunNesJob(h, kNesSaving, NesSaveJob(kVerifyNone))) << h.Pane(IDC_NES_STATUS);
  std::vector<uint8_t> want = {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x32, 0x18, 0x00, 0x00, 0x70, 0x00, 0, 0, 0, 0};
  want.insert(want.end(), image.prg.begin(), image.prg.end());
  want.insert(want.end(), image.chr.begin(), image.chr.end());
  EXPECT_TRUE(testing::ReadFileBytes("n163.nes") == want);
  std::filesystem::current_path(previous);
}

TEST(NesBoardHeaders, AnOddCountOfEightKilobyteBanksIsRefusedForAHeader) {
  NesCartridgeInfo info{9, 3, 8, 4, 8, 0, 0};
  std::string why;
  EXPECT_FALSE(NesImageSizeFits(info, true, why));
  EXPECT_EQ(why, "3 program banks of 8 kB (24 kB) are not a whole number of the header's 16 kB units.\r\n");
  EXPECT_FALSE(NesWholeHeaderUnits(info, why));
  EXPECT_TRUE(NesImageSizeFits(info, false, why));  // a raw image holds them
  info.prgBanks = 4;
  EXPECT_TRUE(NesImageSizeFits(info, true, why));
}

}  // namespace
}  // namespace ostrel
