// The dialog framework: templates, controls by number, handler tables, modal runs, the
// worker marshalling behind the dialog's OperationHost, and the scripted services.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>

#include "DialogDriver.h"
#include "worker/BackgroundOperation.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/FileNamePrompt.h"
#include "ui/Services.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

const DialogTemplate& SampleTemplate() {
  static const DialogTemplate tpl{
      900,
      "Sample",
      200,
      120,
      {},
      DialogFrame::Normal,
      {
          {1, ControlKind::PushButton, "OK", 140, 7, 50, 14, kDefault},
          {2, ControlKind::PushButton, "Cancel", 140, 24, 50, 14},
          {100, ControlKind::Edit, "", 7, 7, 60, 12},
          {101, ControlKind::Edit, "", 7, 60, 120, 50, kMultiline | kReadOnly | kVScroll},
          {102, ControlKind::CheckBox, "Tick", 7, 22, 60, 10},
          {103, ControlKind::RadioButton, "A", 70, 7, 30, 10, kGroup},
          {104, ControlKind::RadioButton, "B", 70, 18, 30, 10},
          {105, ControlKind::RadioButton, "C", 70, 29, 30, 10, kGroup},
          {106, ControlKind::RadioButton, "D", 70, 40, 30, 10},
          {107, ControlKind::ComboBox, "", 7, 36, 60, 60, kDropDownList, {"one", "two", "three"}},
          {108, ControlKind::PushButton, "Go", 140, 41, 50, 14},
          {IDC_STATIC, ControlKind::Static, "&Label", 100, 7, 30, 8},
          {109, ControlKind::Edit, "", 135, 60, 58, 50, kMultiline | kReadOnly | kVScroll | kWantReturn},
      }};
  return tpl;
}

class SampleDlg : public CDialog {
 public:
  explicit SampleDlg(QWidget* owner = nullptr) : CDialog(SampleTemplate(), owner) {
    SetHandlers<SampleDlg>({
        {100, Notify::Changed, &SampleDlg::OnEditChange},
        {100, Notify::KillFocus, &SampleDlg::OnEditLeave},
        {102, Notify::Clicked, &SampleDlg::OnTick},
        {107, Notify::SelChange, &SampleDlg::OnCombo},
        {108, Notify::Clicked, &SampleDlg::OnGo},
        {108, Notify::DoubleClicked, &SampleDlg::OnGoTwice},
        {WM_OPERATION_STARTED, &SampleDlg::OnStarted},
        {WM_OPERATION_FINISHED, &SampleDlg::OnFinished},
    });
  }
  std::vector<std::string> log;
  bool endInInit = false;
  bool refuseCancel = false;
  int cancels = 0;
  BackgroundOperation* operation = nullptr;

  void OnCancel() override {
    ++cancels;
    if (refuseCancel) {
      Beep();
      return;
    }
    CDialog::OnCancel();
  }

 protected:
  bool OnInitDialog() override {
    log.push_back("init");
    SetText(100, "set by the dialog");  // not a user edit
    if (endInInit) EndDialog(IDCANCEL);
    return true;
  }

 private:
  void OnEditChange() { log.push_back("change:" + Text(100)); }
  void OnEditLeave() { log.push_back("leave"); }
  void OnTick() { log.push_back(Checked(102) ? "tick:1" : "tick:0"); }
  void OnCombo() { log.push_back("combo:" + std::to_string(Selection(107))); }
  void OnGo() { log.push_back("go"); }
  void OnGoTwice() { log.push_back("go-twice"); }
  void OnStarted(int w, int l) {
    log.push_back("started:" + std::to_string(w) + "," + std::to_string(l));
    if (operation) operation->HandleStarted(l);
  }
  void OnFinished(int w, int l) {
    log.push_back("finished:" + std::to_string(w) + "," + std::to_string(l));
    if (operation) operation->HandleFinished(w != 0, l);
  }
};

