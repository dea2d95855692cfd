// Pictures of the diagnostics panels as a user sees them: the Debug System idle and pulsing
// with the Test connector, the Debug Test at its three views. Saved to OSTREL_SCREENSHOT_DIR
// when set (for looking at them), else to a scratch directory.
#include <QTest>
#include <cstdlib>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "gui/diag/CDebugDlg.h"
#include "gui/diag/CDebugTestDlg.h"
#include "gui/diag/COutputBufferView.h"
#include "gui/diag/CPortGroupView.h"
#include "gui/diag/DebugTemplate.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::Click;
using testing::Pump;
using testing::PumpUntil;
using testing::RunModal;
using testing::ScriptedServices;
using testing::TempDir;
using testing::Type;

class DebugScreenshotTest : public ::testing::Test {
 protected:
  DebugScreenshotTest() : bench_("test") { TheSettings().Warnings = 0; }

  void Save(QWidget& w, const std::string& name) {
    Pump(30);
    const char* dir = std::getenv("OSTREL_SCREENSHOT_DIR");
    const std::string path = (dir ? std::string(dir) : scratch_.Dir()) + "/" + name + ".png";
    const QPixmap picture = w.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
  }

  BenchFixture bench_;
  ScriptedServices services_;
  TempDir scratch_;
};

TEST_F(DebugScreenshotTest, DebugSystemIdle) {
  CDebugDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Save(d, "DebugSystemIdle");
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugScreenshotTest, DebugSystemPulsingWithTheTestConnector) {
  TheSettings().PulsateDelay = 10;
  CDebugDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    auto& panel = static_cast<CDebugDlg&>(d);
    CPortGroupView& first = *panel.FirstView();
    CPortGroupView& second = *panel.SecondView();
    Click(first, IDC_A_OUT);
    Type(first, IDC_HEX_A, "35");
    Click(first, IDC_CH_OUT);
    Type(first, IDC_DEC_CH, "9");
    Click(second, IDC_B_OUT);
    Type(second, IDC_HEX_B, "C1");
    Type(*panel.OutputView(), IDC_OUTPUT_HEX, "5A");
    QWidget* pulse = d.Control(IDC_DEBUG_PULSE);
    const QPoint at = pulse->rect().center();
    QTest::mousePress(pulse, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(pulse, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(pulse, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(pulse, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(pulse, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(panel.IsPulsing());
    EXPECT_TRUE(PumpUntil([&] { return bench_.trace.Size() >= 9 * 4; }));
    EXPECT_EQ(first.Text(IDC_HEX_B), "AC");
    EXPECT_EQ(second.Text(IDC_HEX_A), "5A");  // the latch, reversed
    Save(d, "DebugSystemPulsing");
    Click(d, IDC_DEBUG_PULSE);
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugScreenshotTest, DebugTestSteps) {
  CDebugTestDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Save(d, "DebugTestStep1");
    for (int i = 0; i < 9; ++i) Click(d, IDC_DEBUGTEST_NEXT);
    Save(d, "DebugTestStep10");
    for (int i = 0; i < 24; ++i) Click(d, IDC_DEBUGTEST_NEXT);
    EXPECT_EQ(static_cast<CDebugTestDlg&>(d).Step(), 34);
    Save(d, "DebugTestStep34");
    Click(d, IDC_DEBUGTEST_MAIN_MENU);
  });
}

}  // namespace
}  // namespace ostrel
