#include "app/OstrelApp.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <set>

#include "app/MainMenuDlg.h"
#include "app/PreferencesDlg.h"
#include "core/Settings.h"
#include "gui/sim/BenchWindow.h"
#include "worker/BackgroundOperation.h"
#include "sim/Bench.h"
#include "startup/CardSession.h"
#include "startup/CommandLine.h"
#include "startup/EndSignals.h"
#include "startup/ExitStatus.h"
#include "ui/Controls.h"
#include "ui/DialogTemplate.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
void PrintUsage() {
  std::printf(
      "usage: ostrel [--simulate PRESET] [--trace FILE] [Qt options]\n"
      "       ostrel --help | --version\n\n"
      "The desktop program for the Ostrel card: NES, SNES and Game Boy cartridges and\n"
      "the card's diagnostics. Without --simulate it works on the real card.\n\n"
      "  --simulate PRESET  run on the simulated bench instead, its window beside the\n"
      "                     menu\n"
      "  --trace FILE       write every port access to FILE as it happens, one a line\n"
      "  -h, --help         this text\n"
      "  --version          the program's version\n\n"
      "PRESET, what the simulated bench has plugged in:\n%s\n"
      "Qt's own options (-platform NAME, -style NAME, -display DISPLAY, ...) are\n"
      "passed on to Qt.\n",
      sim::PresetHelp().c_str());
}

// Qt's own command-line options (QGuiApplication, QApplication and the X11 ones), which
// QApplication takes out of the arguments itself: with a value, and without.
const std::set<std::string> kQtValued = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                         "-qmljsdebugger", "-qwindowgeometry", "-qwindowicon",
                                         "-qwindowtitle", "-session", "-display", "-geometry", "-style",
                                         "-stylesheet", "-name", "-title", "-visual"};
const std::set<std::string> kQtFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// Leaves out Qt's options ("-style fusion", "--style=fusion", "-stylesheet=x.qss").
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args) {
  std::vector<std::string> ours;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.rfind("--", 0) == 0) a.erase(0, 1);
    const auto eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (kQtValued.count(name)) {
      if (eq == std::string::npos) ++i;
      continue;
    }
    if (kQtFlags.count(a)) continue;
    ours.push_back(args[i]);
  }
  return ours;
}

void CloseEverything() {
  BackgroundOperation::StopEveryOperation();
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  }
}

// SIGTERM (shutdown, kill) and SIGHUP (the session went away) end the program the way a user
// would: the running job is stopped, every dialog closes, the settings are saved and the
// bench's battery RAM is written back. The returned notifier, on the signal's byte, starts
// closing the windows, one modal level per turn, until the main menu's loop has returned.
std::unique_ptr<QSocketNotifier> WatchEndSignals(QTimer& closer) {
  CatchEndSignals({SIGTERM, SIGHUP}, true);
  if (EndSignalPipe() < 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(EndSignalPipe(), QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [&closer] {
    DrainEndSignalPipe();
    CloseEverything();
    closer.start(20);
  });
  QObject::connect(&closer, &QTimer::timeout, [] { CloseEverything(); });
  return notifier;
}

// What a window manager adds around a window, a generous guess (the frame is not known
// before the window is first shown).
constexpr QMargins kFrameGuess(8, 32, 8, 8);
constexpr int kGap = 8;

QSize Framed(const QSize& client) {
  return client.grownBy(kFrameGuess);
}
}  // namespace

ShellPlacement PlaceShell(const QRect& area, const QSize& benchFrame, const QSize& menuFrame,
                          const QSize& dialogFrame) {
  ShellPlacement p;
  p.bench = QPoint(area.right() + 1 - benchFrame.width(), area.top());
  const QSize needed = menuFrame.expandedTo(dialogFrame);
  const QRect rest(area.left(), area.top(), area.width() - benchFrame.width() - kGap, area.height());
  QRect centreIn = rest;
  if (rest.width() < needed.width() || rest.height() < needed.height() ||
      benchFrame.height() > area.height()) {
    centreIn = area;
    p.benchBehind = true;
  }
  p.menu = centreIn.center() + QPoint(1, 1) - QPoint(menuFrame.width() / 2, menuFrame.height() / 2);
  return p;
}

