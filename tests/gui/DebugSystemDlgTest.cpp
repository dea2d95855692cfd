// The Debug System panel against the bench: what one tick writes and reads, pulsing on
// the timer, Reset, the opening warning, the Test connector's loopback, and the dialogs it
// opens with their return conventions.
#include <QAbstractButton>
#include <QTest>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "gui/diag/CDebugDlg.h"
#include "gui/diag/COutputBufferView.h"
#include "gui/diag/CPortGroupView.h"
#include "gui/diag/DebugSystemEntry.h"
#include "gui/diag/DebugTemplate.h"
#include "gui/diag/QuickTestTemplate.h"

namespace ostrel {
namespace {

using sim::BusAccess;
using sim::R;
using sim::W;
using testing::BenchFixture;
using testing::Click;
using testing::DoubleClick;
using testing::PressKey;
using testing::Pump;
using testing::PumpUntil;
using testing::RunModal;
using testing::ScriptedServices;
using testing::Type;
using testing::WhenDialogOpens;

const int kOtherButtons[] = {IDC_DEBUG_QUICK_TEST,  IDC_DEBUG_DEBUG_TEST, IDC_DEBUG_RESET,
                             IDC_DEBUG_PREFERENCES, IDC_DEBUG_HELP,       IDC_DEBUG_MAIN_MENU};

CDebugDlg& Panel(CDialog& d) {
  return static_cast<CDebugDlg&>(d);
}

class DebugSystemTest : public ::testing::Test {
 protected:
  explicit DebugSystemTest(const std::string& preset = "none") : bench_(preset) {}
  void SetUp() override { services_.boxAnswers = {BoxAnswer::Yes}; }

  // Runs the panel; `whileOpen` starts with an empty trace (the panel writes nothing on
  // opening) and should end the panel.
  int Run(const std::function<void(CDebugDlg&)>& whileOpen) {
    CDebugDlg dlg(nullptr);
    return RunModal(dlg, [&](CDialog& d) {
      EXPECT_EQ(bench_.trace.Size(), 0u) << bench_.trace.Text();
      whileOpen(Panel(d));
    });
  }

