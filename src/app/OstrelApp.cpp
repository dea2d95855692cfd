#include "app/OstrelApp.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <QGuiApplication>
#include <QScreen>
#include <QMargins>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>
#include <set>

#include "app/MainMenuDlg.h"
#include "app/PreferencesDlg.h"
#include "card/CardIo.h"
#include "card/PortAccess.h"
#include "core/CommandLine.h"
#include "core/Settings.h"
#include "gui/sim/BenchWindow.h"
#include "ops/BackgroundOperation.h"
#include "sim/Bench.h"
#include "sim/BusTrace.h"
#include "ui/DialogTemplate.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
void PrintUsage() {
  std::printf(
      "usage: ostrel [--simulate PRESET] [--trace FILE] [Qt options]\n"
      "       ostrel --help | --version\n\n"
      "The desktop program for the Ostrel card: NES, SNES and Game Boy cartridges and the\n"
      "card's diagnostics. Without --simulate it works on the real card.\n\n"
      "  --simulate PRESET  run on the simulated bench instead, with its window beside the menu\n"
      "  --trace FILE       write every port access to FILE as it happens, one a line\n"
      "  -h, --help         this text\n"
      "  --version          the program's version\n\n"
      "PRESET: %s", sim::PresetUsage().c_str());
  std::printf(
      "\n        any preset may add ,base=0x310 ,flaky=RATE ,seed=N\n"
      "        cartridges: ,dstuck0|1=N ,dshort=N+M ,[p]aopen=N ,pull[hold]=N ,slow=1\n\n"
      "Qt's own options (-platform NAME, -style NAME, -display DISPLAY, ...) are passed on to Qt.\n");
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

// SIGTERM (shutdown, kill) and SIGHUP (the session went away) end the program the
// way a user would: the running job is stopped, every dialog closes, the settings
// are saved and the bench's battery RAM is written back. The handler only writes
// a byte to a pipe; the UI thread does the rest.
int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;
void OnEndSignal(int) {
  gSignalled = 1;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

void CloseEverything() {
  BackgroundOperation::StopEveryOperation();
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  }
}

// Installs the handlers; the returned notifier starts closing the windows, one
// modal level per turn, until the main menu's loop has returned.
std::unique_ptr<QSocketNotifier> WatchEndSignals(QTimer& closer) {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [&closer] {
    char buffer[16];
    while (::read(gSignalPipe[0], buffer, sizeof buffer) > 0) {
    }
    CloseEverything();
    closer.start(20);
  });
  QObject::connect(&closer, &QTimer::timeout, [] { CloseEverything(); });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  return notifier;
}

// Writes every port access to a file as it happens, one a line ("W 0x303 0x92").
class TraceFileBus final : public PortBus {
 public:
  TraceFileBus(PortBus& inner, std::FILE* out) : inner_(inner), out_(out) {}
  ~TraceFileBus() override { std::fclose(out_); }
  void Out(uint16_t port, uint8_t value) override {
    inner_.Out(port, value);
    Write({true, port, value});
  }
  uint8_t In(uint16_t port) override {
    const uint8_t v = inner_.In(port);
    Write({false, port, v});
    return v;
  }

 private:
  void Write(const sim::BusAccess& a) {
    std::lock_guard lock(mutex_);
    std::fprintf(out_, "%s\n", sim::BusTrace::Line(a).c_str());
    std::fflush(out_);
  }
  PortBus& inner_;
  std::FILE* out_;
  std::mutex mutex_;
};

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
    return 2;
  }
  if (request == StartRequest::Help) {
    PrintUsage();
    return 0;
  }
  if (request == StartRequest::Version) {
    PrintVersion("ostrel");
    return 0;
  }

  QApplication app(argc, argv);
  // Only the modal dialogs run loops; closing the bench window must not end one of them.
  app.setQuitOnLastWindowClosed(false);
  InitOstrelResources();
  app.setWindowIcon(ProgramIcon(120));
  return RunShell(options);
}

int RunShell(const StartOptions& options) {
  InstallPreferences();
  std::string error;
  NullPortBus nowhere;
  std::unique_ptr<PortBus> card;
  std::unique_ptr<sim::Bench> bench;
  std::unique_ptr<sim::BenchWindow> benchWindow;
  if (options.simulate) {
    bench = std::make_unique<sim::Bench>();
    if (!bench->Apply(options.preset, error)) {
      PrintUsageError("ostrel", error);
      return 2;
    }
    SetPortBus(&bench->Card());
    benchWindow = std::make_unique<sim::BenchWindow>(*bench);
    benchWindow->adjustSize();
  } else {
    LoadSettings();  // the card address in force, whose card lock OpenCardBus takes
    card = OpenCardBus(error);
    if (card) {
      SetPortBus(card.get());
    } else {
      // The program still opens; every card access then goes nowhere, as with no card.
      SetPortBus(&nowhere);
      ShowMessageBox(nullptr, error, kProgramCaption, BoxKind::Error);
    }
  }

  std::unique_ptr<TraceFileBus> traced;
  if (!options.trace.empty()) {
    std::FILE* out = std::fopen(options.trace.c_str(), "w");
    if (!out) {
      std::fprintf(stderr, "ostrel: cannot create the trace file %s: %s\n", options.trace.c_str(),
                   std::strerror(errno));
      SetPortBus(nullptr);
      return 2;
    }
    traced = std::make_unique<TraceFileBus>(bench ? static_cast<PortBus&>(bench->Card())
                                                  : card ? static_cast<PortBus&>(*card) : nowhere,
                                            out);
    SetPortBus(traced.get());
  }

  QTimer closer;
  std::unique_ptr<QSocketNotifier> endSignals = WatchEndSignals(closer);
  {
    CMainMenuDlg menu(nullptr);
    if (benchWindow) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize dialogs(DluToPixelsX(kLargestDialogW), DluToPixelsY(kLargestDialogH));
        const ShellPlacement place = PlaceShell(screen->availableGeometry(), Framed(benchWindow->size()),
                                                Framed(menu.size()), Framed(dialogs));
        benchWindow->move(place.bench);
        menu.move(place.menu);
        benchWindow->show();
        if (place.benchBehind) benchWindow->lower();
      } else {
        benchWindow->show();
      }
    }
    menu.DoModal();
  }
  closer.stop();
  SaveSettings();

  int status = gSignalled ? 1 : 0;
  benchWindow.reset();
  if (bench) {
    // Written back now, so that a failure can be told (the bench would do it
    // silently when it goes away).
    if (!bench->Persist(error)) {
      const std::string text = "The battery RAM of the simulated cartridge could not be written back:\n" + error;
      std::fprintf(stderr, "ostrel: %s\n", text.c_str());
      if (!gSignalled) ShowMessageBox(nullptr, text, kProgramCaption, BoxKind::Error);
      status = 4;
    }
  }
  SetPortBus(nullptr);
  traced.reset();
  return status;
}

}  // namespace ostrel
