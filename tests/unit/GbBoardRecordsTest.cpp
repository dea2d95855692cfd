// The Game Boy board records against the bench's boards: every record the adapter
// serves names a bench board built for each of its cartridge types, every bench
// board and each of its types has a record that names it, the refused boards have
// none, and every demo cartridge of the bench builds as the board its record
// describes, up to the same reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "FakeHost.h"
#include "gb/GbBoards.h"
#include "sim/Bench.h"
#include "sim/GbCartridge.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"

namespace ostrel {
namespace {

const sim::GbBenchBoard* BenchBoard(const std::vector<sim::GbBenchBoard>& boards, const std::string& name) {
  for (const sim::GbBenchBoard& b : boards)
    if (name == b.name) return &b;
  return nullptr;
}

// The bench's cartridge of type `code` for record `r`, with the first RAM size code
// its board takes: 64 kB of ROM, or for a larger chip under the type the ROM that
// only it reaches.
std::unique_ptr<sim::GbCartridge> Build(uint8_t code, const GbBoardRecord& r, std::string& error) {
  uint8_t rom = 0x01;
  if (r.largerOf)
    while ((32 << rom) < r.maxRomKb) ++rom;
  for (uint8_t ram = 0; ram <= 5; ++ram)
    if (auto cart = sim::MakeGbCartridge(sim::GbDemoRom({code, rom, ram}), error)) return cart;
  return nullptr;
}

// The records that list cartridge type `code`, and the one of them modelled by
// bench board `bench`.
const GbBoardRecord* RecordOf(int code, const char* bench) {
  for (const GbBoardRecord& r : GbBoardRecords())
    for (const GbCartridgeType& t : r.types)
      if (t.code == code && r.bench && std::strcmp(r.bench, bench) == 0) return &r;
  return nullptr;
}

TEST(GbBoardRecords, EveryRecordHasABenchBoardAndTheOtherWayRound) {
  const std::vector<sim::GbBenchBoard> bench = sim::GbBenchBoards();
  for (const GbBoardRecord& r : GbBoardRecords()) {
    SCOPED_TRACE(r.name);
    if (r.refusal) {
      // A board the adapter cannot serve has no bench board to be dumped from.
      EXPECT_EQ(r.bench, nullptr);
      for (const GbCartridgeType& t : r.types) {
        std::string error;
        EXPECT_FALSE(sim::MakeGbCartridge(sim::GbDemoRom({uint8_t(t.code), 0x01, 0x02}), error)) << t.name;
      }
      continue;
    }
    ASSERT_NE(r.bench, nullptr);
    const sim::GbBenchBoard* b = BenchBoard(bench, r.bench);
    ASSERT_NE(b, nullptr) << "no bench board " << r.bench;
    for (const GbCartridgeType& t : r.types) {
      SCOPED_TRACE(t.name);
      EXPECT_TRUE(std::any_of(b->types.begin(), b->types.end(), [&](const sim::GbBenchType& bt) {
        return bt.code == t.code;
      })) << r.bench << " is not built for this type";
      std::string error;
      const std::unique_ptr<sim::GbCartridge> cart = Build(uint8_t(t.code), r, error);
      ASSERT_TRUE(cart) << error;
      EXPECT_EQ(cart->ChipName().rfind(r.bench, 0), 0u) << cart->ChipName();
      EXPECT_EQ(cart->HasBattery(), t.battery);
      EXPECT_EQ(cart->KeepsClock(), t.battery && t.clock);
    }
  }
  for (const sim::GbBenchBoard& b : bench) {
    SCOPED_TRACE(b.name);
    ASSERT_FALSE(b.types.empty());
    for (const sim::GbBenchType& bt : b.types) {
      ASSERT_NE(GbFindBoard(bt.code), nullptr) << "bench type " << int(bt.code) << " has no record";
      const GbBoardRecord* r = RecordOf(bt.code, b.name);
      ASSERT_NE(r, nullptr) << "no record of type " << int(bt.code) << " names " << b.name;
      EXPECT_EQ(GbFindType(bt.code)->battery, bt.battery) << int(bt.code);
      // The bench's reach is the record's.
      if (b.maxRomBytes != 0) {
        EXPECT_EQ(b.maxRomBytes, long(r->maxRomKb) * 1024) << int(bt.code);
      }
      if (bt.ram) {
        EXPECT_EQ(b.maxRamBytes, long(r->maxRamKb) * 1024) << int(bt.code);
      }
    }
  }
}

// Every demo cartridge of the bench's catalogue builds, is the board its record
// names, and reaches as far as the record says the board's registers do.
TEST(GbBoardRecords, EveryDemoCartridgeBuildsAsItsRecordsBoard) {
  for (const sim::GbBenchBoard& b : sim::GbBenchBoards()) {
    ASSERT_FALSE(b.demos.empty()) << b.name;
    for (const sim::GbBenchDemo& d : b.demos) {
      SCOPED_TRACE(d.name);
      sim::Bench bench;
      std::string error;
      ASSERT_TRUE(bench.Apply(std::string("gb:demo:") + d.name, error)) << error;
      auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Plugged());
      ASSERT_TRUE(ext && ext->Cartridge());
      const sim::GbCartridge& cart = *ext->Cartridge();
      EXPECT_EQ(cart.ChipName().rfind(b.name, 0), 0u) << cart.ChipName();
      const uint8_t type = cart.Rom()[0x147];
      EXPECT_EQ(type, d.type);
      // The board the dump picks by the header, its sizes included.
      const GbBoardRecord* r = GbFindBoard(type, d.romKb, d.ramKb);
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->bench, nullptr);
      EXPECT_STREQ(r->bench, b.name);
      EXPECT_EQ(cart.Rom().size(), size_t(d.romKb) * 1024);
      EXPECT_EQ(d.maxRomKb, d.multicart ? r->multicart->largestKb : r->maxRomKb);
      EXPECT_LE(d.maxRamKb, GbBoardMaxRamKb(type, r));
      // The largest the demo board takes is a cartridge the bench builds.
      if (!d.multicart) {
        ASSERT_TRUE(bench.Apply(std::string("gb:demo:") + d.name + ",rom=" + std::to_string(d.maxRomKb), error))
            << error;
        EXPECT_FALSE(bench.Apply(std::string("gb:demo:") + d.name + ",rom=" + std::to_string(2 * d.maxRomKb), error));
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
