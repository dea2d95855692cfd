#include "app/OstrelApp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <memory>

#include "app/MainMenuDlg.h"
#include "app/Settings.h"
#include "card/CardIo.h"
#include "card/PortAccess.h"
#include "sim/Bench.h"
#include "sim/BenchWindow.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
constexpr const char* kUsage = "usage: ostrel [--simulate PRESET]\n";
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

  {
    CMainMenuDlg menu(nullptr);
    menu.DoModal();
  }
  SaveSettings();

  benchWindow.reset();
  SetPortBus(nullptr);
  return 0;
}

}  // namespace ostrel
