// Faults at the cartridge's contacts on the bench: each changes what the
// cartridge's chips see and drive, and nothing on the card's side.
#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "card/CardIo.h"
#include "gb/GbBus.h"
#include "nes/NesBus.h"
#include "sim/Bench.h"
#include "sim/GbExtension.h"
#include "sim/NesExtension.h"
#include "sim/NesImage.h"
#include "sim/NesMapper.h"
#include "sim/SnesCartridge.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"

namespace ostrel {
namespace {

using testing::BenchFixture;

std::vector<uint32_t> Spans(std::initializer_list<std::pair<uint32_t, uint32_t>> spans) {
  std::vector<uint32_t> out;
  for (const auto& [start, count] : spans)
    for (uint32_t i = 0; i < count; ++i) out.push_back(start + i);
  return out;
}

// One system's cartridge reached through its own bus cycles: ROM reads at
// cartridge addresses, and where each address lands in the ROM image.
struct System {
  const char* name;
  const char* cartridge;  // the preset the faults are added to
  const char* empty;      // the adapter without a cartridge
  void (*setup)();
  uint8_t (*read)(uint32_t address);
  const std::vector<uint8_t>& (*rom)(sim::Extension& extension);
  size_t (*romOffset)(uint32_t address, size_t romBytes);
  std::vector<uint32_t> addresses;
  std::vector<int> openLines;  // address lines worth opening over `addresses`
};

const std::vector<System>& Systems() {
  static const std::vector<System> systems = {
      {"NES",
       "nes:demo:0",
       "nes:none",
       [] {
         NesSetupPorts();
         NesSelectRead(NesMemory::Program);
       },
       [](uint32_t a) { return NesReadOnce(a, NesMemory::Program); },
       [](sim::Extension& e) -> const std::vector<uint8_t>& {
         return dynamic_cast<sim::NesExtension&>(e).Image().prg;
       },
       [](uint32_t a, size_t) { return size_t{a & 0x7FFF}; },
       Spans({{0x0000, 32}, {0x2FF0, 32}, {0x4100, 16}, {0x7FF0, 16}}),
       {3, 13, 14}},
      {"Game Boy",
       "gb:demo:rom",
       "gb:empty",
       [] {
         GbSetupPorts();
         GbBeginReading();
       },
       [](uint32_t a) { return static_cast<uint8_t>(GbReadByte(int(a))); },
       [](sim::Extension& e) -> const std::vector<uint8_t>& {
         return dynamic_cast<sim::GbExtension&>(e).Cartridge()->Rom();
       },
       [](uint32_t a, size_t) { return size_t{a}; },
       Spans({{0x0000, 32}, {0x2FF0, 32}, {0x4100, 16}, {0x7FF0, 16}}),
       {3, 13, 14}},
      {"SNES",
       "snes:demo",
       "snes:empty",
       [] {
         SnesSetupPorts();
         SnesSetCommandBits(kSnesReadRom);
       },
       [](uint32_t a) { return SnesReadByte(a); },
       [](sim::Extension& e) -> const std::vector<uint8_t>& {
         return dynamic_cast<sim::SnesExtension&>(e).Cartridge()->Rom();
       },
       // LoROM: bank and A0-A14; A15 is not on the ROM.
       [](uint32_t a, size_t bytes) {
         return sim::SnesCartridge::MirroredOffset(((a >> 16) & 0x7F) << 15 | (a & 0x7FFF), bytes);
       },
       Spans({{0x008000, 32}, {0x01AFF0, 32}, {0x3F8100, 16}, {0x6DFFF0, 16}}),
       {3, 16, 21}},
  };
  return systems;
}

sim::Extension& Plugged(BenchFixture& bench) {
  return *bench.Bench().Plugged();
}

// A group of shorted lines reads the AND of them all.
uint8_t Wired(uint8_t byte, uint8_t group) {
  return (byte & group) == group ? byte : static_cast<uint8_t>(byte & ~group);
}

struct DataCase {
  const char* faults;
  uint8_t (*expect)(uint8_t byte);
};
const DataCase kDataCases[] = {
    {"dstuck0=3", [](uint8_t b) { return uint8_t(b & ~0x08); }},
    {"dstuck1=6", [](uint8_t b) { return uint8_t(b | 0x40); }},
    {"dshort=1+2", [](uint8_t b) { return Wired(b, 0x06); }},
    {"dshort=0+1,dshort=7+1", [](uint8_t b) { return Wired(b, 0x83); }},
    {"dshort=0+1,dshort=2+3,dshort=1+2", [](uint8_t b) { return Wired(b, 0x0F); }},
    {"dstuck0=2,dshort=5+2", [](uint8_t b) { return uint8_t(b & ~0x24); }},
    {"dstuck1=0,dstuck0=7", [](uint8_t b) { return uint8_t((b | 0x01) & 0x7F); }},
};

TEST(CartridgeFaults, DataLinesChangeEveryByteRead) {
  for (const System& system : Systems())
    for (const DataCase& c : kDataCases) {
      SCOPED_TRACE(std::string(system.name) + " " + c.faults);
      BenchFixture bench(std::string(system.cartridge) + "," + c.faults);
      system.setup();
      const auto& rom = system.rom(Plugged(bench));
      for (uint32_t a : system.addresses)
        ASSERT_EQ(system.read(a), c.expect(rom[system.romOffset(a, rom.size())])) << std::hex << a;
    }
}

// A stuck line is held by the cartridge itself, driven or not.
TEST(CartridgeFaults, AStuckLineHoldsWhereNoChipDrives) {
  for (const char* faults : {"", ",dstuck0=3"}) {
    SCOPED_TRACE(faults);
    const uint8_t floating = *faults ? 0xF7 : 0xFF;
    {
      BenchFixture bench(std::string("gb:demo:rom") + faults);
      GbSetupPorts();  // the read enable stays high
      EXPECT_EQ(GbReadByte(0x0147), floating);
    }
    {
      BenchFixture bench(std::string("snes:demo") + faults);
      SnesSetupPorts();
      SnesSetCommandBits(kSnesLinesReleased);
      EXPECT_EQ(SnesReadByte(0x008000), floating);
    }
    BenchFixture bench(std::string("nes:demo:0") + faults);
    NesSetupPorts();
    NesSelectWorkRead();  // the select high, and no work RAM on the board
    EXPECT_EQ(NesReadWork(0x6000), floating);
  }
}

TEST(CartridgeFaults, AnOpenAddressLineIsLowForEveryChip) {
  for (const System& system : Systems())
    for (int line : system.openLines) {
      SCOPED_TRACE(std::string(system.name) + " aopen=" + std::to_string(line));
      BenchFixture bench(std::string(system.cartridge) + ",aopen=" + std::to_string(line));
      system.setup();
      const auto& rom = system.rom(Plugged(bench));
      for (uint32_t a : system.addresses)
        ASSERT_EQ(system.read(a), rom[system.romOffset(a & ~(1u << line), rom.size())]) << std::hex << a;
    }
}

TEST(CartridgeFaults, APulledCartridgeFloatsOrHoldsTheLastByte) {
  const struct {
    const char* faults;
    size_t reads;  // before the cartridge is gone
    bool hold;
  } cases[] = {{"pull=5", 5, false}, {"pullhold=5", 5, true}, {"pull=0", 0, false}, {"pullhold=0", 0, true}};
  for (const System& system : Systems())
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(system.name) + " " + c.faults);
      BenchFixture bench(std::string(system.cartridge) + "," + c.faults);
      system.setup();
      const auto& rom = system.rom(Plugged(bench));
      uint8_t last = 0xFF;  // nothing read yet: the pull-ups
      for (size_t i = 0; i < 12; ++i) {
        const uint32_t a = system.addresses[i];
        const uint8_t byte = rom[system.romOffset(a, rom.size())];
        ASSERT_EQ(system.read(a), i < c.reads ? byte : c.hold ? last : 0xFF) << i;
        if (i < c.reads) last = byte;
      }
    }
}

