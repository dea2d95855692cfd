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
#include <cstdio>
#include <memory>

#include "app/MainMenuDlg.h"
#include "app/Settings.h"
#include "card/CardIo.h"
#include "card/PortAccess.h"
#include "ops/BackgroundOperation.h"
#include "sim/Bench.h"
#include "sim/BenchWindow.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
constexpr const char* kUsage = "usage: ostrel [--simulate PRESET]\n";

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
}  // namespace

bool ParseStartOptions(const std::vector<std::string>& args, StartOptions& options, std::string& error) {
  options = StartOptions{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--simulate") {
      if (i + 1 >= args.size()) {
        error = "--simulate needs a bench preset (test, none, nes:demo, snes:demo, gb:demo, ...)";
        return false;
      }
      options.simulate = true;
      options.preset = args[++i];
    } else if (a.rfind("--simulate=", 0) == 0) {
      options.simulate = true;
      options.preset = a.substr(11);
    } else {
      error = "unknown argument '" + a + "'";
      return false;
    }
  }
  if (options.simulate && options.preset.empty()) {
    error = "--simulate needs a bench preset";
    return false;
  }
  return true;
}

int RunOstrel(int argc, char** argv) {
  QApplication app(argc, argv);
  // Only the modal dialogs run loops; closing the bench window must not end one of them.
  app.setQuitOnLastWindowClosed(false);
  InitOstrelResources();
  app.setWindowIcon(ProgramIcon(120));

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  StartOptions options;
  std::string error;
  if (!ParseStartOptions(args, options, error)) {
    std::fprintf(stderr, "ostrel: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  return RunShell(options);
}

int RunShell(const StartOptions& options) {
  std::string error;
  NullPortBus nowhere;
  std::unique_ptr<PortBus> card;
  std::unique_ptr<sim::Bench> bench;
  std::unique_ptr<sim::BenchWindow> benchWindow;
  if (options.simulate) {
    bench = std::make_unique<sim::Bench>();
    if (!bench->Apply(options.preset, error)) {
      std::fprintf(stderr, "ostrel: %s\n%s", error.c_str(), kUsage);
      return 2;
    }
    SetPortBus(&bench->Card());
    benchWindow = std::make_unique<sim::BenchWindow>(*bench);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // Out of the way of the dialogs, which open centred.
      benchWindow->adjustSize();
      benchWindow->move(area.right() - benchWindow->frameGeometry().width() - 16, area.top() + 16);
    }
    benchWindow->show();
  } else {
    card = OpenCardBus(error);
    if (card) {
      SetPortBus(card.get());
    } else {
      // The program still opens; every card access then goes nowhere, as with no card.
      SetPortBus(&nowhere);
      ShowMessageBox(nullptr, error, kProgramCaption, BoxKind::Error);
    }
  }

  QTimer closer;
  std::unique_ptr<QSocketNotifier> endSignals = WatchEndSignals(closer);
  {
    CMainMenuDlg menu(nullptr);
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
  return status;
}

}  // namespace ostrel
