// The bench window re-plugs the simulated card, for every extension kind the bench knows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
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

// The window has taken the size it asked for (a window manager grants it a moment later).
void Settle(const sim::BenchWindow& window) {
  QCoreApplication::processEvents();
  PumpUntil([&] { return window.height() >= window.minimumHeight() && window.width() >= window.minimumWidth(); },
            5000);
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
    Settle(window);
    EXPECT_EQ(window.width(), opened) << what;
    ExpectEverythingVisible(window, what);
  }
}

// No two controls of one row or form overlap: a wrapped text that took more lines than
// its row was given would run under the control below it.
void ExpectNoOverlap(const sim::BenchWindow& window, const std::string& what) {
  std::vector<QWidget*> shown;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || w->isWindow() || qobject_cast<QGroupBox*>(w)) continue;
    if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // a combo box's own parts
    shown.push_back(w);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QRect a(shown[i]->mapTo(&window, QPoint()), shown[i]->size());
      const QRect b(shown[j]->mapTo(&window, QPoint()), shown[j]->size());
      const auto name = [](QWidget* w) {
        std::string n = w->metaObject()->className();
        if (auto* l = qobject_cast<QLabel*>(w)) n += " \"" + l->text().left(40).toStdString() + "\"";
        if (auto* b = qobject_cast<QAbstractButton*>(w)) n += " \"" + b->text().toStdString() + "\"";
        return n;
      };
      EXPECT_FALSE(a.intersects(b)) << what << ": " << name(shown[i]) << " and " << name(shown[j]) << " overlap";
    }
  }
}

// Choosing another extension in the list shows its usage whole, above the Plug button.
TEST(BenchWindow, EveryExtensionsUsageShowsWholeWhenChosen) {
  for (const char* first : {"none", "test", "nes:demo"}) {
    BenchFixture bench(first);
    sim::BenchWindow window(bench.Bench());
    window.adjustSize();
    window.show();
    QCoreApplication::processEvents();
    auto* kinds = window.findChild<QComboBox*>("kinds");
    ASSERT_NE(kinds, nullptr);
    for (int i = 0; i < kinds->count(); ++i) {
      const std::string what = std::string(first) + ", then " + kinds->itemData(i).toString().toStdString() + " chosen";
      kinds->setCurrentIndex(i);  // as a choice in the list
      emit kinds->activated(i);
      Settle(window);
      // It asks for the height its rows take at its width, not the height of the usage before.
      EXPECT_GE(window.minimumHeight(), window.layout()->totalHeightForWidth(window.width())) << what;
      ExpectEverythingVisible(window, what);
      ExpectNoOverlap(window, what);
    }
  }
}

// After a preset is applied the Plug row shows what is plugged: Plug then plugs it again,
// whatever the field held before.
TEST(BenchWindow, ThePlugRowFollowsWhatIsPlugged) {
  BenchFixture bench("nes:demo:4");
  sim::BenchWindow window(bench.Bench());
  auto* kinds = window.findChild<QComboBox*>("kinds");
  auto* argument = window.findChild<QLineEdit*>("argument");
  ASSERT_NE(kinds, nullptr);
  ASSERT_NE(argument, nullptr);
  EXPECT_EQ(argument->text().toStdString(), "demo:4");
  const struct {
    const char* preset;
    const char* kind;
    const char* argument;
  } cases[] = {
      {"gb:demo:mbc5,flaky=0", "gb", "demo:mbc5"},
      {"snes:demo:hirom,rom=512,base=0x310", "snes", "demo:hirom"},
      {"test,stuck0=PPI_A_PORT_A.0", "test", ""},
      {"none", "none", ""},
      {"nes:demo:2,prg=64", "nes", "demo:2"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(window.PlugPreset(c.preset)) << c.preset << ": " << window.Error();
    EXPECT_EQ(kinds->currentData().toString().toStdString(), c.kind) << c.preset;
    EXPECT_EQ(argument->text().toStdString(), c.argument) << c.preset;
    const std::string before = bench.Bench().PresetText();
    const uint16_t base = bench.Card().Base();
    EXPECT_TRUE(window.PlugChosenKind()) << c.preset << ": " << window.Error();
    // The same head, the card's own options (its jumper) kept.
    EXPECT_EQ(sim::PresetParts::Of(bench.Bench().PresetText()).head, sim::PresetParts::Of(before).head) << c.preset;
    EXPECT_EQ(bench.Card().Base(), base) << c.preset;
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