bool ParseCommandLine(const std::vector<std::string>& args, StartOptions& options, StartRequest& request,
                      std::string& error) {
  options = StartOptions{};
  request = StartRequest::Run;
  bool help = false, version = false;
  CLI::App parser("", "ostrel");
  parser.set_help_flag();  // the usage text is our own
  LastValueWins(parser);
  parser.add_flag("-h,--help", help);
  parser.add_flag("--version", version);
  CLI::Option* simulate = parser.add_option("--simulate", options.preset);
  parser.add_option("--trace", options.trace);
  std::vector<std::string> reversed = WithoutQtOptions(args);
  std::reverse(reversed.begin(), reversed.end());  // CLI11 takes the words last first
  try {
    parser.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = ParseErrorText(e);
    if (error == "--simulate needs a value")
      error = "--simulate needs a bench preset (test, none, nes:demo, snes:demo, gb:demo, ...)";
    return false;
  }
  if (help || version) {
    request = help ? StartRequest::Help : StartRequest::Version;
    return true;
  }
  options.simulate = simulate->count() > 0;
  if (options.simulate && options.preset.empty()) {
    error = "--simulate needs a bench preset";
    return false;
  }
  return true;
}

bool ParseStartOptions(const std::vector<std::string>& args, StartOptions& options, std::string& error) {
  StartRequest request = StartRequest::Run;
  if (!ParseCommandLine(args, options, request, error)) return false;
  if (request != StartRequest::Run) {
    error = "--help and --version start nothing";
    return false;
  }
  return true;
}

int RunOstrel(int argc, char** argv) {
  // The arguments first, before any Qt object exists: --help and --version need no display.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  StartOptions options;
  StartRequest request = StartRequest::Run;
  std::string error;
  if (!ParseCommandLine(args, options, request, error)) {
    PrintUsageError("ostrel", error);
    return kExitUsage;
  }
  if (request == StartRequest::Help) {
    PrintUsage();
    return kExitFinished;
  }
  if (request == StartRequest::Version) {
    PrintVersion("ostrel");
    return kExitFinished;
  }

  QApplication app(argc, argv);
  // Only the modal dialogs run loops; closing the bench window must not end one of them.
  app.setQuitOnLastWindowClosed(false);
  InitOstrelResources();
  app.setWindowIcon(ProgramIcon(120));
  return RunShell(options);
}

namespace {
// The bench window in the top right corner, the main menu beside it (PlaceShell).
void PlaceBesideMenu(sim::BenchWindow& benchWindow, CMainMenuDlg& menu) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    benchWindow.show();
    return;
  }
  const QSize dialogs(DluToPixelsX(kLargestDialogW), DluToPixelsY(kLargestDialogH));
  const ShellPlacement place = PlaceShell(screen->availableGeometry(), Framed(benchWindow.size()),
                                          Framed(menu.size()), Framed(dialogs));
  benchWindow.move(place.bench);
  menu.move(place.menu);
  benchWindow.show();
  if (place.benchBehind) benchWindow.lower();
}

// Takes the card session down; the exit status, as the terminal's: 1 after an end signal, 4
// when the trace or the battery RAM's write-back failed (each said on stderr, the write-back
// in a box too unless a signal ended the program).
int EndSession(CardSession& session) {
  int status = EndSignalled() ? kExitTerminated : kExitFinished;
  const CardSession::Ending ending = session.End();
  if (ending.traceFailure) {
    std::fprintf(stderr, "ostrel: %s\n", ending.traceFailure->c_str());
    status = kExitFailed;
  }
  if (ending.writeBackFailure) {
    const std::string text =
        "The battery RAM of the simulated cartridge could not be written back:\n" + *ending.writeBackFailure;
    std::fprintf(stderr, "ostrel: %s\n", text.c_str());
    if (!EndSignalled()) ShowMessageBox(nullptr, text, kProgramCaption, BoxKind::Error);
    status = kExitFailed;
  }
  return status;
}
}  // namespace

int RunShell(const StartOptions& options) {
  InstallPreferences();
  std::string error;
  CardSession session;
  std::unique_ptr<sim::BenchWindow> benchWindow;
  if (options.simulate) {
    if (!session.UseBench(options.preset, error)) {
      PrintUsageError("ostrel", error);
      return kExitUsage;
    }
    benchWindow = std::make_unique<sim::BenchWindow>(*session.Bench());
    benchWindow->adjustSize();
  } else {
    LoadSettings();  // the card address in force, whose card lock the card takes
    // Without it the program still opens; every card access then goes nowhere, as with no card.
    if (!session.UseCard(error)) ShowMessageBox(nullptr, error, kProgramCaption, BoxKind::Error);
  }
  if (!options.trace.empty() && !session.StartTrace(options.trace, true, error)) {
    std::fprintf(stderr, "ostrel: %s\n", error.c_str());
    return kExitUsage;
  }
  session.Connect();

  QTimer closer;
  std::unique_ptr<QSocketNotifier> endSignals = WatchEndSignals(closer);
  {
    CMainMenuDlg menu(nullptr);
    if (benchWindow) PlaceBesideMenu(*benchWindow, menu);
    menu.DoModal();
  }
  closer.stop();
  SaveSettings();

  benchWindow.reset();
  return EndSession(session);
}

}  // namespace ostrel