TEST(UiFramework, DialogUnitsUseBaseUnitsSixByThirteen) {
  EXPECT_EQ(DluToPixelsX(4), 6);
  EXPECT_EQ(DluToPixelsY(8), 13);
  EXPECT_EQ(DluToPixelsX(274), 411);
  EXPECT_EQ(DluToPixelsY(173), 281);
  SampleDlg dlg;
  EXPECT_EQ(dlg.size(), QSize(300, 195));
  EXPECT_EQ(dlg.ControlRect(100), QRect(11, 11, 90, 20));
  dlg.MoveControl(100, QRect(1, 2, 30, 40));
  EXPECT_EQ(dlg.ControlRect(100), QRect(1, 2, 30, 40));
}

TEST(UiFramework, UserEditsAreReportedButTheDialogsOwnChangesAreNot) {
  ScriptedServices services;
  SampleDlg dlg;
  std::vector<std::string> typing;
  int result = RunModal(dlg, [&](CDialog&) {
    Type(dlg, 100, "ab");
    FocusOut(dlg, 100);
    typing = dlg.log;
    dlg.log.clear();
    dlg.SetText(100, "quiet");
    dlg.Check(102, true);
    Click(dlg, 102);
    dlg.Select(107, 2);
    ChooseItem(dlg, 107, 1);
    Click(dlg, 1);
  });
  EXPECT_EQ(result, IDOK);
  // The select-all-and-delete of the dialog's text was the user's first edit.
  EXPECT_EQ(typing, (std::vector<std::string>{"init", "change:", "change:a", "change:ab", "leave"}));
  // The click on the check box also takes the focus from the edit, but only an active window
  // hears of that, and activation is up to the window system: leave that notification aside.
  std::erase(dlg.log, "leave");
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"tick:0", "combo:1"}));
  EXPECT_EQ(dlg.Text(100), "quiet");
}

TEST(UiFramework, EscapeAndCloseBoxGoToTheCancelHandling) {
  ScriptedServices services;
  {
    SampleDlg dlg;
    int result = RunModal(dlg, [&](CDialog&) { PressKey(dlg, Qt::Key_Escape); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.cancels, 1);
  }
  {
    SampleDlg dlg;
    dlg.refuseCancel = true;
    int result = RunModal(dlg, [&](CDialog&) {
      CloseBox(dlg);
      PressKey(dlg, Qt::Key_Escape);
      Click(dlg, 2);
      EXPECT_TRUE(dlg.isVisible());
      dlg.refuseCancel = false;
      Click(dlg, 2);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.cancels, 4);
    EXPECT_EQ(services.beeps, 3);
  }
}

TEST(UiFramework, EnterInAPaneThatWantsItNeverPressesTheDefaultButton) {
  ScriptedServices services;
  for (int pane : {109, 101}) {
    SampleDlg dlg;
    int result = RunModal(dlg, [&](CDialog&) {
      QTest::keyClick(dlg.Control(pane), Qt::Key_Return);
      QTest::keyClick(dlg.Control(pane), Qt::Key_Enter);
      if (dlg.isVisible()) dlg.EndDialog(IDCANCEL);
    });
    // A plain pane passes Enter on to the dialog, whose default button is OK.
    EXPECT_EQ(result, pane == 109 ? IDCANCEL : IDOK) << pane;
    EXPECT_EQ(dlg.Text(pane), "") << pane;
  }
}

TEST(UiFramework, EnterPressesTheFocusedButtonAndOtherwiseTheDefaultOne) {
  ScriptedServices services;
  struct Case {
    int focus;
    int result;
  };
  for (const Case c : {Case{2, IDCANCEL}, Case{1, IDOK}, Case{100, IDOK}}) {
    SampleDlg dlg;
    int result = RunModal(dlg, [&](CDialog&) {
      dlg.SetFocus(c.focus);
      QTest::keyClick(dlg.Control(c.focus), Qt::Key_Return);
      if (dlg.isVisible()) dlg.EndDialog(0);
    });
    EXPECT_EQ(result, c.result) << c.focus;
  }
  // A button that is not 1 or 2 is clicked the same way.
  SampleDlg dlg;
  RunModal(dlg, [&](CDialog&) {
    QTest::keyClick(dlg.Control(108), Qt::Key_Enter);
    dlg.EndDialog(IDOK);
  });
  EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "go"), 1);
}

