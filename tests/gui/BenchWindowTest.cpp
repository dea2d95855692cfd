// The bench window re-plugs the simulated card, for every extension kind the bench knows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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

// Every row of the window stays in view, whatever was plugged first and whatever is plugged
// later: the window never grows wider than it opened (it is placed against the screen's right
// edge), every control lies inside it at no less than its minimum height, and wrapped texts
// get every line.
void ExpectEverythingVisible(const sim::BenchWindow& window, const std::string& what) {
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || w->isWindow()) continue;
    const QRect r(w->mapTo(&window, QPoint()), w->size());
    const std::string name = what + ": " + w->metaObject()->className() + " " + w->objectName().toStdString();
    EXPECT_TRUE(window.rect().contains(r)) << name << " lies outside the window";
    if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap() && !l->text().isEmpty()) {
      EXPECT_GE(l->height(), l->heightForWidth(l->width()))
          << name << " \"" << l->text().toStdString() << "\"";
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
               (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))) {
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
    }
  }
}

TEST(BenchWindow, EveryRowStaysVisibleWhenReplugged) {
  const struct {
    const char* first;
    const char* then;
  } cases[] = {
      {"nes:demo", "test"},         // the fault row appears
      {"nes:demo", "gb:demo"},      // a longer usage text
      {"none", "snes:demo"},        // from the shortest window
      {"test", "gb:demo"},          // the fault row goes
      {"gb:demo", "bogus:thing"},   // an error line appears
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.first) + " then " + c.then;
    BenchFixture bench(c.first);
    sim::BenchWindow window(bench.Bench());
    window.adjustSize();
    window.show();
    QCoreApplication::processEvents();
    ExpectEverythingVisible(window, what + " (opened)");
    const int opened = window.width();
    window.PlugPreset(c.then);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), opened) << what;
    ExpectEverythingVisible(window, what);
  }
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