TEST(CartridgeFaults, ASlowRomShowsThePreviousAddressUntilReadAgain) {
  for (const System& system : Systems()) {
    SCOPED_TRACE(system.name);
    BenchFixture bench(std::string(system.cartridge) + ",slow=1");
    system.setup();
    const auto& rom = system.rom(Plugged(bench));
    const uint32_t a[3] = {system.addresses[0], system.addresses[40], system.addresses[70]};
    uint8_t r[3];
    for (int i = 0; i < 3; ++i) r[i] = rom[system.romOffset(a[i], rom.size())];
    ASSERT_TRUE(r[0] != r[1] && r[1] != r[2] && r[0] != r[2]);
    const struct {
      int at, byte;
    } reads[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 0}};
    for (const auto& step : reads) ASSERT_EQ(system.read(a[step.at]), r[step.byte]) << step.at;
  }
}

TEST(CartridgeFaults, AnEmptySlotTakesFaultsAndFloats) {
  for (const System& system : Systems()) {
    SCOPED_TRACE(system.empty);
    BenchFixture bench(std::string(system.empty) + ",dstuck0=0,dshort=1+2,aopen=3,pullhold=1,slow=1");
    system.setup();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(system.read(system.addresses[i]), 0xFF);
  }
}

// The card drives the same lines whatever the cartridge's contacts do.
TEST(CartridgeFaults, TheCardsLinesStayAsTheyAre) {
  const auto run = [](const System& system, const std::string& preset) {
    BenchFixture bench(preset);
    std::vector<sim::CardLines> lines;
    system.setup();
    for (size_t i = 0; i < 16; ++i) {
      system.read(system.addresses[i * 5]);
      lines.push_back(bench.Card().Lines());
    }
    return lines;
  };
  for (const System& system : Systems()) {
    const auto clean = run(system, system.cartridge);
    for (const char* faults : {"dstuck0=0,dstuck1=7,dshort=2+3", "aopen=3,aopen=0", "pullhold=2", "slow=1"}) {
      SCOPED_TRACE(std::string(system.name) + " " + faults);
      const auto faulty = run(system, std::string(system.cartridge) + "," + faults);
      for (size_t i = 0; i < clean.size(); ++i) {
        EXPECT_EQ(faulty[i].level, clean[i].level) << i;
        EXPECT_EQ(faulty[i].output, clean[i].output) << i;
      }
    }
  }
}

