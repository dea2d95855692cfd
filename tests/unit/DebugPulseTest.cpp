// One tick of the Debug System against the bench: control words, the port C
// halves, what is read and what is written, and what the Test connector loops back.
#include <gtest/gtest.h>

#include <memory>

#include "card/CardIo.h"
#include "core/Settings.h"
#include "diag/DebugPulse.h"
#include "sim/BusTrace.h"
#include "sim/SimulatedCard.h"
#include "sim/TestConnector.h"

namespace ostrel {
namespace {

using sim::BusAccess;
using sim::R;
using sim::W;

constexpr PortDirections kAllIn{true, true, true, true};
constexpr PortDirections kAllOut{false, false, false, false};

class DebugPulseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheSettings().CardAddress = 0;
    card_.SetTrace(&trace_);
    SetPortBus(&card_);
  }
  void TearDown() override {
    SetPortBus(nullptr);
    TheSettings().CardAddress = 0;
  }
  void PlugTestConnector() { card_.Plug(std::make_shared<sim::TestConnector>()); }

  sim::SimulatedCard card_{0x300};
  sim::BusTrace trace_;
};

TEST(PortControlWordTest, EachDirectionHasItsBit) {
  struct Case {
    PortDirections directions;
    uint8_t word;
  };
  const Case cases[] = {
      {kAllIn, 0x9B},
      {kAllOut, 0x80},
      {{false, true, true, true}, 0x8B},
      {{true, false, true, true}, 0x99},
      {{true, true, false, true}, 0x93},
      {{true, true, true, false}, 0x9A},
      {{true, false, false, true}, 0x91},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortControlWord(c.directions), c.word) << int(c.word);
  }
}

TEST_F(DebugPulseTest, AllInTickReadsSixPortsAndClearsTheLatch) {
  PortValues first, second;
  PulseCard(kAllIn, first, kAllIn, second, 0);
  const std::vector<BusAccess> expected = {
      W(0x303, 0x9B), R(0x300, 0xFF), R(0x301, 0xFF), R(0x302, 0xFF), W(0x307, 0x9B),
      R(0x304, 0xFF), R(0x305, 0xFF), R(0x306, 0xFF), W(0x308, 0x00),
  };
  EXPECT_EQ(trace_.Accesses(), expected) << trace_.Text();
  // Nothing plugged: every input reads the pull-ups.
  EXPECT_EQ(first, (PortValues{255, 255, 255, 0, 0}));
  EXPECT_EQ(second, (PortValues{255, 255, 255, 0, 0}));
}

TEST_F(DebugPulseTest, PortAOutWritesItsValue) {
  PortValues first{0x55, 0, 0, 0, 0}, second;
  PulseCard({false, true, true, true}, first, kAllIn, second, 0x3C);
  const std::vector<BusAccess> expected = {
      W(0x303, 0x8B), W(0x300, 0x55), R(0x301, 0xFF), R(0x302, 0xFF), W(0x307, 0x9B),
      R(0x304, 0xFF), R(0x305, 0xFF), R(0x306, 0xFF), W(0x308, 0x3C),
  };
  EXPECT_EQ(trace_.Accesses(), expected) << trace_.Text();
  EXPECT_EQ(first.a, 0x55u);
}

TEST_F(DebugPulseTest, CHighInCLowOutReadsThenWritesTheLowHalf) {
  PortValues values{0, 0, 0x77, 0, 5};
  PulsePortGroup(kFirstPpiRegisters, {true, true, true, false}, values);
  const std::vector<BusAccess> expected = {W(0x303, 0x9A), R(0x300, 0xFF), R(0x301, 0xFF), R(0x302, 0xF0),
                                           W(0x302, 0x05)};
  EXPECT_EQ(trace_.Accesses(), expected) << trace_.Text();
  // The mode word cleared the low latch before the read: pull-ups high, zeros low.
  EXPECT_EQ(values.cHigh, 0xFu);
  EXPECT_EQ(values.cLow, 5u);
  EXPECT_EQ(values.c, 0x77u);  // the whole-port value is not part of a split tick
}

