// The Debug Test walk against the bench: the opening writes, Next and Back with the exact
// register writes of each step, which view shows, the buttons' states, Preferences in the
// middle of the walk, and the return results.
#include <cstdio>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "app/PreferencesTemplate.h"
#include "core/Settings.h"
#include "gui/diag/CDebugTestDlg.h"
#include "gui/diag/COutputBufferView.h"
#include "gui/diag/CPortGroupView.h"
#include "gui/diag/DebugTemplate.h"
#include "ui/Controls.h"

namespace ostrel {
namespace {

using sim::BusAccess;
using sim::W;
using testing::BenchFixture;
using testing::Click;
using testing::PressKey;
using testing::RunModal;
using testing::ScriptedServices;
using testing::WhenDialogOpens;

// Runs the debug test dialog modally against a simulated card and compares the bus writes,
// instruction text, visible view and button states at its steps. Most tests hand a lambda to Run,
// which executes it while the modal loop is running, so the lambda has to close the dialog as its
// last act. Next and Back clear the shared bench trace before each click, so the trace afterwards
// describes the last click alone. ExpectedStep works out the same results from the step number and
// is the reference for the full walk, while the other tests spell out chosen steps as literals.
enum class Shown { Output, Second, First };

constexpr const char* kIntroduction =
    "\nPlease remove all extensions from the Ostrel card, and\nclick next. Use a multimeter to "
    "check for the correct output.";

// The cast is unchecked, so it holds only for a dialog built as a CDebugTestDlg, which is what Run
// passes.
CDebugTestDlg& Walk(CDialog& d) {
  return static_cast<CDebugTestDlg&>(d);
}

// Uses isHidden, the widget's own state, because isVisible would also depend on the parent windows
// being shown.
Shown VisibleView(CDebugTestDlg& d) {
  const bool output = !d.OutputView()->isHidden();
  const bool second = !d.SecondView()->isHidden();
  const bool first = !d.FirstView()->isHidden();
  // The bools add up as integers. With no view showing, the return below would still say First, so
  // this check is what tells that case apart. It is an EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  EXPECT_EQ(output + second + first, 1) << "exactly one view shows";
  return output ? Shown::Output : second ? Shown::Second : Shown::First;
}

class DebugTestDlgTest : public ::testing::Test {
 protected:
  // One Yes for the warning box that comes before the walk. A second box in the same run would
  // find the queue empty, which ScriptedServices reports as a failure.
  void SetUp() override { services_.boxAnswers = {BoxAnswer::Yes}; }

  // Runs the walk; `whileOpen` starts with the trace of the opening and should end it.
  int Run(const std::function<void(CDebugTestDlg&)>& whileOpen) {
    // A new dialog for each run, so each walk begins at step 1. If the lambda leaves it open,
    // RunModal records a failure and cancels it after its timeout.
    CDebugTestDlg dlg(nullptr);
    return RunModal(dlg, [&](CDialog& d) { whileOpen(Walk(d)); });
  }
  // Clicks Next `count` times; the trace then holds only what the last click wrote.
  void Next(CDebugTestDlg& d, int count = 1) {
    for (int i = 0; i < count; ++i) {
      // Cleared inside the loop, not before it: after Next(d, 7) the writes of the first six
      // clicks are gone.
      bench_.trace.Clear();
      Click(d, IDC_DEBUGTEST_NEXT);
    }
  }
  void Back(CDebugTestDlg& d) {
    bench_.trace.Clear();
    Click(d, IDC_DEBUGTEST_BACK);
  }
  std::string Instruction(CDebugTestDlg& d) { return d.Text(IDC_DEBUGTEST_TEXT); }

