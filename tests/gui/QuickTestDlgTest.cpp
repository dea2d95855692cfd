// The Quick Test dialog (161) driven by control number on the bench with the Test connector.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "app/PreferencesTemplate.h"
#include "core/Settings.h"
#include "diag/QuickTest.h"
#include "gui/diag/CQuickTestDlg.h"
#include "gui/diag/QuickTestTemplate.h"
#include "text/TimeText.h"
#include "ui/Controls.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

constexpr int kPane = IDC_QUICKTEST_PANE;
constexpr int kStart = IDC_QUICKTEST_START;
constexpr int kIdleButtons[] = {IDC_QUICKTEST_PREFERENCES, IDC_QUICKTEST_HELP, IDC_QUICKTEST_DEBUG,
                                IDC_QUICKTEST_MAIN_MENU};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class QuickTestDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTimeTextSourceForTesting([] { return std::string("12:00:00"); });
  }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
};

TEST_F(QuickTestDlgTest, WarningNoEndsWithCancelBeforeAnyCardAccess) {
  BenchFixture bench("test");
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::No};
  CQuickTestDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text,
            "Before performing a Quick Test,\nplease attach the Test extension!\n\nDo you wish to continue?");
  EXPECT_EQ(services.boxes[0].caption, "Ostrel Quick Test Warning!");
  EXPECT_EQ(services.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(bench.trace.Size(), 0u);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(QuickTestDlgTest, WarningsOffOpensWithoutABox) {
  BenchFixture bench("test");
  TheSettings().Warnings = 0;
  ScriptedServices services;  // any box fails the test
  CQuickTestDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    EXPECT_EQ(
        d.Text(kPane),
        "---------------------------\r\nOstrel Quick Test\r\n---------------------------\r\n\r\n"
        "After attaching the Test connector, click\r\nthe Start button to begin the Quick Test.\r\n\r\n");
    EXPECT_EQ(d.windowTitle().toStdString(), "Ostrel Quick Test");
    const std::pair<int, const char*> captions[] = {{kStart, "Start"},
                                                    {IDC_QUICKTEST_PREFERENCES, "Preferences"},
                                                    {IDC_QUICKTEST_HELP, "Help"},
                                                    {IDC_QUICKTEST_DEBUG, "Debug"},
                                                    {IDC_QUICKTEST_MAIN_MENU, "Main Menu"}};
    for (auto [id, caption] : captions) EXPECT_EQ(d.Text(id), caption) << id;
    EXPECT_EQ(d.Animation(IDC_ANIMATE_QUICKTEST)->Clip(), 172);
    Click(d, IDC_QUICKTEST_MAIN_MENU);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(QuickTestDlgTest, StartRunsTheTenTestsAndFinishes) {
  BenchFixture bench("test");
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Yes};
  CQuickTestDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    Click(d, kStart);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.Running(); }));
    const std::string pane = d.Text(kPane);
    EXPECT_EQ(pane.rfind("-------- Quick Test started at 12:00:00 --------\r\n\r\n", 0), 0u) << pane;
    EXPECT_EQ(pane.find("ERROR"), std::string::npos);
    EXPECT_NE(pane.find("Test 1 passed!\r\nTest 2 passed!\r\n"), std::string::npos);
    EXPECT_NE(pane.find("Test 10 passed!\r\n"), std::string::npos);
    EXPECT_TRUE(EndsWith(pane, "\r\nThe card passed the Quick Test: every line of both 8255s and the latch "
                               "answered.\r\n\r\n-------- Quick Test finished at 12:00:00 --------\r\n"))
        << pane;
    EXPECT_EQ(pane.find(kQuickTestIntro), std::string::npos);
    // It moves no bytes, and its bar ends full all the same.
    auto* bar = d.ControlAs<QProgressBar>(IDC_PROGRESS);
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->text().toStdString(), "100 %");
    EXPECT_EQ(d.Text(IDC_PROGRESS_TEXT).rfind("Done in ", 0), 0u) << d.Text(IDC_PROGRESS_TEXT);
    EXPECT_EQ(d.Text(kStart), "Start");
    for (int id : kIdleButtons) EXPECT_TRUE(d.IsEnabled(id)) << id;
    // The card is left as the run left it.
    EXPECT_EQ(bench.trace.Writes().back(), sim::W(0x303, 0x0E));  // port C line 7 low again
    Click(d, IDC_QUICKTEST_DEBUG);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(QuickTestDlgTest, StopEscapeAndTheButtonsWhileRunning) {
  BenchFixture bench("test");
  // Each step pauses a second, and the worker's pane lines wait for this thread: from the first
  // banner on, the run cannot get past its next banner before Stop, however slow the machine.
  TheSettings().PulsateDelay = 1000;
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Yes};
  CQuickTestDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    Click(d, kStart);
    ASSERT_TRUE(PumpUntil([&] { return d.Text(kPane).find("Performing Test 1...") != std::string::npos; }));
    EXPECT_TRUE(dlg.Running());
    EXPECT_EQ(d.Text(kStart), "Stop");
    EXPECT_TRUE(d.IsEnabled(kStart));
    for (int id : kIdleButtons) EXPECT_FALSE(d.IsEnabled(id)) << id;
    // Escape and the disabled buttons cannot close it while it runs; the close box asks
    // whether to stop it, and No keeps both.
    PressKey(d, Qt::Key_Escape);
    services.boxAnswers = {BoxAnswer::No};
    CloseBox(d);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].text, "\"Quick Test\" is still running.\n\nStop it and close the window?");
    EXPECT_EQ(services.boxes[1].kind, BoxKind::Warning);
    Click(d, IDC_QUICKTEST_MAIN_MENU);
    Click(d, IDC_QUICKTEST_DEBUG);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(dlg.Running());
    EXPECT_EQ(services.beeps, 1);
    Click(d, kStart);  // Stop
    EXPECT_FALSE(dlg.Running());
    const size_t accesses = bench.trace.Size();
    const std::string pane = d.Text(kPane);
    EXPECT_TRUE(EndsWith(pane, "\r\n\r\n-------- Quick Test terminated at 12:00:00 --------\r\n\r\n"))
        << pane;
    EXPECT_EQ(pane.find("Summary"), std::string::npos);
    EXPECT_EQ(pane.find("finished"), std::string::npos);
    EXPECT_EQ(d.Text(kStart), "Start");
    for (int id : kIdleButtons) EXPECT_TRUE(d.IsEnabled(id)) << id;
    // Nothing more happens after the terminated line.
    Pump(200);
    EXPECT_EQ(bench.trace.Size(), accesses);
    EXPECT_EQ(d.Text(kPane), pane);
    // A new start empties the pane and runs again.
    TheSettings().PulsateDelay = 0;
    Click(d, kStart);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.Running(); }));
    EXPECT_EQ(d.Text(kPane).find("terminated"), std::string::npos);
    EXPECT_NE(d.Text(kPane).find("Quick Test finished"), std::string::npos);
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

