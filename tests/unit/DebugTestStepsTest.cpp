// The Debug Test's walk: the 58 steps' texts, views and register writes, and
// what the card's lines carry after each step.
#include <gtest/gtest.h>

#include <string>

#include "card/CardIo.h"
#include "core/Settings.h"
#include "diag/DebugTestSteps.h"
#include "sim/BusTrace.h"
#include "sim/SimulatedCard.h"

namespace ostrel {
namespace {

using sim::BusAccess;
using sim::W;
using V = DebugTestView;

TEST(DebugTestStepsTest, IntroductionAndCompletion) {
  const DebugTestStep intro = DebugTestStepAt(1);
  EXPECT_EQ(intro.instruction,
            "\nPlease remove all extensions from the Ostrel card, and\nclick next. Use a multimeter "
            "to check for the correct output.");
  EXPECT_EQ(intro.view, V::OutputBuffer);
  EXPECT_EQ(intro.latch, 0u);
  EXPECT_EQ(intro.writes, (std::vector<RegisterWrite>{{OUTPUT_BUFFER, 0}}));
  EXPECT_FALSE(intro.backEnabled);
  EXPECT_TRUE(intro.nextEnabled);

  const DebugTestStep done = DebugTestStepAt(58);
  EXPECT_EQ(done.instruction, "\nOstrel Debug Test Completed.");
  EXPECT_EQ(done.view, V::FirstPpi);
  EXPECT_EQ(done.ports, (PortValues{0, 0, 0, 0, 0}));
  EXPECT_EQ(done.writes, (std::vector<RegisterWrite>{
                             {OUTPUT_BUFFER, 0}, {PPI_A_PORT_A, 0}, {PPI_A_PORT_B, 0}, {PPI_A_PORT_C, 0}}));
  EXPECT_TRUE(done.backEnabled);
  EXPECT_FALSE(done.nextEnabled);
}

TEST(DebugTestStepsTest, PinStepsAtTheGroupEdges) {
  struct Case {
    int step;
    const char* text;
    V view;
    std::vector<RegisterWrite> writes;
  };
  const Case cases[] = {
      {2, "\nData on pins 1..8 should be 0x01.", V::OutputBuffer, {{OUTPUT_BUFFER, 0x01}}},
      {9, "\nData on pins 1..8 should be 0x80.", V::OutputBuffer, {{OUTPUT_BUFFER, 0x80}}},
      {10,
       "\nData on pins 9..16 should be 0x01.",
       V::SecondPpi,
       {{OUTPUT_BUFFER, 0}, {PPI_B_PORT_A, 0x01}, {PPI_B_PORT_B, 0}, {PPI_B_PORT_C, 0}}},
      {20,
       "\nData on pins 17..24 should be 0x04.",
       V::SecondPpi,
       {{OUTPUT_BUFFER, 0}, {PPI_B_PORT_A, 0}, {PPI_B_PORT_B, 0x04}, {PPI_B_PORT_C, 0}}},
      {33,
       "\nData on pins 25..32 should be 0x80.",
       V::SecondPpi,
       {{OUTPUT_BUFFER, 0}, {PPI_B_PORT_A, 0}, {PPI_B_PORT_B, 0}, {PPI_B_PORT_C, 0x80}}},
      {34,
       "\nData on pins 33..40 should be 0x01.",
       V::FirstPpi,
       {{OUTPUT_BUFFER, 0}, {PPI_A_PORT_A, 0x01}, {PPI_A_PORT_B, 0}, {PPI_A_PORT_C, 0}}},
      {47,
       "\nData on pins 41..48 should be 0x20.",
       V::FirstPpi,
       {{OUTPUT_BUFFER, 0}, {PPI_A_PORT_A, 0}, {PPI_A_PORT_B, 0x20}, {PPI_A_PORT_C, 0}}},
      {57,
       "\nData on pins 49..56 should be 0x80.",
       V::FirstPpi,
       {{OUTPUT_BUFFER, 0}, {PPI_A_PORT_A, 0}, {PPI_A_PORT_B, 0}, {PPI_A_PORT_C, 0x80}}},
  };
  for (const Case& c : cases) {
    const DebugTestStep step = DebugTestStepAt(c.step);
    EXPECT_EQ(step.instruction, c.text) << c.step;
    EXPECT_EQ(step.view, c.view) << c.step;
    EXPECT_EQ(step.writes, c.writes) << c.step;
    EXPECT_TRUE(step.backEnabled) << c.step;
    EXPECT_TRUE(step.nextEnabled) << c.step;
  }
}

TEST(DebugTestStepsTest, ViewsShowWhatIsWritten) {
  for (int s = 2; s <= 57; ++s) {
    const DebugTestStep step = DebugTestStepAt(s);
    EXPECT_EQ(step.value, 1u << ((s - 2) % 8)) << s;
    if (step.view == V::OutputBuffer) {
      EXPECT_EQ(step.latch, step.value) << s;
    } else {
      // A, B, C shown are the three port writes after the latch.
      ASSERT_EQ(step.writes.size(), 4u) << s;
      EXPECT_EQ(step.ports,
                (PortValues{step.writes[1].value, step.writes[2].value, step.writes[3].value, 0, 0}))
          << s;
    }
  }
}

class DebugTestWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheSettings().CardAddress = 0;
    card_.SetTrace(&trace_);
    SetPortBus(&card_);
  }
  void TearDown() override { SetPortBus(nullptr); }