  BenchFixture bench_;
  // Puts the default services back when the fixture is destroyed after each test, so answers and
  // recorded boxes do not carry over.
  ScriptedServices services_;
};

TEST_F(DebugTestDlgTest, OpeningWritesAndShowsTheIntroduction) {
  const int result = Run([this](CDebugTestDlg& d) {
    // Control words first, second chip (0x307) before first (0x303), then the latch at 0x308. On
    // an 8255, 0x80 sets the mode with all ports as outputs.
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x307, 0x80), W(0x303, 0x80), W(0x308, 0x00)}));
    EXPECT_EQ(d.Step(), 1);
    EXPECT_EQ(Instruction(d),
              "\nPlease remove all extensions from the Ostrel card, and\nclick next. Use a "
              "multimeter to check for the correct output.");
    EXPECT_FALSE(d.IsEnabled(IDC_DEBUGTEST_BACK));
    EXPECT_TRUE(d.IsEnabled(IDC_DEBUGTEST_NEXT));
    EXPECT_EQ(VisibleView(d), Shown::Output);
    EXPECT_EQ(d.OutputView()->Text(IDC_OUTPUT_BOX), "Output Buffer (1 .. 8)");
    EXPECT_EQ(d.OutputView()->geometry(), QRect(128, 35, 264, 72));
    EXPECT_EQ(d.FirstView()->geometry(), QRect(15, 5, 489, 132));
    // Display only: read-only, every port shown as an output, port C as one row.
    EXPECT_TRUE(d.FirstView()->Locked());
    // False means output here; the order is A, B, C high, C low.
    EXPECT_EQ(d.FirstView()->GetDirections(), (PortDirections{false, false, false, false}));
    EXPECT_FALSE(d.FirstView()->IsEnabled(IDC_A_IN));
    EXPECT_TRUE(d.FirstView()->IsShown(IDC_DEC_C));
    EXPECT_TRUE(d.OutputView()->Locked());
    // An ASSERT because the next line dereferences the pointer. Failing here leaves only the
    // lambda, so the dialog then stays open until RunModal cancels it.
    ASSERT_NE(d.Animation(IDC_DEBUGTEST_ANIMATION), nullptr);
    EXPECT_EQ(d.Animation(IDC_DEBUGTEST_ANIMATION)->Clip(), 172);
    Click(d, IDC_DEBUGTEST_MAIN_MENU);
  });
  EXPECT_EQ(result, IDOK);
  // Has to stop the test when no box was recorded, since the lines below index boxes[0].
  ASSERT_EQ(services_.boxes.size(), 1u);
  EXPECT_EQ(services_.boxes[0].caption, "Ostrel Debug Test Warning!");
  EXPECT_EQ(services_.boxes[0].text,
            "Before performing the Debug Test,\nplease remove any attached extension!\n\n"
            "Do you wish to continue?");
}

TEST_F(DebugTestDlgTest, WarningNoCancelsWithoutWriting) {
  services_.boxAnswers = {BoxAnswer::No};
  // DoModal is called directly, as RunModal's callback needs a visible dialog and a No should
  // never show one. The empty trace shows that even the control words wait for the Yes.
  CDebugTestDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(bench_.trace.Size(), 0u);
  EXPECT_EQ(dlg.FirstView(), nullptr);
}

TEST_F(DebugTestDlgTest, WarningsOffStartsAtOnce) {
  // With warnings off the Yes queued by SetUp is left unused, and the same three opening writes
  // follow at once.
  TheSettings().Warnings = 0;
  Run([this](CDebugTestDlg& d) {
    EXPECT_EQ(d.Step(), 1);
    EXPECT_EQ(bench_.trace.Size(), 3u);
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_TRUE(services_.boxes.empty());
}

TEST_F(DebugTestDlgTest, FirstGroupThenTheNinthNext) {
  Run([this](CDebugTestDlg& d) {
    Next(d);
    EXPECT_EQ(Instruction(d), "\nData on pins 1..8 should be 0x01.");
    EXPECT_EQ(bench_.trace.Accesses(), (std::vector<BusAccess>{W(0x308, 0x01)}));
    EXPECT_TRUE(d.IsEnabled(IDC_DEBUGTEST_BACK));
    EXPECT_EQ(d.OutputView()->Text(IDC_OUTPUT_HEX), "01");
    // Seven more clicks go from step 2 to step 9, where the walking bit is 1 << 7 = 0x80. A latch
    // step makes a single write and leaves the 8255 ports alone.
    Next(d, 7);
    EXPECT_EQ(d.Step(), 9);
    EXPECT_EQ(Instruction(d), "\nData on pins 1..8 should be 0x80.");
    EXPECT_EQ(bench_.trace.Accesses(), (std::vector<BusAccess>{W(0x308, 0x80)}));
    // The first bit box is the most significant one, so 0x80 shows as a 1 here.
    EXPECT_EQ(d.OutputView()->Text(IDC_OUTPUT_BITS), "1");
    EXPECT_EQ(VisibleView(d), Shown::Output);

    Next(d);  // the ninth: step 10
    EXPECT_EQ(d.Step(), 10);
    EXPECT_EQ(Instruction(d), "\nData on pins 9..16 should be 0x01.");
    EXPECT_EQ(VisibleView(d), Shown::Second);
    // The latch is cleared first, then all three ports of the chip are written, although only port
    // A carries a bit. That way no bit of another step on this chip stays behind.
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x308, 0x00), W(0x304, 0x01), W(0x305, 0x00), W(0x306, 0x00)}));
    EXPECT_EQ(d.SecondView()->Text(IDC_HEX_A), "01");
    EXPECT_EQ(d.SecondView()->Text(IDC_PINS_A), "(9 .. 16)");
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
}

