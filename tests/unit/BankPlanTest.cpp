// The bank plans of the board records, by what they make the dump read: for every
// record the bench models, at every ROM size up to the record's reach, every bank
// selected through the record's plan shows that bank of a random image where the
// dump reads it, and no write lands anywhere else.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "gb/GbBoards.h"
#include "gb/GbBus.h"
#include "ops/Format.h"
#include "sim/GbCartridge.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"

namespace ostrel {
namespace {

// Offsets sampled in each 16 kB bank: both ends and a spread between them.
std::vector<uint16_t> SampleOffsets() {
  std::vector<uint16_t> out;
  for (uint32_t at = 0; at < 0x4000; at += 0x3FF) out.push_back(uint16_t(at));
  out.push_back(0x3FFF);
  return out;
}

// The bench's cartridge of `image`, with the first RAM size code its board takes.
std::unique_ptr<sim::GbCartridge> Build(std::vector<uint8_t> image, std::string& error) {
  for (uint8_t ram = 0; ram <= 5; ++ram) {
    image[0x149] = ram;
    if (auto cart = sim::MakeGbCartridge(image, error)) return cart;
  }
  return nullptr;
}

struct GbPlanCase {
  const GbBoardRecord* record;
  int romKb;
  bool multicart;
};

std::vector<GbPlanCase> GbPlanCases() {
  std::vector<GbPlanCase> out;
  for (const GbBoardRecord& r : GbBoardRecords()) {
    if (r.refusal) continue;
    for (int kb = 32; kb <= r.maxRomKb; kb *= 2) out.push_back({&r, kb, false});
    if (r.multicart) out.push_back({&r, r.multicart->banks * 16, true});
  }
  return out;
}

TEST(BankPlans, EveryGameBoyBankShowsWhereTheDumpReadsIt) {
  const std::vector<uint16_t> offsets = SampleOffsets();
  for (const GbPlanCase& c : GbPlanCases()) {
    SCOPED_TRACE(Format("%s %d kB%s", c.record->name, c.romKb, c.multicart ? " multicart" : ""));
    std::vector<uint8_t> image = testing::RandomBytes(size_t(c.romKb) * 1024, uint32_t(c.romKb));
    if (c.multicart) {
      image = sim::GbDemoMulticartRom();
    } else {
      image[0x147] = uint8_t(c.record->types.front().code);
      image[0x148] = 0;
      while ((32 << image[0x148]) < c.romKb) ++image[0x148];
    }
    std::string error;
    std::unique_ptr<sim::GbCartridge> cart = Build(image, error);
    ASSERT_TRUE(cart) << error;
    // The bench tells the multicart wiring by its second game's header.
    ASSERT_EQ(cart->ChipName().find("multicart") != std::string::npos, c.multicart) << cart->ChipName();
    image = cart->Rom();
    auto extension = std::make_shared<sim::GbExtension>(std::move(cart));
    testing::BenchFixture bench("gb:empty");
    bench.Card().SetTrace(nullptr);
    bench.Bench().Plug(extension);
    GbSetupPorts();
    GbBeginReading();
    const GbRomPlan plan = GbRomPlanFor(*c.record, c.romKb, c.multicart);
    const int banks = c.romKb / 16;
    for (int bank = 0; bank < banks; ++bank) {
      const int start = GbSelectRomBank(plan, bank);
      ASSERT_TRUE(start == 0x0000 || start == 0x4000) << bank;
      int differ = 0;
      for (uint16_t at : offsets)
        differ += GbReadByte(start + at) != image[size_t(bank) * 0x4000 + at];
      ASSERT_EQ(differ, 0) << "bank " << bank << " of " << banks << " read at " << Format("0x%04X", start);
    }
    GbResetRomBanking(plan);
    // Bank 0 back below 0x4000, as a game starts.
    for (uint16_t at : offsets) ASSERT_EQ(GbReadByte(at), image[at]);
    EXPECT_EQ(extension->StrayWrites(), 0u);
  }
}

}  // namespace
}  // namespace ostrel