  sim::SimulatedCard card_{0x300};
  sim::BusTrace trace_;
};

TEST_F(DebugTestWalkTest, OpeningMakesEveryPortAnOutput) {
  PerformWrites(DebugTestOpeningWrites());
  EXPECT_EQ(trace_.Accesses(), (std::vector<BusAccess>{W(0x307, 0x80), W(0x303, 0x80)}));
  const sim::CardLines lines = card_.Lines();
  for (int reg :
       {PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C, PPI_B_PORT_A, PPI_B_PORT_B, PPI_B_PORT_C, OUTPUT_BUFFER}) {
    EXPECT_EQ(lines.output[reg], 0xFF) << reg;
    EXPECT_EQ(lines.level[reg], 0x00) << reg;
  }
}

// Walking forward, each pin step raises exactly the line it names; only the
// second 8255's C keeps its last 0x80 once the walk has moved to the first chip.
TEST_F(DebugTestWalkTest, ForwardWalkRaisesOneLineAtATime) {
  const int groupRegister[] = {OUTPUT_BUFFER, PPI_B_PORT_A, PPI_B_PORT_B, PPI_B_PORT_C,
                               PPI_A_PORT_A,  PPI_A_PORT_B, PPI_A_PORT_C};
  PerformWrites(DebugTestOpeningWrites());
  PerformWrites(DebugTestStepAt(1).writes);
  for (int s = 2; s <= 57; ++s) {
    PerformWrites(DebugTestStepAt(s).writes);
    const sim::CardLines lines = card_.Lines();
    const int reg = groupRegister[(s - 2) / 8];
    for (int r : groupRegister) {
      uint8_t expected = r == reg ? static_cast<uint8_t>(1u << ((s - 2) % 8)) : 0;
      if (r == PPI_B_PORT_C && s >= 34) expected = 0x80;
      EXPECT_EQ(lines.level[r], expected) << "step " << s << " register " << r;
    }
  }
  PerformWrites(DebugTestStepAt(58).writes);
  const sim::CardLines lines = card_.Lines();
  EXPECT_EQ(lines.level[OUTPUT_BUFFER], 0);
  EXPECT_EQ(lines.level[PPI_A_PORT_A], 0);
  EXPECT_EQ(lines.level[PPI_A_PORT_B], 0);
  EXPECT_EQ(lines.level[PPI_A_PORT_C], 0);
  EXPECT_EQ(lines.level[PPI_B_PORT_C], 0x80);
  // The walk never reads the card.
  for (const BusAccess& a : trace_.Accesses()) EXPECT_TRUE(a.write) << sim::BusTrace::Line(a);
}

}  // namespace
}  // namespace ostrel