// The close box while it runs, answered Yes: the run is stopped (its terminated line, the
// card left alone from then on) and the dialog closes.
TEST_F(QuickTestDlgTest, TheCloseBoxWhileRunningStopsItAndClosesOnYes) {
  BenchFixture bench("test");
  TheSettings().PulsateDelay = 1000;  // as above: the run cannot end by itself meanwhile
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Yes};
  CQuickTestDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    Click(d, kStart);
    ASSERT_TRUE(PumpUntil([&] { return d.Text(kPane).find("Performing Test 1...") != std::string::npos; }));
    services.boxAnswers = {BoxAnswer::Yes};
    CloseBox(d);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(services.boxes.size(), 2u);
  EXPECT_EQ(services.boxes[1].caption, "Ostrel: Stop and Close?");
  EXPECT_FALSE(dlg.Running());
  EXPECT_TRUE(EndsWith(dlg.Text(kPane), "-------- Quick Test terminated at 12:00:00 --------\r\n\r\n"));
  const size_t accesses = bench.trace.Size();
  Pump(200);
  EXPECT_EQ(bench.trace.Size(), accesses);
  EXPECT_EQ(services.beeps, 0);
}

TEST_F(QuickTestDlgTest, AFaultyStrapIsReportedAndTheSummaryIsEmptiedAtTheNextStart) {
  BenchFixture bench("test,stuck0=PPI_A_PORT_A.0");
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Yes};
  CQuickTestDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    for (int run = 0; run < 2; ++run) {
      Click(d, kStart);
      ASSERT_TRUE(PumpUntil([&] { return !dlg.Running(); }));
      const std::string pane = d.Text(kPane);
      EXPECT_NE(pane.find("ERROR --> Expected: 0x01 - Got: 0x00\r\n"), std::string::npos);
      EXPECT_NE(pane.find("ERROR --> Expected: 0x80 - Got: 0x00\r\n"), std::string::npos);
      const size_t summary = pane.find("Summary...");
      ASSERT_NE(summary, std::string::npos);
      const std::string tail = pane.substr(summary);
      EXPECT_NE(tail.find("Test 3 had 1 error.\r\n"), std::string::npos);
      EXPECT_NE(tail.find("Test 8 had 1 error.\r\n"), std::string::npos);
      // The second run's summary holds ten lines, not twenty.
      size_t lines = 0;
      for (size_t at = tail.find("Test "); at != std::string::npos; at = tail.find("\r\nTest ", at + 1))
        ++lines;
      EXPECT_EQ(lines, 10u) << tail;
    }
    d.EndDialog(IDOK);
  });
}

TEST_F(QuickTestDlgTest, PreferencesAndHelpFromTheQuickTest) {
  BenchFixture bench("test");
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Yes};
  CQuickTestDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_QUICKTEST_HELP);
    PressKey(d, Qt::Key_F1);
    WhenDialogOpens prefs(IDD_PREFERENCES, [&](CDialog& p) {
      EXPECT_EQ(p.Owner(), &d);
      Click(p, 2);
    });
    Click(d, IDC_QUICKTEST_PREFERENCES);
    EXPECT_TRUE(prefs.Fired());
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(services.helpTopics, (std::vector<int>{59, 59}));
}

}  // namespace
}  // namespace ostrel