TEST(UiFramework, EndingDuringInitialisationNeverShowsTheDialog) {
  SampleDlg dlg;
  dlg.endInInit = true;
  bool shown = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { shown = shown || dlg.isVisible(); });
  probe.start(1);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(shown);
}

TEST(UiFramework, ModalRunBlocksOnlyTheOwner) {
  ScriptedServices services;
  QWidget owner;
  owner.show();
  QWidget bench;  // another top-level window, like the bench window
  bench.show();
  SampleDlg dlg(&owner);
  RunModal(dlg, [&](CDialog&) {
    EXPECT_EQ(dlg.windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
    QPushButton button("bench button", &bench);
    bool clicked = false;
    QObject::connect(&button, &QPushButton::clicked, [&] { clicked = true; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(clicked);
    dlg.EndDialog(IDOK);
  });
}

TEST(UiFramework, RadioGroupsCheckboxesAndCombos) {
  SampleDlg dlg;
  EXPECT_EQ(dlg.RadioIndex(103), -1);
  dlg.SetRadioIndex(103, 1);
  EXPECT_EQ(dlg.RadioIndex(103), 1);
  EXPECT_TRUE(dlg.Checked(104));
  EXPECT_EQ(dlg.RadioIndex(105), -1);  // the other group is untouched
  dlg.SetRadioIndex(103, 0);
  EXPECT_FALSE(dlg.Checked(104));
  dlg.SetRadioIndex(103, -1);
  EXPECT_EQ(dlg.RadioIndex(103), -1);
  EXPECT_EQ(dlg.Items(107), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(dlg.Selection(107), -1);
  dlg.Select(107, 2);
  EXPECT_EQ(dlg.Text(107), "three");
  dlg.ResetItems(107);
  EXPECT_EQ(dlg.AddItem(107, "x"), 0);
  EXPECT_EQ(dlg.ItemCount(107), 1);
  dlg.Enable(108, false);
  EXPECT_FALSE(dlg.IsEnabled(108));
  dlg.Show(108, false);
  EXPECT_FALSE(dlg.IsShown(108));
  EXPECT_EQ(dlg.Text(999), "");
}

TEST(UiFramework, DisabledButtonsIgnoreClicksAndDoubleClicksAreReported) {
  ScriptedServices services;
  SampleDlg dlg;
  RunModal(dlg, [&](CDialog&) {
    Click(dlg, 108);
    EXPECT_EQ(dlg.log.back(), "go");
    dlg.Enable(108, false);
    Click(dlg, 108);
    EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "go"), 1);
    dlg.Enable(108, true);
    dlg.log.clear();
    DoubleClick(dlg, 108);
    // A button that reports double-clicks: the first press clicks, the second is the
    // double-click and nothing else.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"go", "go-twice"}));
    dlg.log.clear();
    DoubleClick(dlg, 102);
    // Without a double-click handler the second press is a second click.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"tick:1", "tick:0"}));
    dlg.log.clear();
    Click(dlg, 108);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"go"}));  // nothing left over from the double-click
    dlg.EndDialog(IDOK);
  });
}

TEST(UiFramework, PaneTextAlwaysLandsAtTheEndWithTheProgramsLineEnds) {
  SampleDlg dlg;
  dlg.AppendToPane(101, "first\r\n");
  auto* pane = qobject_cast<QPlainTextEdit*>(dlg.Control(101));
  ASSERT_NE(pane, nullptr);
  QTextCursor c = pane->textCursor();
  c.setPosition(0);  // the user clicks at the top
  pane->setTextCursor(c);
  dlg.AppendToPane(101, "second\r\n");
  EXPECT_EQ(dlg.Text(101), "first\r\nsecond\r\n");
  EXPECT_EQ(pane->toPlainText().toStdString(), "first\nsecond\n");
  EXPECT_TRUE(pane->isReadOnly());
  dlg.SetText(101, "");
  EXPECT_EQ(dlg.Text(101), "");
}

