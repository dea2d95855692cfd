#pragma once
#include <string>
#include <string_view>

namespace ostrel {

enum class BoxKind {
  Warning,  // Yes / No with the warning icon
  Error,    // OK with the error icon
  Replace,  // Yes / No with the warning icon: may an existing file be replaced?
};

enum class BoxAnswer { Yes, No, Ok };

// Dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Private messages a worker sends its dialog.
inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_OPERATION_FINISHED = WM_USER + 101;
inline constexpr int WM_OPERATION_STARTED = WM_USER + 102;

// What a job may ask of its dialog. Implemented by the Qt dialogs, by the terminal
// front end and by FakeHost in tests. A dialog's own implementation is called on
// the UI thread; a running worker reaches it through MarshalledHost, which turns
// every call into a stop point and a call on the UI thread (synchronous, except for
// pane appends to a host whose appends may be queued).
class OperationHost {
 public:
  virtual ~OperationHost() = default;
  virtual void AppendToPane(int pane, std::string_view text) = 0;
  virtual std::string ControlText(int id) = 0;
  virtual bool IsChecked(int id) = 0;
  virtual void SetControlText(int id, std::string_view text) = 0;
  virtual BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) = 0;
  // WM_OPERATION_STARTED (0, code) and WM_OPERATION_FINISHED (stopped, code).
  virtual void SendStarted(int code) = 0;
  virtual void SendFinished(bool stopped, int code) = 0;
  // The job finished, but its result is doubtful (a checksum warning, test
  // errors). The terminal turns it into its exit status; a dialog has the lines.
  virtual void NoteDoubtful() {}
  // True when AppendToPane only adds text: it runs no nested event loop and cannot
  // end the run. A worker's appends to such a host are queued without waiting.
  virtual bool AppendsMayBeQueued() const { return false; }
};

// The warning box every card-using dialog shows before it touches the card:
// true at once when warnings are off, otherwise Yes on a Yes/No warning box.
bool ConfirmWarning(OperationHost& owner, std::string_view text, std::string_view caption);

}  // namespace ostrel
