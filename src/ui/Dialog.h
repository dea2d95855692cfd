#pragma once
// Our dialog framework over Qt Widgets. How a dialog is written:
//
//   // src/gui/<subsystem>/FooTemplate.h / .cpp, beside the dialog: the layout as data
//   // (dialog units, base units 6 x 13)
//   const DialogTemplate& FooTemplate();   // {number, caption, w, h, font, frame, controls}
//
//   class CFooDlg : public CDialog {
//    public:
//     explicit CFooDlg(QWidget* owner) : CDialog(FooTemplate(), owner) {
//       SetHelpTopic(23);                                    // F1 and ShowHelp(this, HelpTopic())
//       SetHandlers<CFooDlg>({
//           {1240, Notify::Clicked, &CFooDlg::OnSave},
//           {1267, Notify::Changed, &CFooDlg::OnAddressChange},   // user edits only
//           {1267, Notify::KillFocus, &CFooDlg::OnAddressLeave},
//           {WM_OPERATION_STARTED, &CFooDlg::OnOperationStarted},  // (int wParam, int lParam)
//           {WM_OPERATION_FINISHED, &CFooDlg::OnOperationFinished},
//       });
//     }
//    protected:
//     bool OnInitDialog() override;     // may EndDialog() at once (warning answered No)
//     void OnCancel() override;         // Escape, the close box, button 2
//    private:
//     BackgroundOperation op_{*this, Dispatcher(), CartridgeFamily(1243, 1244, true)};
//   };
//   CFooDlg dlg(owner); dlg.DoModal();  // IDOK / IDCANCEL, window-modal to `owner`
//
// Controls are reached by number (Text, SetText, Check, Enable, Select, ...). Changes the
// dialog makes itself are never reported to its handlers; only the user's are. Button 1 goes to
// OnOK and button 2 to OnCancel unless the table maps them. The dialog is the OperationHost of
// its jobs on the UI thread: SendStarted/SendFinished become the WM_OPERATION_STARTED /
// WM_OPERATION_FINISHED handlers of the table (which call BackgroundOperation::HandleStarted /
// HandleFinished; COperationDlg in ui/OperationDlg.h does that, with the shared buttons and the
// refusing cancel, for every dialog that runs operations); a worker reaches the dialog through
// MarshalledHost and Dispatcher().
// Message boxes, the file chooser, help and the beep go through TheServices() (ui/Services.h),
// which tests replace. Child views (CChildView) are built from their own template and placed
// on a pixel rectangle of their parent.
#include <QDialog>
#include <QRect>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "worker/OperationHost.h"
#include "ui/DialogTemplate.h"
#include "ui/QtDispatcher.h"

class QTimer;
class QButtonGroup;

namespace ostrel {

class CPictureButton;
class AnimationControl;
class MultiLineEdit;

// Control notifications a handler table can map.
enum class Notify {
  Clicked,        // buttons, check boxes, radio buttons, picture buttons
  DoubleClicked,  // buttons, list boxes
  Changed,        // edit text changed by the user (also the edit part of a combo box)
  KillFocus,      // the control lost the keyboard focus
  SelChange,      // combo or list box selection changed by the user
};

// One row of a handler table: a control notification or a private message.
template <class T>
struct Handler {
  Handler(int control, Notify notification, void (T::*fn)())
      : id(control), code(notification), onControl(fn) {}
  Handler(int message, void (T::*fn)(int wParam, int lParam)) : id(message), isMessage(true), onMessage(fn) {}
  int id;
  Notify code = Notify::Clicked;
  bool isMessage = false;
  void (T::*onControl)() = nullptr;
  void (T::*onMessage)(int wParam, int lParam) = nullptr;
};

// What dialogs and child views share: controls built from a template, reached by number,
// a handler table, timers, and the OperationHost side (UI thread only).
class ControlWindow : public OperationHost {
 public:
  explicit ControlWindow(const DialogTemplate& tpl);
  ~ControlWindow() override;
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  const DialogTemplate& Template() const { return tpl_; }
  int Number() const { return tpl_.number; }
  // The window the controls live on (the dialog or the view itself).
  QWidget* Widget() const { return widget_; }
  UiDispatcher& Dispatcher() { return dispatcher_; }