TEST_F(DebugTestDlgTest, BackFromStep10ShowsTheLatchAgain) {
  Run([this](CDebugTestDlg& d) {
    Next(d, 9);
    Back(d);
    EXPECT_EQ(d.Step(), 9);
    EXPECT_EQ(VisibleView(d), Shown::Output);
    EXPECT_EQ(Instruction(d), "\nData on pins 1..8 should be 0x80.");
    EXPECT_EQ(bench_.trace.Accesses(), (std::vector<BusAccess>{W(0x308, 0x80)}));
    // Lines() gives the state of the simulated card, not the trace: step 9 writes only the latch,
    // so port A keeps the 0x01 from step 10.
    EXPECT_EQ(bench_.Card().Lines().level[PPI_B_PORT_A], 0x01);  // not written again
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
}

TEST_F(DebugTestDlgTest, BackFromStep2ReturnsToTheIntroduction) {
  Run([this](CDebugTestDlg& d) {
    Next(d);
    Back(d);
    EXPECT_EQ(d.Step(), 1);
    EXPECT_FALSE(d.IsEnabled(IDC_DEBUGTEST_BACK));
    // The newline counts as one of the 20 characters.
    EXPECT_EQ(Instruction(d).substr(0, 20), "\nPlease remove all e");
    EXPECT_EQ(bench_.trace.Accesses(), (std::vector<BusAccess>{W(0x308, 0x00)}));
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
}

TEST_F(DebugTestDlgTest, StepsAtTheViewChangeToTheFirstChip) {
  Run([this](CDebugTestDlg& d) {
    // 33 clicks from step 1 reach step 34: (34 - 2) / 8 = 4, the first group on the first chip,
    // with bit 0. Step 33 gives group 3 and bit 7, port C of the second chip at 0x80.
    Next(d, 33);
    EXPECT_EQ(d.Step(), 34);
    EXPECT_EQ(VisibleView(d), Shown::First);
    EXPECT_EQ(Instruction(d), "\nData on pins 33..40 should be 0x01.");
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x308, 0x00), W(0x300, 0x01), W(0x301, 0x00), W(0x302, 0x00)}));
    Back(d);
    EXPECT_EQ(d.Step(), 33);
    EXPECT_EQ(VisibleView(d), Shown::Second);
    EXPECT_EQ(Instruction(d), "\nData on pins 25..32 should be 0x80.");
    EXPECT_EQ(d.SecondView()->Text(IDC_HEX_C), "80");
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
}

TEST_F(DebugTestDlgTest, Step57CompletionAndBack) {
  Run([this](CDebugTestDlg& d) {
    Next(d, 56);
    EXPECT_EQ(d.Step(), 57);
    EXPECT_EQ(Instruction(d), "\nData on pins 49..56 should be 0x80.");
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x308, 0x00), W(0x300, 0x00), W(0x301, 0x00), W(0x302, 0x80)}));
    EXPECT_EQ(d.FirstView()->Text(IDC_HEX_C), "80");

    Next(d);
    EXPECT_EQ(d.Step(), 58);
    EXPECT_EQ(Instruction(d), "\nOstrel Debug Test Completed.");
    EXPECT_FALSE(d.IsEnabled(IDC_DEBUGTEST_NEXT));
    EXPECT_TRUE(d.IsEnabled(IDC_DEBUGTEST_BACK));
    EXPECT_EQ(VisibleView(d), Shown::First);
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x308, 0x00), W(0x300, 0x00), W(0x301, 0x00), W(0x302, 0x00)}));
    EXPECT_EQ(d.FirstView()->Text(IDC_HEX_C), "00");
    // Step 33 was the last to write the second chip. From step 34 on, completion included, the
    // writes go to the latch and the first chip only.
    const sim::CardLines lines = bench_.Card().Lines();
    EXPECT_EQ(lines.level[PPI_B_PORT_C], 0x80);  // the walk left it there

    Back(d);
    EXPECT_EQ(d.Step(), 57);
    EXPECT_TRUE(d.IsEnabled(IDC_DEBUGTEST_NEXT));
    EXPECT_EQ(Instruction(d), "\nData on pins 49..56 should be 0x80.");
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x308, 0x00), W(0x300, 0x00), W(0x301, 0x00), W(0x302, 0x80)}));
    Click(d, IDC_DEBUGTEST_MAIN_MENU);
  });
}

