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

// CardSet leaves out a write only where the port is known to hold the value already.
TEST(CardIo, ASetIsLeftOutOnlyWhereThePortHoldsTheValue) {
  testing::BenchFixture bench("none");
  CardSet(PPI_A_PORT_A, 0x12);   // unknown: written
  CardSet(PPI_A_PORT_A, 0x12);   // left out
  CardWrite(PPI_A_PORT_A, 0x12);  // a write always goes
  CardSet(PPI_A_PORT_B, 0x34);
  CardSet(PPI_B_PORT_A, 0x56);
  CardWrite(PPI_A_CONTROL, 0x80);  // mode word: this chip's ports are forgotten...
  CardSet(PPI_A_PORT_A, 0x12);
  CardSet(PPI_A_PORT_B, 0x34);
  CardSet(PPI_B_PORT_A, 0x56);  // ...the other chip's are not
  CardSet(PPI_A_CONTROL, 0x80);  // a mode word is never left out
  CardSet(PPI_B_PORT_C, 0xF0);
  CardSet(PPI_B_CONTROL, 0x09);  // bit 4 set: it is already
  CardSet(PPI_B_CONTROL, 0x06);  // bit 3 reset: it is already
  CardSet(PPI_B_CONTROL, 0x07);  // bit 3 set: changes it
  CardSet(PPI_B_PORT_C, 0xF8);   // what the bit set made: left out
  CardSet(PPI_A_CONTROL, 0x01);  // port C of a chip just set up is unknown: written
  CardSet(OUTPUT_BUFFER, 0x00);
  CardSet(OUTPUT_BUFFER, 0x00);
  TheSettings().CardAddress = 1;  // another card: nothing known there
  CardSet(OUTPUT_BUFFER, 0x00);
  TheSettings().CardAddress = 0;
  CardSet(OUTPUT_BUFFER, 0x00);  // nor back at the first, which the other may have left
  CardForgetPorts();             // the start of a job
  CardSet(OUTPUT_BUFFER, 0x00);
  CardSet(OUTPUT_BUFFER, 0x00);
  EXPECT_EQ(bench.trace.Accesses(),
            (std::vector<sim::BusAccess>{W(0x300, 0x12), W(0x300, 0x12), W(0x301, 0x34), W(0x304, 0x56),
                                         W(0x303, 0x80), W(0x300, 0x12), W(0x301, 0x34), W(0x303, 0x80),
                                         W(0x306, 0xF0), W(0x307, 0x07), W(0x303, 0x01), W(0x308, 0x00),
                                         W(0x318, 0x00), W(0x308, 0x00), W(0x308, 0x00)}));
  bench.trace.Clear();
  SetPortBus(&bench.Card());  // a bus set anew knows nothing either
  CardSet(PPI_B_PORT_A, 0x56);
  EXPECT_EQ(bench.trace.Accesses(), (std::vector<sim::BusAccess>{W(0x304, 0x56)}));
}

TEST(Registers, NamesRoundTrip) {
  for (int r = 0; r < kRegisterCount; ++r) EXPECT_EQ(RegisterByName(RegisterName(r)), r);
  EXPECT_EQ(RegisterByName("PPI_C_PORT_A"), -1);
}

}  // namespace
}  // namespace ostrel
