#include <gtest/gtest.h>

#include "FakeHost.h"
#include "card/CardIo.h"
#include "core/Settings.h"

namespace ostrel {
namespace {

using sim::R;
using sim::W;

TEST(CardIo, BaseFollowsTheSettingAtEveryCall) {
  testing::BenchFixture bench("none");
  CardWrite(OUTPUT_BUFFER, 0x12);
  TheSettings().CardAddress = 1;
  CardWrite(OUTPUT_BUFFER, 0x34);
  CardRead(PPI_B_PORT_A);
  TheSettings().CardAddress = 0;
  CardRead(PPI_A_PORT_C);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<sim::BusAccess>{W(0x308, 0x12), W(0x318, 0x34), R(0x314, 0xFF), R(0x302, 0xFF)}));
}

TEST(CardIo, ReadsAreBytes) {
  testing::BenchFixture bench("test");
  CardWrite(PPI_B_CONTROL, 0x99);
  for (int v : {0x00, 0x80, 0xFF}) {
    CardWrite(OUTPUT_BUFFER, static_cast<uint8_t>(v));
    int got = CardRead(PPI_B_PORT_A);
    EXPECT_GE(got, 0);
    EXPECT_LE(got, 255);
  }
}

TEST(Registers, NamesRoundTrip) {
  for (int r = 0; r < kRegisterCount; ++r) EXPECT_EQ(RegisterByName(RegisterName(r)), r);
  EXPECT_EQ(RegisterByName("PPI_C_PORT_A"), -1);
}

}  // namespace
}  // namespace ostrel