// What step s shows and writes, worked out from the card's pin groups: group g covers pins
// 8g + 1 .. 8g + 8; group 0 is the latch, 1 to 3 ports A to C of the second 8255, 4 to 6 those
// of the first.
struct Expected {
  std::string instruction;
  Shown view;
  // In bus order and compared as a whole, so an extra, missing or swapped write fails.
  std::vector<BusAccess> writes;
};
Expected ExpectedStep(int s) {
  if (s == 1) return {kIntroduction, Shown::Output, {W(0x308, 0x00)}};
  // Steps 1 and 58 need their own cases, as the formula below would give 58 a group 7, past the
  // last one.
  if (s == 58) {
    return {
        "\nOstrel Debug Test Completed.", Shown::First, {W(0x308, 0), W(0x300, 0), W(0x301, 0), W(0x302, 0)}};
  }
  // Eight steps per group, one per bit. Step 20 gives g = 18 / 8 = 2 and value 1 << 2 = 0x04, so
  // pins 17..24, written to port B of the second chip at 0x305.
  const int g = (s - 2) / 8;
  const int value = 1 << ((s - 2) % 8);
  Expected e;
  char text[64];
  std::snprintf(text, sizeof text, "\nData on pins %d..%d should be 0x%02X.", 8 * g + 1, 8 * g + 8, value);
  e.instruction = text;
  if (g == 0) {
    e.view = Shown::Output;
    e.writes = {W(0x308, value)};
    return e;
  }
  e.view = g <= 3 ? Shown::Second : Shown::First;
  const uint16_t portA = g <= 3 ? 0x304 : 0x300;
  // Groups 1 to 3 and 4 to 6 both map to ports 0 to 2: group 5 gives 4 % 3 = 1, port B at 0x301.
  const int port = (g - 1) % 3;
  e.writes = {W(0x308, 0)};
  for (int p = 0; p < 3; ++p) e.writes.push_back(W(portA + p, p == port ? value : 0));
  return e;
}

