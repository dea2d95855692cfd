#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <string>
#include <vector>

namespace ostrel {

// How the program was started: `ostrel` (the real card) or `ostrel --simulate PRESET`.
struct StartOptions {
  bool simulate = false;
  std::string preset;
  std::string trace;  // --trace FILE: every port access, one a line, as it happens
};
// False with `error` set on anything else.
bool ParseStartOptions(const std::vector<std::string>& args, StartOptions& options, std::string& error);
// The whole command line, Qt's own options left out (QApplication takes them): the start
// options, or a request for the usage text or the version. False with `error` set on a fault.
enum class StartRequest { Run, Help, Version };
bool ParseCommandLine(const std::vector<std::string>& args, StartOptions& options, StartRequest& request,
                      std::string& error);

// Where the bench window and the main menu open (frame positions). The dialogs open centred
// over the main menu, none larger than `dialogFrame`; the bench window takes the top right
// corner and the main menu the middle of what is left, so the bench covers no dialog. When
// the screen is too small for that, the main menu is centred on it and the bench window
// opens behind the dialogs (`benchBehind`).
struct ShellPlacement {
  QPoint bench;
  QPoint menu;
  bool benchBehind = false;
};
ShellPlacement PlaceShell(const QRect& area, const QSize& benchFrame, const QSize& menuFrame,
                          const QSize& dialogFrame);
// The largest dialog the main menu opens, in dialog units (the cartridge dialogs).
inline constexpr int kLargestDialogW = 363;
inline constexpr int kLargestDialogH = 289;

// The application: the command line read (--help and --version answered without a display),
// card or bench behind the card access (startup/CardSession.h), then the main menu run
// modally, then the settings written back. Returns the exit status (startup/ExitStatus.h).
int RunOstrel(int argc, char** argv);
// The same once the QApplication exists (tests run it too). 0; 1 when SIGTERM or SIGHUP ended
// it; 2 for a preset the bench does not take or a trace file that cannot be made; 4 when the
// trace could not be written or the bench's battery RAM not written back.
int RunShell(const StartOptions& options);

}  // namespace ostrel
