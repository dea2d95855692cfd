// The bench window re-plugs the simulated card, for every extension kind the bench knows.
#include <gtest/gtest.h>

#include <QComboBox>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "gui/sim/BenchWindow.h"
#include "sim/Bench.h"
#include "sim/TestConnector.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

TEST(BenchWindow, OffersEveryRegisteredKind) {
  BenchFixture bench("none");
  sim::BenchWindow window(bench.Bench());
  auto* kinds = window.findChild<QComboBox*>("kinds");
  ASSERT_NE(kinds, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < kinds->count(); ++i) names.push_back(kinds->itemData(i).toString().toStdString());
  for (const sim::ExtensionKind& kind : sim::ExtensionKinds()) {
    EXPECT_NE(std::find(names.begin(), names.end(), kind.name), names.end()) << kind.name;
  }
  EXPECT_GE(names.size(), 2u);
}

TEST(BenchWindow, PlugsPresetsAndKeepsTheJumper) {
  BenchFixture bench("none");
  sim::BenchWindow window(bench.Bench());
  EXPECT_TRUE(window.SetJumper(0x310));
  EXPECT_EQ(bench.Card().Base(), 0x310);
  EXPECT_TRUE(window.PlugPreset("test,base=0x310"));
  ASSERT_NE(bench.Bench().Plugged(), nullptr);
  EXPECT_EQ(bench.Bench().Plugged()->Describe(), "Test connector");
  EXPECT_FALSE(window.PlugPreset("bogus"));
  EXPECT_FALSE(window.Error().empty());
  EXPECT_EQ(bench.Bench().Plugged()->Describe(), "Test connector");  // a bad preset changes nothing
  EXPECT_TRUE(window.PlugPreset("none"));
  EXPECT_EQ(bench.Bench().Plugged(), nullptr);
}

TEST(BenchWindow, TestConnectorFaultsAddUpAndClear) {
  BenchFixture bench("test");
  sim::BenchWindow window(bench.Bench());
  EXPECT_TRUE(window.AddFault("stuck0", "PPI_A_PORT_A.0"));
  EXPECT_TRUE(window.AddFault("short", "PPI_B_PORT_B.1", "PPI_B_PORT_B.2"));
  auto* connector = dynamic_cast<sim::TestConnector*>(bench.Bench().Plugged().get());
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(connector->Faults().size(), 2u);
  EXPECT_TRUE(window.ClearFaults());
  connector = dynamic_cast<sim::TestConnector*>(bench.Bench().Plugged().get());
  ASSERT_NE(connector, nullptr);
  EXPECT_TRUE(connector->Faults().empty());
}

TEST(BenchWindow, PresetParts) {
  sim::PresetParts p = sim::PresetParts::Of("nes:demo:4,flaky=0.01,seed=3");
  EXPECT_EQ(p.head, "nes:demo:4");
  EXPECT_EQ(p.Kind(), "nes");
  ASSERT_EQ(p.options.size(), 2u);
  p.Set("flaky", "0");
  p.Remove("seed");
  EXPECT_EQ(p.Text(), "nes:demo:4,flaky=0");
}

}  // namespace
}  // namespace ostrel