// The RAM of each system, written by its own write cycle.
struct RamSystem {
  const char* name;
  const char* cartridge;
  void (*write)(uint32_t cell, uint8_t value);
  std::vector<uint8_t> (*cells)(sim::Extension& extension);
};

const RamSystem kRamSystems[] = {
    {"NES", "nes:demo:10,wram=8",
     [](uint32_t cell, uint8_t value) {
       NesSetupPorts();
       NesWriteLow(0x6000 + cell, value);
     },
     [](sim::Extension& e) { return dynamic_cast<sim::NesExtension&>(e).PrgRam(); }},
    {"Game Boy", "gb:demo:mbc1",
     [](uint32_t cell, uint8_t value) {
       GbSetupPorts();
       GbEnableRam();
       GbWriteRamByte(value, int(0xA000 + cell));
     },
     [](sim::Extension& e) { return dynamic_cast<sim::GbExtension&>(e).Cartridge()->RamImage(); }},
    {"SNES", "snes:demo",
     [](uint32_t cell, uint8_t value) {
       SnesSetupPorts();
       SnesHeader[21] = 0x20;  // LoROM
       SnesWriteByte(value, 0x700000 + cell);
     },
     [](sim::Extension& e) { return dynamic_cast<sim::SnesExtension&>(e).Cartridge()->Ram().Bytes(); }},
};