TEST_F(DebugPulseTest, CHighOutCLowInWritesTheHighHalfThenReads) {
  PortValues values{0, 0, 0, 0xA, 0};
  PulsePortGroup(kSecondPpiRegisters, {true, true, false, true}, values);
  const std::vector<BusAccess> expected = {W(0x307, 0x93), R(0x304, 0xFF), R(0x305, 0xFF), W(0x306, 0xA0),
                                           R(0x306, 0xAF)};
  EXPECT_EQ(trace_.Accesses(), expected) << trace_.Text();
  EXPECT_EQ(values.cLow, 0xFu);
  EXPECT_EQ(values.cHigh, 0xAu);
}

TEST_F(DebugPulseTest, AllOutWritesEveryPort) {
  PortValues first{1, 2, 3, 0, 0}, second{4, 5, 6, 0, 0};
  PulseCard(kAllOut, first, kAllOut, second, 7);
  const std::vector<BusAccess> expected = {
      W(0x303, 0x80), W(0x300, 1), W(0x301, 2), W(0x302, 3), W(0x307, 0x80),
      W(0x304, 4),    W(0x305, 5), W(0x306, 6), W(0x308, 7),
  };
  EXPECT_EQ(trace_.Accesses(), expected) << trace_.Text();
  const sim::CardLines lines = card_.Lines();
  EXPECT_EQ(lines.Byte(PPI_A_PORT_C), 3);
  EXPECT_EQ(lines.Byte(PPI_B_PORT_B), 5);
  EXPECT_EQ(lines.Byte(OUTPUT_BUFFER), 7);
}

TEST_F(DebugPulseTest, FollowsTheCardAddress) {
  card_.SetBase(0x310);
  TheSettings().CardAddress = 1;
  PortValues first, second;
  PulseCard(kAllIn, first, kAllIn, second, 0);
  const std::vector<BusAccess> writes = trace_.Writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0], W(0x313, 0x9B));
  EXPECT_EQ(writes[1], W(0x317, 0x9B));
  EXPECT_EQ(writes[2], W(0x318, 0x00));
}

// The Test connector joins bit i of a port to bit 7 - i of its partner.
TEST_F(DebugPulseTest, TestConnectorLoopsFirstPortAOntoPortB) {
  PlugTestConnector();
  PortValues first{0x01, 0, 0, 0, 0}, second;
  PulseCard({false, true, true, true}, first, kAllIn, second, 0);
  EXPECT_EQ(first.b, 0x80u);
  first.a = 0x35;
  PulseCard({false, true, true, true}, first, kAllIn, second, 0);
  EXPECT_EQ(first.b, 0xACu);
}

TEST_F(DebugPulseTest, TestConnectorShowsTheLatchOnTheNextTick) {
  PlugTestConnector();
  PortValues first, second;
  PulseCard(kAllIn, first, kAllIn, second, 0x0F);
  // The latch is written last, so the second 8255's A saw the old 0 reversed.
  EXPECT_EQ(second.a, 0x00u);
  PulseCard(kAllIn, first, kAllIn, second, 0x0F);
  EXPECT_EQ(second.a, 0xF0u);
}

TEST_F(DebugPulseTest, TestConnectorLoopsSecondPortBOntoPortC) {
  PlugTestConnector();
  PortValues first, second{0, 0x03, 0, 0, 0};
  PulseCard(kAllIn, first, {true, false, true, true}, second, 0);
  EXPECT_EQ(second.c, 0xC0u);
}

TEST_F(DebugPulseTest, TestConnectorLoopsCHighOntoCLow) {
  PlugTestConnector();
  PortValues values{0, 0, 0, 0x1, 0};
  // C high bit 4 is strapped to C low bit 3.
  PulsePortGroup(kFirstPpiRegisters, {true, true, false, true}, values);
  EXPECT_EQ(values.cLow, 0x8u);
}

// Every tick starts with the mode word, and a mode word clears the 8255's output latches;
// a port read before its strapped partner is written therefore sees the partner at 0, tick
// after tick (here first B driving A).
TEST_F(DebugPulseTest, PartnerReadBeforeItsWriteSeesTheClearedLatch) {
  PlugTestConnector();
  PortValues first{0, 0x01, 0, 0, 0}, second;
  for (int tick = 0; tick < 2; ++tick) {
    PulseCard({true, false, true, true}, first, kAllIn, second, 0);
    EXPECT_EQ(first.a, 0x00u) << tick;
  }
  EXPECT_EQ(card_.Lines().Byte(PPI_A_PORT_B), 0x01);  // yet B drives its value between ticks
}

}  // namespace
}  // namespace ostrel