  BenchFixture bench_;
  ScriptedServices services_;
};

TEST_F(DebugSystemTest, OpeningWarnsAndWritesNothing) {
  const int result = Run([](CDebugDlg& d) {
    ASSERT_NE(d.FirstView(), nullptr);
    EXPECT_EQ(d.FirstView()->Text(IDC_PORT_GROUP_BOX), "Harris CP8255A");
    EXPECT_EQ(d.SecondView()->Text(IDC_PORT_GROUP_BOX), "Harris CP8255B");
    EXPECT_EQ(d.OutputView()->Text(IDC_OUTPUT_BOX), "Output Buffer (1 .. 8)");
    EXPECT_EQ(d.SecondView()->Text(IDC_PINS_A), "(9 .. 16)");
    EXPECT_EQ(d.SecondView()->geometry(), QRect(15, 5, 489, 132));
    EXPECT_EQ(d.FirstView()->geometry(), QRect(15, 141, 489, 132));
    EXPECT_EQ(d.OutputView()->geometry(), QRect(15, 277, 264, 72));
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(services_.boxes.size(), 1u);
  EXPECT_EQ(services_.boxes[0].caption, "Ostrel Debug Warning!");
  EXPECT_EQ(services_.boxes[0].text,
            "Before debugging an Ostrel card, it is\nrecommended that any attached Ostrel\n"
            "extension be removed!\n\nDo you wish to continue?");
  EXPECT_EQ(services_.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(bench_.trace.Size(), 0u);
}

TEST_F(DebugSystemTest, WarningNoClosesBeforeTheViewsExist) {
  services_.boxAnswers = {BoxAnswer::No};
  CDebugDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.FirstView(), nullptr);
  EXPECT_EQ(dlg.SecondView(), nullptr);
  EXPECT_EQ(dlg.OutputView(), nullptr);
  EXPECT_TRUE(dlg.findChildren<CPortGroupView*>().empty());
  EXPECT_EQ(bench_.trace.Size(), 0u);
}

TEST_F(DebugSystemTest, WarningsOffOpensWithoutABox) {
  TheSettings().Warnings = 0;
  EXPECT_EQ(Run([](CDebugDlg& d) { Click(d, IDC_DEBUG_MAIN_MENU); }), IDOK);
  EXPECT_TRUE(services_.boxes.empty());
}

TEST_F(DebugSystemTest, OnePulseAfterOpening) {
  Run([this](CDebugDlg& d) {
    Click(d, IDC_DEBUG_PULSE);
    const std::vector<BusAccess> expected = {
        W(0x303, 0x9B), R(0x300, 0xFF), R(0x301, 0xFF), R(0x302, 0xFF), W(0x307, 0x9B),
        R(0x304, 0xFF), R(0x305, 0xFF), R(0x306, 0xFF), W(0x308, 0x00),
    };
    EXPECT_EQ(bench_.trace.Accesses(), expected) << bench_.trace.Text();
    // Shown as read: nothing plugged, so the pull-ups.
    EXPECT_EQ(d.FirstView()->Text(IDC_DEC_A), "255");
    EXPECT_EQ(d.FirstView()->Text(IDC_HEX_C), "FF");
    EXPECT_EQ(d.SecondView()->Text(IDC_BITS_B), "1");
    EXPECT_EQ(d.Text(IDC_DEBUG_PULSE), "Pulse");
    EXPECT_FALSE(d.IsPulsing());
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugSystemTest, PortAOutWithTypedValue) {
  Run([this](CDebugDlg& d) {
    CPortGroupView& first = *d.FirstView();
    Click(first, IDC_A_OUT);
    Type(first, IDC_HEX_A, "55");
    Type(*d.OutputView(), IDC_OUTPUT_DEC, "129");
    Click(d, IDC_DEBUG_PULSE);
    const std::vector<BusAccess> expected = {
        W(0x303, 0x8B), W(0x300, 0x55), R(0x301, 0xFF), R(0x302, 0xFF), W(0x307, 0x9B),
        R(0x304, 0xFF), R(0x305, 0xFF), R(0x306, 0xFF), W(0x308, 0x81),
    };
    EXPECT_EQ(bench_.trace.Accesses(), expected) << bench_.trace.Text();
    EXPECT_EQ(first.Text(IDC_DEC_A), "85");  // an output keeps what it drives
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugSystemTest, CHighInCLowOut) {
  Run([this](CDebugDlg& d) {
    CPortGroupView& first = *d.FirstView();
    Click(first, IDC_CL_OUT);
    Type(first, IDC_DEC_CL, "5");
    Click(d, IDC_DEBUG_PULSE);
    const std::vector<BusAccess> expected = {
        W(0x303, 0x9A), R(0x300, 0xFF), R(0x301, 0xFF), R(0x302, 0xF0), W(0x302, 0x05),
        W(0x307, 0x9B), R(0x304, 0xFF), R(0x305, 0xFF), R(0x306, 0xFF), W(0x308, 0x00),
    };
    EXPECT_EQ(bench_.trace.Accesses(), expected) << bench_.trace.Text();
    EXPECT_EQ(first.Text(IDC_DEC_CH), "15");  // upper four bits read: the pull-ups
    EXPECT_EQ(first.Text(IDC_HEX_CH), "0F");
    EXPECT_EQ(first.Text(IDC_DEC_CL), "5");
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugSystemTest, CHighOutCLowIn) {
  Run([this](CDebugDlg& d) {
    CPortGroupView& second = *d.SecondView();
    Click(second, IDC_CH_OUT);
    Type(second, IDC_HEX_CH, "0A");
    Click(d, IDC_DEBUG_PULSE);
    const std::vector<BusAccess> all = bench_.trace.Accesses();
    const std::vector<BusAccess> expected = {W(0x307, 0x93), R(0x304, 0xFF), R(0x305, 0xFF),
                                             W(0x306, 0xA0), R(0x306, 0xAF), W(0x308, 0x00)};
    ASSERT_EQ(all.size(), 10u) << bench_.trace.Text();
    EXPECT_EQ(std::vector<BusAccess>(all.begin() + 4, all.end()), expected) << bench_.trace.Text();
    EXPECT_EQ(second.Text(IDC_DEC_CL), "15");  // lower four bits read
    EXPECT_EQ(second.Text(IDC_DEC_CH), "10");
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugSystemTest, DoubleClickPulsesUntilTheNextClick) {
  TheSettings().PulsateDelay = 5;
  Run([this](CDebugDlg& d) {
    DoubleClick(d, IDC_DEBUG_PULSE);
    EXPECT_TRUE(d.IsPulsing());
    EXPECT_EQ(d.Text(IDC_DEBUG_PULSE), "Stop!");
    for (int id : kOtherButtons) EXPECT_FALSE(d.IsEnabled(id)) << id;
    EXPECT_TRUE(d.IsEnabled(IDC_DEBUG_PULSE));
    EXPECT_TRUE(d.FirstView()->Locked());
    EXPECT_FALSE(d.FirstView()->IsEnabled(IDC_A_OUT));
    EXPECT_FALSE(d.SecondView()->IsEnabled(IDC_CL_IN));
    EXPECT_TRUE(d.OutputView()->Locked());
    // The timer keeps ticking: nine accesses a tick.
    const size_t before = bench_.trace.Size();
    EXPECT_TRUE(PumpUntil([&] { return bench_.trace.Size() >= before + 27; }));
    EXPECT_EQ(bench_.trace.Size() % 9, 0u);

    Click(d, IDC_DEBUG_PULSE);
    EXPECT_FALSE(d.IsPulsing());
    EXPECT_EQ(d.Text(IDC_DEBUG_PULSE), "Pulse");
    for (int id : kOtherButtons) EXPECT_TRUE(d.IsEnabled(id)) << id;
    EXPECT_FALSE(d.FirstView()->Locked());
    EXPECT_TRUE(d.FirstView()->IsEnabled(IDC_A_OUT));
    const size_t stopped = bench_.trace.Size();
    Pump(60);
    EXPECT_EQ(bench_.trace.Size(), stopped);
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugSystemTest, PulsingUsesThePulsateDelayReadAtTheDoubleClick) {
  TheSettings().PulsateDelay = 100000;
  Run([this](CDebugDlg& d) {
    DoubleClick(d, IDC_DEBUG_PULSE);
    const size_t afterStart = bench_.trace.Size();  // the double-click's own click: one tick
    EXPECT_EQ(afterStart, 9u);
    TheSettings().PulsateDelay = 0;
    Pump(50);
    EXPECT_EQ(bench_.trace.Size(), afterStart);
    Click(d, IDC_DEBUG_PULSE);
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

TEST_F(DebugSystemTest, EscapeWhilePulsingStopsAndCancels) {
  TheSettings().PulsateDelay = 5;
  const int result = Run([&](CDebugDlg& d) {
    DoubleClick(d, IDC_DEBUG_PULSE);
    EXPECT_TRUE(PumpUntil([&] { return bench_.trace.Size() >= 18; }));
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  const size_t closed = bench_.trace.Size();
  Pump(60);
  EXPECT_EQ(bench_.trace.Size(), closed);
}

TEST_F(DebugSystemTest, ResetTouchesNoRegister) {
  Run([this](CDebugDlg& d) {
    Click(*d.FirstView(), IDC_A_OUT);
    Type(*d.FirstView(), IDC_DEC_A, "99");
    Click(*d.SecondView(), IDC_CL_OUT);
    Type(*d.OutputView(), IDC_OUTPUT_DEC, "7");
    Click(d, IDC_DEBUG_RESET);
    EXPECT_EQ(bench_.trace.Size(), 0u) << bench_.trace.Text();
    for (CPortGroupView* v : {d.FirstView(), d.SecondView()}) {
      EXPECT_EQ(v->GetDirections(), (PortDirections{true, true, true, true}));
      EXPECT_EQ(v->GetValues(), (PortValues{}));
      EXPECT_TRUE(v->IsShown(IDC_DEC_C));
    }
    EXPECT_EQ(d.OutputView()->GetValue(), 0u);
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

// A view has no cancel action of its own: Escape pressed on one of its fields or radios
// leaves the panel open; on the panel's own buttons it closes the panel.
TEST_F(DebugSystemTest, EscapeInAViewDoesNothing) {
  const int result = Run([](CDebugDlg& d) {
    struct Target {
      ControlWindow* view;
      int id;
    };
    const Target targets[] = {{d.FirstView(), IDC_DEC_A},
                              {d.SecondView(), IDC_CL_OUT},
                              {d.OutputView(), IDC_OUTPUT_HEX},
                              {d.OutputView(), IDC_OUTPUT_BITS}};
    for (const Target& t : targets) {
      QTest::keyClick(t.view->Control(t.id), Qt::Key_Escape);
      EXPECT_FALSE(d.Ended()) << t.id;
    }
    QTest::keyClick(d.Control(IDC_DEBUG_RESET), Qt::Key_Escape);
    EXPECT_TRUE(d.Ended());
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DebugSystemTest, HelpTopic) {
  Run([this](CDebugDlg& d) {
    Click(d, IDC_DEBUG_HELP);
    PressKey(d, Qt::Key_F1);
    EXPECT_EQ(services_.helpTopics, (std::vector<int>{58, 58}));
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

// The Quick Test and the Debug Test: "Main Menu" (IDOK) closes the panel too, "Debug"
// (IDCANCEL) comes back to it.
TEST_F(DebugSystemTest, ChildDialogsReturnConventions) {
  TheSettings().Warnings = 0;
  struct Case {
    int button;
    int childNumber;
    int childButton;
    bool panelCloses;
  };
  const Case cases[] = {
      {IDC_DEBUG_QUICK_TEST, IDD_QUICK_TEST, IDC_QUICKTEST_DEBUG, false},
      {IDC_DEBUG_QUICK_TEST, IDD_QUICK_TEST, IDC_QUICKTEST_MAIN_MENU, true},
      {IDC_DEBUG_DEBUG_TEST, IDD_DEBUG_TEST, IDC_DEBUGTEST_DEBUG, false},
      {IDC_DEBUG_DEBUG_TEST, IDD_DEBUG_TEST, IDC_DEBUGTEST_MAIN_MENU, true},
  };
  for (const Case& c : cases) {
    bool stillOpen = false;
    const int result = Run([&](CDebugDlg& d) {
      WhenDialogOpens child(c.childNumber, [&](CDialog& q) { Click(q, c.childButton); });
      Click(d, c.button);
      EXPECT_TRUE(child.Fired());
      stillOpen = !d.Ended();
      if (stillOpen) Click(d, IDC_DEBUG_MAIN_MENU);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(stillOpen, !c.panelCloses) << c.button << " " << c.childButton;
    bench_.trace.Clear();
  }
}

TEST_F(DebugSystemTest, QuickTestWarningNoReturnsToThePanel) {
  services_.boxAnswers = {BoxAnswer::Yes, BoxAnswer::No};
  bool stillOpen = false;
  Run([&](CDebugDlg& d) {
    Click(d, IDC_DEBUG_QUICK_TEST);
    stillOpen = !d.Ended();
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(services_.boxes.size(), 2u);
  EXPECT_EQ(services_.boxes[1].caption, "Ostrel Quick Test Warning!");
  EXPECT_EQ(bench_.trace.Size(), 0u);
}

TEST_F(DebugSystemTest, PreferencesFromThePanel) {
  Run([](CDebugDlg& d) {
    WhenDialogOpens prefs(159, [](CDialog& p) { Click(p, IDCANCEL); });
    Click(d, IDC_DEBUG_PREFERENCES);
    EXPECT_TRUE(prefs.Fired());
    EXPECT_FALSE(d.Ended());
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

// The main menu's "Debug System" button goes through this entry point.
TEST_F(DebugSystemTest, EntryPointOpensThePanel) {
  WhenDialogOpens panel(IDD_DEBUG_SYSTEM, [](CDialog& d) { Click(d, IDC_DEBUG_MAIN_MENU); });
  RunDebugSystemDialog(nullptr);
  EXPECT_TRUE(panel.Fired());
}

class DebugSystemLoopbackTest : public DebugSystemTest {
 protected:
  DebugSystemLoopbackTest() : DebugSystemTest("test") {}
};

// With the Test connector, a driven port shows up reversed on its strapped partner.
TEST_F(DebugSystemLoopbackTest, DrivenPortShowsOnItsPartner) {
  Run([](CDebugDlg& d) {
    CPortGroupView& first = *d.FirstView();
    Click(first, IDC_A_OUT);
    Type(first, IDC_HEX_A, "35");
    Type(*d.OutputView(), IDC_OUTPUT_HEX, "0F");
    Click(d, IDC_DEBUG_PULSE);
    EXPECT_EQ(first.Text(IDC_HEX_B), "AC");
    // The latch is written at the end of a tick: its partner shows it on the next one.
    EXPECT_EQ(d.SecondView()->Text(IDC_HEX_A), "00");
    Click(d, IDC_DEBUG_PULSE);
    EXPECT_EQ(d.SecondView()->Text(IDC_HEX_A), "F0");
    EXPECT_EQ(d.SecondView()->Text(IDC_HEX_B), "FF");  // undriven straps: pull-ups
    Click(d, IDC_DEBUG_MAIN_MENU);
  });
}

}  // namespace
}  // namespace ostrel