TEST(CartridgeFaults, RamCellsTakeWhatTheirContactsCarry) {
  const struct {
    const char* faults;
    uint32_t cell;
    uint8_t value;
    int lands;  // the cell written, -1 for none
    uint8_t stored;
  } cases[] = {
      {"", 0x10, 0x5A, 0x10, 0x5A},
      {"dstuck1=4", 0x10, 0x00, 0x10, 0x10},  // the Game Boy's RAM enable 0x0A still reads 0x1A
      {"dstuck0=0", 0x11, 0xFF, 0x11, 0xFE},
      {"dshort=4+5", 0x12, 0x10, 0x12, 0x00},
      {"aopen=4", 0x13, 0x5A, 0x03, 0x5A},
      {"aopen=11", 0x0813, 0xA5, 0x0013, 0xA5},
      {"pull=0", 0x14, 0x5A, -1, 0},
      {"pullhold=0", 0x14, 0x5A, -1, 0},
  };
  for (const RamSystem& system : kRamSystems)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(system.name) + " " + c.faults);
      BenchFixture bench(std::string(system.cartridge) + (*c.faults ? "," : "") + c.faults);
      std::vector<uint8_t> expected = system.cells(Plugged(bench));
      ASSERT_GT(expected.size(), 0x813u);
      if (c.lands >= 0) expected[size_t(c.lands)] = c.stored;
      system.write(c.cell, c.value);
      EXPECT_EQ(system.cells(Plugged(bench)), expected);
    }
}

// A bank write with the stuck line, then the banked window's bytes (read through
// the same contacts).
TEST(CartridgeFaults, BankWritesTakeWhatTheirContactsCarry) {
  const struct {
    const char* faults;
    uint32_t bank;  // the bank the write of 2 selects
    uint8_t (*read)(uint8_t byte);
  } cases[] = {
      {"", 2, [](uint8_t b) { return b; }},
      {"dstuck0=1", 0, [](uint8_t b) { return uint8_t(b & ~0x02); }},
      {"dstuck1=0", 3, [](uint8_t b) { return uint8_t(b | 0x01); }},
      {"dshort=1+2", 0, [](uint8_t b) { return Wired(b, 0x06); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("NES ") + c.faults);
    // UxROM's latch takes the written byte ANDed with the ROM's bank table byte.
    BenchFixture bench(std::string("nes:demo:2") + (*c.faults ? "," : "") + c.faults);
    const auto& prg = dynamic_cast<sim::NesExtension&>(Plugged(bench)).Image().prg;
    NesSetupPorts();
    NesWritePrg(0xC002, 2);
    NesSelectRead(NesMemory::Program);
    for (uint32_t i = 0; i < 64; ++i)
      ASSERT_EQ(NesReadOnce(i, NesMemory::Program), c.read(prg[c.bank * 0x4000 + i]));
  }
  const struct {
    const char* faults;
    uint32_t bank;
    uint8_t (*read)(uint8_t byte);
  } gbCases[] = {
      {"", 2, [](uint8_t b) { return b; }},
      {"dstuck0=1", 1, [](uint8_t b) { return uint8_t(b & ~0x02); }},  // bank 0 reads as 1
      {"dstuck1=0", 3, [](uint8_t b) { return uint8_t(b | 0x01); }},
      {"aopen=13", 1, [](uint8_t b) { return b; }},  // 0x2100 reaches the RAM enable register
  };
  for (const auto& c : gbCases) {
    SCOPED_TRACE(std::string("Game Boy ") + c.faults);
    BenchFixture bench(std::string("gb:demo:mbc1") + (*c.faults ? "," : "") + c.faults);
    const auto& rom = dynamic_cast<sim::GbExtension&>(Plugged(bench)).Cartridge()->Rom();
    GbSetupPorts();
    GbBeginReading();
    GbWriteByte(2, kGbRomBankAddress);
    for (uint32_t i = 0; i < 64; ++i)
      ASSERT_EQ(GbReadByte(int(0x4000 + i)), c.read(rom[c.bank * 0x4000 + i]));
  }
}

// The NES cartridge has two buses on the same card lines: the CPU side's faults
// leave the picture side alone, and the other way round.
TEST(CartridgeFaults, NesPictureAndProgramBusesFailApart) {
  const struct {
    const char* faults;
    uint32_t cpuOpen, pictureOpen;
    uint8_t (*program)(uint8_t byte);
  } cases[] = {
      {"aopen=3", 0x0008, 0, [](uint8_t b) { return b; }},
      {"aopen=13", 0x2000, 0, [](uint8_t b) { return b; }},
      {"paopen=3", 0, 0x0008, [](uint8_t b) { return b; }},
      {"paopen=12", 0, 0x1000, [](uint8_t b) { return b; }},
      {"dstuck1=5,dshort=0+7", 0, 0, [](uint8_t b) { return uint8_t(Wired(b, 0x81) | 0x20); }},
  };
  const std::vector<uint32_t> addresses = Spans({{0x0000, 32}, {0x0FF0, 32}, {0x1FF0, 16}, {0x2FF0, 16}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    BenchFixture bench(std::string("nes:demo:0,") + c.faults);
    auto& nes = dynamic_cast<sim::NesExtension&>(Plugged(bench));
    NesSetupPorts();
    NesSelectRead(NesMemory::Program);
    for (uint32_t a : addresses)
      ASSERT_EQ(NesReadOnce(a, NesMemory::Program), c.program(nes.Image().prg[a & ~c.cpuOpen]))
          << std::hex << a;
    NesSelectRead(NesMemory::Character);
    for (uint32_t a : addresses)
      ASSERT_EQ(NesReadOnce(a, NesMemory::Character), (a & 0x2000) ? 0xFF : nes.Chr()[a & ~c.pictureOpen])
          << std::hex << a;
  }
  // The character RAM takes the picture data lines as they are.
  BenchFixture bench("nes:demo:2,dstuck1=4,dstuck0=0");
  NesSetupPorts();
  NesWriteChr(0x0010, 0x01);
  EXPECT_EQ(dynamic_cast<sim::NesExtension&>(Plugged(bench)).Chr()[0x10], 0x01);
}

// Name-table space reads the character memory, and the character RAM takes the
// writes meant for nothing: the parked address (A13 set) no longer keeps it off
// while a mode word drops CHR_WR.
TEST(CartridgeFaults, NesOpenPictureA13LeavesTheCharacterMemoryEnabled) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    const std::string fault = open ? ",paopen=13" : "";
    {
      BenchFixture bench("nes:demo:0" + fault);
      auto& nes = dynamic_cast<sim::NesExtension&>(Plugged(bench));
      NesSetupPorts();
      NesSelectRead(NesMemory::Character);
      for (uint32_t a : {0x0020u, 0x1ABCu})
        EXPECT_EQ(NesReadOnce(0x2000 + a, NesMemory::Character), open ? nes.Chr()[a] : 0xFF);
    }
    BenchFixture bench("nes:demo:2" + fault);
    auto& nes = dynamic_cast<sim::NesExtension&>(Plugged(bench));
    NesSetupPorts();
    NesWriteChr(0x2010, 0x77);
    EXPECT_EQ(nes.Chr()[0x10] != 0, open);
    EXPECT_EQ(nes.StrayWrites() > 0, open);
  }
}