TEST(UiFramework, WorkerCallsRunOnTheUiThreadAndReachTheMessageHandlers) {
  ScriptedServices services;
  SampleDlg dlg;
  std::atomic<bool> onUi{false};
  OperationFamily family = QuickTestFamily();
  family.panesEmptied = {101};
  family.headerPane = 101;
  BackgroundOperation operation(dlg, dlg.Dispatcher(), family);
  BackgroundOperation* op = &operation;
  dlg.operation = op;
  ASSERT_TRUE(op->StartOrStop(0, [&](JobContext& ctx) {
    ctx.host.AppendToPane(101, "from the worker\r\n");
    onUi = dlg.Dispatcher().OnUiThread();
    return true;
  }));
  ASSERT_TRUE(PumpUntil([&] { return !op->AnyRunning(); }));
  op->JoinFinished();
  EXPECT_FALSE(onUi.load());
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"started:0,0", "finished:0,0"}));
  const std::string pane = dlg.Text(101);
  EXPECT_NE(pane.find("Quick Test started"), std::string::npos);
  EXPECT_NE(pane.find("from the worker\r\n"), std::string::npos);
  EXPECT_NE(pane.find("Quick Test finished"), std::string::npos);
}

TEST(UiFramework, TimersCallOnTimerUntilKilled) {
  struct TimerDlg : SampleDlg {
    int ticks = 0;
    void OnTimer(int id) override {
      if (id == 7 && ++ticks == 3) KillTimer(7);
    }
  } dlg;
  dlg.SetTimer(7, 1);
  EXPECT_TRUE(PumpUntil([&] { return dlg.ticks >= 3; }));
  Pump(50);
  EXPECT_EQ(dlg.ticks, 3);  // none after KillTimer
}

TEST(UiFramework, FilePromptProposesTheDefaultNameAndAppliesTheNameRule) {
  ScriptedServices services;
  SampleDlg dlg;
  services.fileAnswers = {std::string("/tmp/Dumps/Zelda"), std::nullopt};
  EXPECT_TRUE(
      PromptFileName(dlg, 100, "NESCart", "nes", "NES Cartridge", "Enter NES Cartridge Image Filename"));
  ASSERT_EQ(services.fileRequests.size(), 1u);
  const FileRequest& r = services.fileRequests[0];
  EXPECT_EQ(r.title, "Ostrel: Enter NES Cartridge Image Filename");
  EXPECT_EQ(r.filterText, "NES Cartridge (*.nes) ");
  EXPECT_EQ(r.filterPattern, "*.nes");
  EXPECT_EQ(r.initialName, "nescart.nes");
  EXPECT_EQ(r.defaultSuffix, "nes");
  EXPECT_FALSE(r.confirmReplace);  // the job asks, once, when it starts
  EXPECT_EQ(dlg.Text(100), "/tmp/Dumps/zelda.nes");  // folders as typed
  // Cancel leaves the field as it was; the proposal is the field in lower case.
  dlg.SetText(100, "/tmp/Dumps/Game.NES");
  EXPECT_FALSE(PromptFileName(dlg, 100, "NESCart", "nes", "NES Cartridge", "t"));
  EXPECT_EQ(services.fileRequests[1].initialName, "/tmp/Dumps/game.nes");
  EXPECT_EQ(dlg.Text(100), "/tmp/Dumps/Game.NES");
}

TEST(UiFramework, HelpThatCannotBeShownSaysSo) {
  ScriptedServices services;
  services.helpWorks = false;
  services.boxAnswers = {BoxAnswer::Ok};
  SampleDlg dlg;
  dlg.SetHelpTopic(19);
  dlg.OnHelpRequest();
  EXPECT_EQ(services.helpTopics, std::vector<int>{19});
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Failed to launch help.");
  EXPECT_EQ(services.boxes[0].kind, BoxKind::Error);
}

