#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SecureEnvironment.h"

namespace ostrel {
namespace {

// Each variable with whether a secure process loses it.
const std::vector<std::pair<const char*, bool>> kVariables = {
    {"QT_PLUGIN_PATH", true},
    {"QT_QPA_PLATFORM_PLUGIN_PATH", true},
    {"QT_QPA_GENERIC_PLUGINS", true},
    {"QT_QPA_PLATFORMTHEME", true},
    {"QT_STYLE_OVERRIDE", true},
    {"QT_IM_MODULE", true},
    {"QT_IM_MODULES", true},
    {"QT_XCB_GL_INTEGRATION", true},
    {"QT_QPA_EGLFS_INTEGRATION", true},
    {"QT_WAYLAND_SHELL_INTEGRATION", true},
    {"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", true},
    {"QT_WAYLAND_DECORATION", true},
    {"QT_VULKAN_LIB", true},
    {"QT_LOAD_TESTABILITY", true},
    {"LIBGL_DRIVERS_PATH", true},
    {"LIBGL_DRIVERS_DIR", true},
    {"GBM_BACKENDS_PATH", true},
    {"__EGL_VENDOR_LIBRARY_DIRS", true},
    {"__EGL_VENDOR_LIBRARY_FILENAMES", true},
    {"__GLX_VENDOR_LIBRARY_NAME", true},
    {"XDG_CURRENT_DESKTOP", true},
    {"DESKTOP_SESSION", true},
    {"KDE_FULL_SESSION", true},
    {"GNOME_DESKTOP_SESSION_ID", true},
    // What a desktop needs to start, and what only logs or reads data.
    {"QT_QPA_PLATFORM", false},
    {"DISPLAY", false},
    {"WAYLAND_DISPLAY", false},
    {"QT_DEBUG_PLUGINS", false},
    {"QT_LOGGING_RULES", false},
    {"QT_QPA_FONTDIR", false},
    {"QT_ACCESSIBILITY", false},
    {"XDG_CONFIG_HOME", false},
    {"XDG_DATA_DIRS", false},
    {"DBUS_SESSION_BUS_ADDRESS", false},
    {"HOME", false},
};

// Sets every variable of the table and puts the old values back afterwards.
class TableEnvironment {
 public:
  TableEnvironment() {
    for (const auto& [name, removed] : kVariables) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name, ValueOf(name).c_str(), 1);
    }
  }
  ~TableEnvironment() {
    for (const auto& [name, old] : saved_) {
      if (old) ::setenv(name, old->c_str(), 1); else ::unsetenv(name);
    }
  }
  static std::string ValueOf(const char* name) { return std::string("/tmp/elsewhere-") + name; }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// argv as the scrub leaves it.
std::vector<std::string> Scrubbed(std::vector<std::string> args, bool secure) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  ScrubSecureEnvironment(argc, argv.data(), secure);
  EXPECT_EQ(argv[argc], nullptr) << "argv ends where argc says";
  return std::vector<std::string>(argv.begin(), argv.begin() + argc);
}

TEST(SecureEnvironment, ASecureProcessLosesWhatNamesCodeAndKeepsTheRest) {
  TableEnvironment env;
  int argc = 1;
  char name[] = "ostrel";
  char* argv[] = {name, nullptr};
  ScrubSecureEnvironment(argc, argv, true);
  for (const auto& [variable, removed] : kVariables) {
    const char* now = std::getenv(variable);
    if (removed) {
      EXPECT_EQ(now, nullptr) << variable;
    } else {
      ASSERT_NE(now, nullptr) << variable;
      EXPECT_EQ(now, TableEnvironment::ValueOf(variable)) << variable;
    }
  }
}

TEST(SecureEnvironment, AProcessThatIsNotSecureKeepsItsEnvironment) {
  TableEnvironment env;
  int argc = 1;
  char name[] = "ostrel";
  char* argv[] = {name, nullptr};
  ScrubSecureEnvironment(argc, argv, false);
  for (const auto& [variable, removed] : kVariables) {
    const char* now = std::getenv(variable);
    ASSERT_NE(now, nullptr) << variable;
    EXPECT_EQ(now, TableEnvironment::ValueOf(variable)) << variable;
  }
}

TEST(SecureEnvironment, QtOptionsThatLoadCodeLeaveTheCommandLine) {
  using Args = std::vector<std::string>;
  const std::vector<std::pair<Args, Args>> cases = {
      {{"ostrel", "-platformpluginpath", "/tmp/p", "--simulate", "test"}, {"ostrel", "--simulate", "test"}},
      {{"ostrel", "--platformpluginpath", "/tmp/p"}, {"ostrel"}},
      {{"ostrel", "-platformpluginpath=/tmp/p", "x"}, {"ostrel", "x"}},
      {{"ostrel", "-plugin", "evdevmouse", "-plugin", "probe"}, {"ostrel"}},
      {{"ostrel", "-platformtheme", "gtk3", "-style=fusion", "--style", "probe"}, {"ostrel"}},
      {{"ostrel", "-testability", "-qmljsdebugger=port:1", "-qmljsdebugger", "port:2"}, {"ostrel"}},
      // A valued option at the very end takes nothing with it.
      {{"ostrel", "--simulate", "test", "-style"}, {"ostrel", "--simulate", "test"}},
      // Kept: the platform's name, Qt's harmless options, the program's own, and names that only
      // begin like an untrusted option.
      {{"ostrel", "-platform", "offscreen", "-reverse", "--simulate=test", "-display", ":1"},
       {"ostrel", "-platform", "offscreen", "-reverse", "--simulate=test", "-display", ":1"}},
      {{"ostrel", "-plugins", "-stylesheet", "a.qss", "plugin", "style"},
       {"ostrel", "-plugins", "-stylesheet", "a.qss", "plugin", "style"}},
  };
  for (const auto& [args, expected] : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(Scrubbed(args, true), expected) << line;
    EXPECT_EQ(Scrubbed(args, false), args) << "not secure: " << line;
  }
}

TEST(SecureEnvironment, WhatLeavesTheCommandLineIsNamed) {
  testing::internal::CaptureStderr();
  Scrubbed({"/usr/bin/ostrel", "-platformpluginpath", "/tmp/p", "-testability"}, true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ostrel: -platformpluginpath /tmp/p ignored"), std::string::npos) << err;
  EXPECT_NE(err.find("ostrel: -testability ignored"), std::string::npos) << err;
  EXPECT_NE(err.find("capability"), std::string::npos) << err;

  testing::internal::CaptureStderr();
  Scrubbed({"ostrel", "--simulate", "test"}, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing to say when nothing was dropped";
}

TEST(SecureEnvironment, TheApplicationObjectSearchesOnlyTheSystemPluginFolder) {
  int scrubArgc = 1;
  char name[] = "ostrel";
  char* scrubArgv[] = {name, nullptr};
  ScrubSecureEnvironment(scrubArgc, scrubArgv, true);
  int argc = 1;
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // Without the scrub the program's own folder would follow.
  EXPECT_EQ(QCoreApplication::libraryPaths().join(':').toStdString(),
            QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
}

}  // namespace
}  // namespace ostrel