// Both NES data ports count towards a pull, and each bus holds its own last byte.
TEST(CartridgeFaults, NesPullCountsBothDataPorts) {
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold);
    BenchFixture bench(hold ? "nes:demo:0,pullhold=3" : "nes:demo:0,pull=3");
    auto& nes = dynamic_cast<sim::NesExtension&>(Plugged(bench));
    const auto& prg = nes.Image().prg;
    const auto& chr = nes.Chr();
    NesSetupPorts();
    NesSelectRead(NesMemory::Program);
    EXPECT_EQ(NesReadOnce(0x10, NesMemory::Program), prg[0x10]);
    NesSelectRead(NesMemory::Character);
    EXPECT_EQ(NesReadOnce(0x20, NesMemory::Character), chr[0x20]);
    NesSelectRead(NesMemory::Program);
    EXPECT_EQ(NesReadOnce(0x30, NesMemory::Program), prg[0x30]);
    EXPECT_EQ(NesReadOnce(0x40, NesMemory::Program), hold ? prg[0x30] : 0xFF);
    NesSelectRead(NesMemory::Character);
    EXPECT_EQ(NesReadOnce(0x50, NesMemory::Character), hold ? chr[0x20] : 0xFF);
  }
}

// The slow ROM's late byte comes from the bank that stands now; each NES bus has
// its own previous address.
TEST(CartridgeFaults, NesSlowReadsUseTheBanksAsTheyStandNow) {
  {
    BenchFixture bench("nes:demo:2,slow=1");
    const auto& prg = dynamic_cast<sim::NesExtension&>(Plugged(bench)).Image().prg;
    NesSetupPorts();
    NesSelectRead(NesMemory::Program);
    EXPECT_EQ(NesReadOnce(0x0000, NesMemory::Program), prg[0x0000]);
    NesWritePrg(0xC003, 3);
    NesSelectRead(NesMemory::Program);
    EXPECT_EQ(NesReadOnce(0x0001, NesMemory::Program), prg[3 * 0x4000 + 0]);
    EXPECT_EQ(NesReadOnce(0x0001, NesMemory::Program), prg[3 * 0x4000 + 1]);
  }
  BenchFixture bench("nes:demo:0,slow=1");
  auto& nes = dynamic_cast<sim::NesExtension&>(Plugged(bench));
  NesSetupPorts();
  NesSelectRead(NesMemory::Program);
  EXPECT_EQ(NesReadOnce(0x10, NesMemory::Program), nes.Image().prg[0x10]);
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadOnce(0x20, NesMemory::Character), nes.Chr()[0x20]);
  NesSelectRead(NesMemory::Program);
  EXPECT_EQ(NesReadOnce(0x10, NesMemory::Program), nes.Image().prg[0x10]);
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadOnce(0x30, NesMemory::Character), nes.Chr()[0x20]);
}