  // --- Controls by number. Unknown numbers are ignored (reads give "", false, -1).
  QWidget* Control(int id) const;
  template <class W>
  W* ControlAs(int id) const {
    return qobject_cast<W*>(Control(id));
  }
  std::string Text(int id) const;  // UTF-8; multi-line edits give their lines ended by "\r\n"
  void SetText(int id, std::string_view text);
  void Check(int id, bool checked = true);
  bool Checked(int id) const;
  // Radio group starting at `first` (the control with kGroup): index of the checked button,
  // -1 when none is.
  int RadioIndex(int first) const;
  // Checks the button with index `index` of the group starting at `first`; any other index
  // (e.g. -1) leaves none checked.
  void SetRadioIndex(int first, int index);
  void Enable(int id, bool enable = true);
  bool IsEnabled(int id) const;
  void Show(int id, bool show = true);
  bool IsShown(int id) const;  // not hidden (whether or not the window is on screen)
  void SetReadOnly(int id, bool readOnly = true);
  void SetFocus(int id);
  // Edits: selects the whole text. Combo and list boxes: selects item `index` (-1: none).
  void Select(int id, int index = 0);
  int Selection(int id) const;  // combo/list: selected index or -1
  void ResetItems(int id);
  int AddItem(int id, std::string_view text);  // returns its index
  void SetItems(int id, const std::vector<std::string>& items);
  std::vector<std::string> Items(int id) const;
  int ItemCount(int id) const;
  // Pixel rectangle of a control in its window's coordinates, and moving it there.
  QRect ControlRect(int id) const;
  void MoveControl(int id, const QRect& rect);
  CPictureButton* PictureButton(int id) const;
  AnimationControl* Animation(int id) const;

  // --- Timers: OnTimer(timerId) every `milliseconds` until KillTimer.
  void SetTimer(int timerId, int milliseconds);
  void KillTimer(int timerId);
  virtual void OnTimer(int timerId) { (void)timerId; }

  // --- Messages: runs the handler table's entry for `message`, if any.
  void SendMessage(int message, int wParam, int lParam);

  // --- OperationHost (UI thread).
  void AppendToPane(int pane, std::string_view text) override;
  std::string ControlText(int id) override { return Text(id); }
  bool IsChecked(int id) override { return Checked(id); }
  void SetControlText(int id, std::string_view text) override { SetText(id, text); }
  BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) override;
  void SendStarted(int code) override { SendMessage(WM_OPERATION_STARTED, 0, code); }
  void SendFinished(bool stopped, int code) override {
    SendMessage(WM_OPERATION_FINISHED, stopped ? 1 : 0, code);
  }
  bool AppendsMayBeQueued() const override { return true; }  // a pane only takes the text

  // Delivers a notification as if the user had caused it (used by the controls' signals and
  // by tests that drive a control directly).
  void Notification(int id, Notify code);
  // Whether the handler table maps this notification.
  bool HandlesNotification(int id, Notify code) const;

 protected:
  template <class T>
  void SetHandlers(std::initializer_list<Handler<T>> table) {
    T* self = static_cast<T*>(this);
    for (const Handler<T>& h : table) {
      if (h.isMessage) {
        auto fn = h.onMessage;
        OnMessage(h.id, [self, fn](int w, int l) { (self->*fn)(w, l); });
      } else {
        auto fn = h.onControl;
        On(h.id, h.code, [self, fn] { (self->*fn)(); });
      }
    }
  }
  void On(int id, Notify code, std::function<void()> fn);
  void OnMessage(int message, std::function<void(int wParam, int lParam)> fn);
  // What a notification with no table entry does (dialogs: buttons 1 and 2).
  virtual void DefaultNotification(int id, Notify code) {
    (void)id;
    (void)code;
  }
  // Creates the template's controls on `widget` and sizes it (called once by the subclass).
  void BuildControls(QWidget* widget);