// Forward over all 58 steps, then Back from the completion to the introduction: each Back
// performs the previous step in full, writes, text, view and buttons as on the way forward.
TEST_F(DebugTestDlgTest, WholeWalkForwardAndBack) {
  Run([this](CDebugTestDlg& d) {
    // `how` names the direction, since the same step is checked once on the way forward and again
    // on the way back.
    auto check = [&](int s, const char* how) {
      const Expected e = ExpectedStep(s);
      EXPECT_EQ(d.Step(), s) << how;
      EXPECT_EQ(Instruction(d), e.instruction) << how << " " << s;
      EXPECT_EQ(VisibleView(d), e.view) << how << " " << s;
      EXPECT_EQ(bench_.trace.Accesses(), e.writes) << how << " " << s << "\n" << bench_.trace.Text();
      EXPECT_EQ(d.IsEnabled(IDC_DEBUGTEST_BACK), s > 1) << how << " " << s;
      EXPECT_EQ(d.IsEnabled(IDC_DEBUGTEST_NEXT), s < 58) << how << " " << s;
    };
    // Starts at 2 because step 1 is already showing, and its opening trace also holds the control
    // words, which ExpectedStep(1) leaves out. Step 1 is checked at the end of the way back.
    for (int s = 2; s <= 58; ++s) {
      Next(d);
      check(s, "next");
    }
    for (int s = 57; s >= 1; --s) {
      Back(d);
      check(s, "back");
    }
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
}

TEST_F(DebugTestDlgTest, PreferencesRepeatsTheStepAtTheNewAddress) {
  Run([this](CDebugTestDlg& d) {
    Next(d, 10);  // step 11: pins 9..16 at 0x02
    bench_.trace.Clear();
    // Set up before the click, because the click does not return until the modal Preferences
    // dialog has closed.
    WhenDialogOpens prefs(IDD_PREFERENCES, [this](CDialog& p) {
      Click(p, IDC_ADDRESS_310);
      bench_.Card().SetBase(0x310);  // the jumper moves with the setting
      Click(p, IDOK);
    });
    Click(d, IDC_DEBUGTEST_PREFERENCES);
    EXPECT_TRUE(prefs.Fired());
    // The setting is an index, not an address: 0 stands for 0x300 and 1 for 0x310.
    EXPECT_EQ(TheSettings().CardAddress.load(), 1);
    EXPECT_EQ(d.Step(), 11);
    EXPECT_EQ(Instruction(d), "\nData on pins 9..16 should be 0x02.");
    // The step again, without the control words.
    EXPECT_EQ(bench_.trace.Accesses(),
              (std::vector<BusAccess>{W(0x318, 0x00), W(0x314, 0x02), W(0x315, 0x00), W(0x316, 0x00)}));
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
  // The settings are global, and the addresses expected in the other tests are those of index 0.
  TheSettings().CardAddress = 0;
}

TEST_F(DebugTestDlgTest, PreferencesAtTheIntroductionAndTheCompletion) {
  Run([this](CDebugTestDlg& d) {
    {
      // Cancel repeats the current step too. The block ends this watcher's life before the second
      // one is made.
      WhenDialogOpens prefs(IDD_PREFERENCES, [](CDialog& p) { Click(p, IDCANCEL); });
      bench_.trace.Clear();
      Click(d, IDC_DEBUGTEST_PREFERENCES);
      EXPECT_EQ(d.Step(), 1);
      EXPECT_FALSE(d.IsEnabled(IDC_DEBUGTEST_BACK));
      EXPECT_EQ(bench_.trace.Accesses(), (std::vector<BusAccess>{W(0x308, 0x00)}));
    }
    Next(d, 57);
    {
      WhenDialogOpens prefs(IDD_PREFERENCES, [](CDialog& p) { Click(p, IDCANCEL); });
      bench_.trace.Clear();
      Click(d, IDC_DEBUGTEST_PREFERENCES);
      EXPECT_EQ(d.Step(), 58);
      EXPECT_FALSE(d.IsEnabled(IDC_DEBUGTEST_NEXT));
      EXPECT_EQ(Instruction(d), "\nOstrel Debug Test Completed.");
      EXPECT_EQ(bench_.trace.Accesses(),
                (std::vector<BusAccess>{W(0x308, 0x00), W(0x300, 0x00), W(0x301, 0x00), W(0x302, 0x00)}));
    }
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
}

TEST_F(DebugTestDlgTest, ResultsAndHelp) {
  struct Case {
    std::function<void(CDebugTestDlg&)> close;
    int result;
  };
  const Case cases[] = {
      {[](CDebugTestDlg& d) { Click(d, IDC_DEBUGTEST_DEBUG); }, IDCANCEL},
      {[](CDebugTestDlg& d) { PressKey(d, Qt::Key_Escape); }, IDCANCEL},
      {[](CDebugTestDlg& d) { Click(d, IDC_DEBUGTEST_MAIN_MENU); }, IDOK},
  };
  for (const Case& c : cases) {
    // Each run takes the Yes off the queue, so it is filled again before the next.
    services_.boxAnswers = {BoxAnswer::Yes};
    EXPECT_EQ(Run(c.close), c.result);
  }
  services_.boxAnswers = {BoxAnswer::Yes};
  Run([](CDebugTestDlg& d) {
    Click(d, IDC_DEBUGTEST_HELP);
    PressKey(d, Qt::Key_F1);
    Click(d, IDC_DEBUGTEST_DEBUG);
  });
  // One entry from the button and one from F1. Neither closes the dialog, which the Debug click
  // still has to end.
  EXPECT_EQ(services_.helpTopics, (std::vector<int>{65, 65}));
}

}  // namespace
}  // namespace ostrel