TEST(CartridgeFaults, PresetsRefuseWhatTheyCannotHave) {
  testing::TempDir dir;
  const std::string file = dir.Path("game.nes");
  ASSERT_TRUE(testing::WriteFileBytes(file, sim::INesBytes(sim::MakeNesDemo(0))));
  const struct {
    std::string preset;
    std::vector<std::string> says;
  } refused[] = {
      {"test,dstuck0=1", {"test preset has no cartridge", "dstuck0="}},
      {"none,slow=1", {"none preset has no cartridge", "slow="}},
      {"nes:none,bogus=1", {"nes:none", "bogus="}},
      {"nes:" + file + ",bogus=1", {"unknown option bogus="}},
      {"nes:" + file + ",prg=64", {"unknown option prg="}},
      {"nes:demo,bogus=1", {"bogus=1"}},
      {"gb:demo,bogus=1", {"bogus"}},
      {"snes:demo,bogus=1", {"bogus"}},
      {"nes:demo,dstuck0=8", {"dstuck0=N", "0 to 7", "'8'"}},
      {"gb:demo,dstuck1=x", {"dstuck1=N", "0 to 7", "'x'"}},
      {"nes:none,dstuck0=9", {"dstuck0=N", "0 to 7"}},
      {"snes:demo,dshort=3", {"dshort=N+M", "0 to 7", "'3'"}},
      {"nes:demo,dshort=3+3", {"dshort=N+M", "different"}},
      {"gb:demo,dshort=1+8", {"dshort=N+M", "'1+8'"}},
      {"nes:demo,aopen=15", {"aopen=N", "0 to 14", "CPU A0-A14", "'15'"}},
      {"snes:demo,aopen=24", {"aopen=N", "0 to 23", "SNES"}},
      {"gb:empty,aopen=16", {"aopen=N", "0 to 15", "Game Boy"}},
      {"nes:demo,paopen=14", {"paopen=N", "0 to 13", "PA0-PA13"}},
      {"snes:demo,paopen=1", {"paopen=N", "SNES cartridge has none"}},
      {"gb:demo,paopen=1", {"paopen=N", "Game Boy cartridge has none"}},
      {"nes:demo,pull=x", {"pull=N", "number of reads", "'x'"}},
      {"gb:demo,pullhold=-1", {"pullhold=N", "number of reads"}},
      {"snes:demo,pull=3,pullhold=4", {"pull=N and pullhold=N"}},
      {"nes:demo,pull=3,pull=4", {"pull=N and pullhold=N"}},
      {"nes:demo,slow=2", {"slow=1", "'2'"}},
      {"gb:demo,slow=", {"slow=1"}},
      {"nes:demo,dstuck0=3,dstuck1=3", {"data line 3", "at 0 and at 1"}},
      {"nes:demo,dstuck0=1,dstuck1=6,dshort=6+1", {"data line 1", "shorted"}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.preset);
    sim::Bench bench;
    std::string error;
    ASSERT_TRUE(bench.Apply("gb:demo", error)) << error;
    const auto before = bench.Plugged();
    EXPECT_FALSE(bench.Apply(r.preset, error));
    for (const std::string& word : r.says) EXPECT_NE(error.find(word), std::string::npos) << error;
    EXPECT_EQ(bench.Plugged(), before);  // nothing changes
  }
  for (const std::string& preset :
       std::vector<std::string>{"nes:none,dstuck0=1,aopen=14,paopen=13,pull=0,slow=1",
                                "nes:" + file + ",dshort=0+1", "snes:empty,aopen=23", "gb:empty,pullhold=2",
                                "nes:demo,dstuck0=1,dstuck0=2,aopen=0,aopen=14,pull=0x10",
                                "snes:demo,aopen=23,dshort=6+7,dshort=7+5", "gb:demo:mbc5,aopen=15,dstuck1=7",
                                "nes:demo:4,base=0x310,dstuck1=7,flaky=0,seed=3", "test", "none"}) {
    SCOPED_TRACE(preset);
    sim::Bench bench;
    std::string error;
    EXPECT_TRUE(bench.Apply(preset, error)) << error;
  }
}

