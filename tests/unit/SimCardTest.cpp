#include <gtest/gtest.h>

#include "card/Registers.h"
#include "sim/Bench.h"
#include "sim/Ppi8255.h"
#include "sim/SimulatedCard.h"
#include "sim/TestConnector.h"

namespace ostrel::sim {
namespace {

TEST(Ppi8255, ModeWordSetsDirectionsAndClearsLatches) {
  Ppi8255 ppi;
  EXPECT_EQ(ppi.OutputMask(0), 0x00);  // all inputs after reset
  ppi.WriteControl(0x80);
  ppi.WritePort(0, 0x5A);
  ppi.WritePort(2, 0xFF);
  EXPECT_EQ(ppi.ReadPort(0, 0x00), 0x5A);  // an output reads its latch
  ppi.WriteControl(0x89);                  // A out, C upper in, B out, C lower in
  EXPECT_EQ(ppi.Latch(0), 0x00);
  EXPECT_EQ(ppi.OutputMask(2), 0x00);
  ppi.WriteControl(0x88);  // C upper in, lower out
  EXPECT_EQ(ppi.OutputMask(2), 0x0F);
  ppi.WritePort(2, 0x0A);
  EXPECT_EQ(ppi.ReadPort(2, 0x50), 0x5A);  // lower half from the latch, upper from the pins
}

TEST(Ppi8255, BitSetResetChangesOneLine) {
  Ppi8255 ppi;
  ppi.WriteControl(0x80);
  ppi.WriteControl(2 * 5 + 1);
  ppi.WriteControl(2 * 0 + 1);
  EXPECT_EQ(ppi.Latch(2), 0x21);
  ppi.WriteControl(2 * 5);
  EXPECT_EQ(ppi.Latch(2), 0x01);
  EXPECT_EQ(ppi.ModeWord(), 0x80);  // a set/reset word is not a mode word
}

TEST(SimulatedCard, OtherPortsFloatAndIgnoreWrites) {
  SimulatedCard card(0x310);
  card.Out(0x308, 0x55);  // not this card
  EXPECT_EQ(card.Lines().level[OUTPUT_BUFFER], 0x00);
  card.Out(0x318, 0x55);
  EXPECT_EQ(card.Lines().level[OUTPUT_BUFFER], 0x55);
  EXPECT_EQ(card.In(0x300), 0xFF);
  EXPECT_EQ(card.In(0x313), 0xFF);  // control registers cannot be read
}

TEST(SimulatedCard, NothingPluggedReadsThePullUps) {
  SimulatedCard card;
  card.Out(0x307, 0x99);
  card.Out(0x308, 0x00);
  EXPECT_EQ(card.In(0x304), 0xFF);
}

TEST(TestConnector, LoopsEveryPairBackReversed) {
  SimulatedCard card;
  card.Plug(std::make_shared<TestConnector>());
  card.Out(0x307, 0x99);  // second 8255: A in, B out, C in
  card.Out(0x303, 0x8A);  // first: A out, B in, C upper in, lower out
  card.Out(0x308, 0x01);
  EXPECT_EQ(card.In(0x304), 0x80);
  card.Out(0x305, 0x03);
  EXPECT_EQ(card.In(0x306), 0xC0);
  card.Out(0x300, 0x10);
  EXPECT_EQ(card.In(0x301), 0x08);
  card.Out(0x302, 0x01);
  EXPECT_EQ(card.In(0x302) >> 4, 0x8);
}

TEST(TestConnector, ShortedStrapsPullEachOtherLow) {
  SimulatedCard card;
  TestConnector::Fault fault{TestConnector::FaultKind::Short, {PPI_A_PORT_A, 0}, {PPI_A_PORT_A, 1}};
  card.Plug(std::make_shared<TestConnector>(std::vector<TestConnector::Fault>{fault}));
  card.Out(0x303, 0x8A);
  card.Out(0x300, 0x01);  // A.0 high, A.1 low: the short pulls both straps low
  EXPECT_EQ(card.In(0x301), 0x00);
  card.Out(0x300, 0x03);
  EXPECT_EQ(card.In(0x301), 0xC0);
}

TEST(Bench, PresetsAndTheirErrors) {
  Bench bench;
  std::string error;
  EXPECT_TRUE(bench.Apply("test,stuck0=PPI_A_PORT_A.0,base=0x310", error)) << error;
  EXPECT_EQ(bench.Card().Base(), 0x310);
  auto connector = std::dynamic_pointer_cast<TestConnector>(bench.Plugged());
  ASSERT_NE(connector, nullptr);
  ASSERT_EQ(connector->Faults().size(), 1u);
  EXPECT_EQ(connector->Describe(), "Test connector, PPI_A_PORT_A.0 stuck at 0");
  EXPECT_TRUE(bench.Apply("none", error));
  EXPECT_EQ(bench.Plugged(), nullptr);
  EXPECT_EQ(bench.Card().Base(), 0x300);
  for (const char* bad : {"", "bogus", "test,stuck0=PPI_A_CONTROL.1", "test,stuck0=PPI_A_PORT_A.8",
                          "test,short=PPI_A_PORT_A.0", "test,base=0x320", "none,flaky=2", "test,seed=x",
                          "test,colour=red", "none,stuck0=PPI_A_PORT_A.0"}) {
    error.clear();
    EXPECT_FALSE(bench.Apply(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_EQ(bench.Plugged(), nullptr);  // a refused preset changes nothing
}

TEST(Bench, FlakyReadsAreRepeatableWithTheSeed) {
  auto sample = [](uint64_t seed) {
    Bench bench;
    std::string error;
    EXPECT_TRUE(bench.Apply("test,flaky=0.5,seed=" + std::to_string(seed), error)) << error;
    SimulatedCard& card = bench.Card();
    card.Out(0x307, 0x99);
    card.Out(0x308, 0x00);
    std::vector<uint8_t> reads;
    for (int i = 0; i < 64; ++i) reads.push_back(card.In(0x304));
    return reads;
  };
  auto a = sample(7), b = sample(7), c = sample(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  int flipped = 0;
  for (uint8_t v : a) {
    EXPECT_LE(__builtin_popcount(v), 1);  // the strap reads 0; at most one bit flips a read
    flipped += v != 0x00;
  }
  EXPECT_GT(flipped, 10);
  EXPECT_LT(flipped, 54);
}

}  // namespace
}  // namespace ostrel::sim