 private:
  class EventRelay;
  struct Group;
  // The steps of BuildControls: each control made, placed and numbered, then the tab order.
  QWidget* MakeControl(QWidget* parent, const ControlTemplate& ct, Group*& group);
  QWidget* MakeRadioButton(QWidget* parent, const ControlTemplate& ct, Group*& group);
  void PlaceControl(QWidget* w, const ControlTemplate& ct);
  void SetTabOrder();
  void Connect(int id, const ControlTemplate& ct, QWidget* w);
  const Group* GroupOf(int first) const;
  const ControlTemplate* TemplateOf(int id) const;

  const DialogTemplate& tpl_;
  QWidget* widget_ = nullptr;
  QtDispatcher dispatcher_;
  std::map<int, QWidget*> controls_;
  std::map<std::pair<int, Notify>, std::function<void()>> handlers_;
  std::map<int, std::function<void(int, int)>> messages_;
  struct Group {
    std::vector<int> ids;
    QButtonGroup* buttons = nullptr;
  };
  std::vector<Group> groups_;
  std::map<int, QTimer*> timers_;
  std::unique_ptr<EventRelay> relay_;
  int quiet_ = 0;  // > 0 while the program itself changes a control
};

// A dialog: a window built from its template, run modally with DoModal or modeless with Create.
class CDialog : public QDialog, public ControlWindow {
  Q_OBJECT

 public:
  CDialog(const DialogTemplate& tpl, QWidget* owner);
  ~CDialog() override;

  // Runs the dialog modally to its owner (other top-level windows stay usable) and returns
  // the result given to EndDialog: IDOK, IDCANCEL or whatever the dialog chose.
  int DoModal();
  // Modeless: initialises and shows the dialog. False when OnInitDialog ended it.
  bool Create();
  void EndDialog(int result);
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  QWidget* Owner() const { return owner_; }

  void SetHelpTopic(int topic) { helpTopic_ = topic; }
  int HelpTopic() const { return helpTopic_; }

  // Every dialog object alive (tests find the dialog a button opened by its number).
  static std::vector<CDialog*> AliveDialogs();

  // Escape, the close box and button 2.
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // The close box (the window's close button, or the window manager's close): the
  // cancel handling, unless the dialog has more to ask first.
  virtual void OnClose() { OnCancel(); }
  // Button 1 (and Enter on the default button).
  virtual void OnOK() { EndDialog(IDOK); }
  // F1: ShowHelp with HelpTopic() when the dialog has one.
  virtual void OnHelpRequest();

  // The Preferences and Help buttons of the dialogs that have them (0: no such button):
  // Preferences opens over this dialog (RunPreferences), Help is OnHelpRequest.
  void SetSharedButtons(int preferences, int help);

 protected:
  // Called once before the dialog is shown. It may end the dialog at once (EndDialog),
  // in which case it is never shown.
  virtual bool OnInitDialog() { return true; }
  void DefaultNotification(int id, Notify code) override;

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool Initialise();
  QWidget* owner_;
  int helpTopic_ = 0;
  bool initialised_ = false;
  bool ended_ = false;
  int result_ = 0;
};

// A child view: a widget built from its own template (frame Child) inside another window.
class CChildView : public QWidget, public ControlWindow {
  Q_OBJECT

 public:
  CChildView(const DialogTemplate& tpl, QWidget* parent);
  ~CChildView() override;
  // Places the view on a pixel rectangle of its parent, shows it and runs OnInitialUpdate.
  void Create(const QRect& rect);

 protected:
  virtual void OnInitialUpdate() {}
};

}  // namespace ostrel