// Whatever bank a board starts in, the vectors lead into 0x8000-0xFFFF: at the top of
// every 32 kB bank on the boards that switch the whole window, at the top of the ROM
// on the others. The bus conflict tables stay whole.
TEST(NesDemo, TheVectorsOfEveryBankThatCanSitAtTheTopLeadIntoTheRom) {
  int boards = 0;
  for (int mapper = 0; mapper < 256; ++mapper) {
    if (!sim::NesMapperKnown(mapper)) continue;
    ++boards;
    for (int prgKb : {0, 32, 256}) {
      SCOPED_TRACE(std::to_string(mapper) + " " + std::to_string(prgKb));
      const sim::NesImage image = sim::MakeNesDemo(mapper, prgKb);
      const auto& prg = image.prg;
      ASSERT_EQ(prg.size() % 0x2000, 0u);
      const bool everyBank = mapper == 7 || mapper == 11 || mapper == 15 || mapper == 34 || mapper == 66 ||
                             mapper == 77 || mapper == 79 || mapper == 86 || mapper == 111 || mapper == 113 || mapper == 140;
      // The boards with their first bank fixed come up with bank 0 at the top too;
      // the Quattro in its first block's last page.
      const bool fixedLow = mapper == 92 || mapper == 97 || mapper == 180;
      const size_t stub = std::min<size_t>(everyBank ? 0x8000 : fixedLow ? 0x4000 : mapper == 232 ? 0x10000 : prg.size(),
                                           prg.size());
      for (size_t end = stub; end <= prg.size(); end += stub)
        for (size_t vector : {6u, 4u, 2u})
          ASSERT_GE(prg[end - vector] | prg[end - vector + 1] << 8, 0x8000) << std::hex << end - vector;
      std::vector<size_t> tables;
      if (mapper == 11 || mapper == 66 || mapper == 77) {
        for (size_t bank = 0; bank < prg.size(); bank += 0x8000) tables.push_back(bank + 0x100);
      } else if (fixedLow) {
        tables.push_back(0x100);  // in the fixed bank
      } else {
        tables.push_back(prg.size() - 0x4000);
      }
      for (size_t table : tables)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(prg[table + size_t(i)], i) << std::hex << table;
    }
  }
  EXPECT_GT(boards, 20);
}

}  // namespace
}  // namespace ostrel