const DialogTemplate& ViewTemplate() {
  static const DialogTemplate tpl{901,
                                  "",
                                  80,
                                  40,
                                  {},
                                  DialogFrame::Child,
                                  {
                                      {100, ControlKind::Edit, "", 4, 4, 40, 12},
                                      {200, ControlKind::CheckBox, "Bit", 4, 20, 40, 10},
                                  }};
  return tpl;
}

class SampleView : public CChildView {
 public:
  explicit SampleView(QWidget* parent) : CChildView(ViewTemplate(), parent) {
    SetHandlers<SampleView>({{200, Notify::Clicked, &SampleView::OnBit}});
  }
  int bits = 0;
  bool initialised = false;

 protected:
  void OnInitialUpdate() override { initialised = true; }

 private:
  void OnBit() { ++bits; }
};

TEST(UiFramework, ChildViewsHaveTheirOwnControlsAndHandlers) {
  ScriptedServices services;
  SampleDlg dlg;
  SampleView view(&dlg);
  view.Create(QRect(150, 100, 120, 65));
  EXPECT_TRUE(view.initialised);
  EXPECT_EQ(view.geometry(), QRect(150, 100, 120, 65));
  EXPECT_EQ(view.ControlRect(100), QRect(6, 7, 60, 20));
  RunModal(dlg, [&](CDialog&) {
    view.SetText(100, "view");
    Click(view, 200);
    dlg.EndDialog(IDOK);
  });
  EXPECT_EQ(view.Text(100), "view");
  EXPECT_EQ(dlg.Text(100), "set by the dialog");  // the dialog's own 100 is another control
  EXPECT_EQ(view.bits, 1);
  EXPECT_TRUE(view.Checked(200));
}

TEST(UiFramework, PictureButtonDrawsTheDisabledPictureWhenDisabled) {
  QWidget parent;
  CPictureButton button(&parent);
  button.LoadPictures(136, 137, 0, 138);
  EXPECT_EQ(button.CurrentPicture(), 136);
  button.setDown(true);
  EXPECT_EQ(button.CurrentPicture(), 137);
  button.setDown(false);
  button.setEnabled(false);
  EXPECT_EQ(button.CurrentPicture(), 138);
}

const DialogTemplate& NoDefaultTemplate() {
  static const DialogTemplate tpl = [] {
    DialogTemplate t;
    t.number = 901;
    t.caption = "No default";
    t.w = 120;
    t.h = 60;
    t.controls = {
        {10, ControlKind::PushButton, "First", 7, 7, 50, 14},
        {11, ControlKind::PushButton, "Second", 7, 24, 50, 14},
        {12, ControlKind::Edit, "", 60, 7, 50, 12},
    };
    return t;
  }();
  return tpl;
}

TEST(UiFramework, ADialogWithoutADefaultButtonShowsNoneAsDefault) {
  ScriptedServices services;
  CDialog dlg(NoDefaultTemplate(), nullptr);
  RunModal(dlg, [&](CDialog&) {
    const auto buttons = dlg.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (QPushButton* b : buttons) EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    dlg.SetFocus(11);
    dlg.SetFocus(12);
    for (QPushButton* b : buttons) EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    dlg.EndDialog(IDOK);
  });
}

TEST(UiFramework, BoxesOfADialogNotYetOnScreenGoOverTheWindowItOpensFrom) {
  SampleDlg owner;
  owner.show();
  SampleDlg opening(&owner);  // asks its warning before it is shown
  EXPECT_EQ(BoxAnchor(&opening), &owner);
  opening.show();
  EXPECT_EQ(BoxAnchor(&opening), &opening);
  EXPECT_EQ(BoxAnchor(opening.Control(100)), &opening);
  owner.hide();
  opening.hide();
  EXPECT_EQ(BoxAnchor(&opening), nullptr);
}

}  // namespace
}  // namespace ostrel
