#pragma once
// What dialogs ask of the desktop, behind functions tests can replace: message boxes, the
// save-style file chooser, the help viewer, the beep and the file manager. The defaults are
// the Qt ones.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "worker/OperationHost.h"

class QWidget;

namespace ostrel {

// A save-style file chooser request.
struct FileRequest {
  std::string title;           // "Ostrel: Enter NES Cartridge Image Filename"
  std::string filterText;      // shown for the one file type: "NES Cartridge (*.nes) "
  std::string filterPattern;   // "*.nes"
  std::string initialName;     // "nescart.nes", or a whole path
  std::string folder;          // where the chooser opens ("": the chooser's own choice)
  std::string defaultSuffix;   // "nes": appended to a typed name that has no extension
  bool confirmReplace = true;  // ask before choosing an existing file
  bool existing = false;       // open-style: only an existing file can be chosen
};

struct Services {
  // Warning: Yes/No with the warning icon; Error: OK with the error icon.
  std::function<BoxAnswer(QWidget* owner, const std::string& text, const std::string& caption, BoxKind kind)>
      messageBox;
  // The chosen path, or nullopt when the user cancelled.
  std::function<std::optional<std::string>(QWidget* owner, const FileRequest& request)> chooseFile;
  // Shows help topic `topic`; false when it cannot be shown.
  std::function<bool(QWidget* owner, int topic)> showHelp;
  // Closes the help viewer (when the main menu goes).
  std::function<void()> closeHelp;
  std::function<void()> beep;
  // Shows `folder` in the desktop's file manager; false when nothing could show it.
  std::function<bool(QWidget* owner, const std::string& folder)> openFolder;
};

Services& TheServices();
// Puts the Qt implementations back.
void RestoreDefaultServices();

// The window a box or chooser for `owner` is centred over: owner's window, or while that is
// not on screen yet, the nearest window it opens from that is (null when none is).
QWidget* BoxAnchor(QWidget* owner);

BoxAnswer ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption, BoxKind kind);
// Help at a numbered topic; when it cannot be shown, the box "Failed to launch help.".
void ShowHelp(QWidget* owner, int topic);
void CloseHelp();
void Beep();
// The folder in the file manager; when it cannot be shown, a box says so.
void OpenFolder(QWidget* owner, const std::string& folder);

// Preferences belong to the desktop shell, which installs how they open (at start-up, before
// any dialog); a dialog below the shell only asks for them. Nothing happens until installed.
void SetPreferencesRunner(std::function<void(QWidget* owner)> run);
void RunPreferences(QWidget* owner);

inline constexpr const char* kHelpFailedText = "Failed to launch help.";
// Caption of the boxes the program itself raises (help failure, "Please enter an integer.").
inline constexpr const char* kProgramCaption = "Ostrel";

}  // namespace ostrel
