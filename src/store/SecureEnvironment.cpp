// What a capability-carrying process ignores of its environment and command line, and the
// plugin folder Qt keeps there. See core/SecureEnvironment.h.
#include "core/SecureEnvironment.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <sys/auxv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrel {

namespace {

// Removed from the environment of a secure process. Qt 6 reads each of these to find or pick code
// to load; the program needs none of them.
//
// Folders and files of code:
//   QT_PLUGIN_PATH                folders put in front of Qt's library paths
//   QT_QPA_PLATFORM_PLUGIN_PATH   a folder searched for the platform plugin first, then added to
//                                 the library paths (so generic, theme, style ... plugins there load)
//   QT_VULKAN_LIB                 the Vulkan library Qt opens, a name or a path
//   LIBGL_DRIVERS_PATH, LIBGL_DRIVERS_DIR, GBM_BACKENDS_PATH
//                                 Mesa's driver folders, loaded once the xcb/EGL integration makes
//                                 a GL context; Mesa disregards them only when the real and
//                                 effective user or group differ, which a file capability leaves alike
//   __EGL_VENDOR_LIBRARY_DIRS, __EGL_VENDOR_LIBRARY_FILENAMES
//                                 the GL dispatch library's vendor lists (each names a driver)
//   __GLX_VENDOR_LIBRARY_NAME     the GLX vendor library, opened as libGLX_NAME.so.0: a NAME with a
//                                 slash makes that a path
// Names of plugins. With the library paths held to the system's plugin folder they can only pick
// among installed plugins, but nothing here needs the choice, and some installed plugins load
// further code on their own terms (a theme plugin that starts GTK loads the GTK modules named in
// the user's own settings files):
//   QT_QPA_GENERIC_PLUGINS        generic plugins (input drivers) to load
//   QT_QPA_PLATFORMTHEME          the platform theme plugin
//   QT_STYLE_OVERRIDE             the widget style, which may be a plugin
//   QT_IM_MODULE, QT_IM_MODULES   the input method plugin (QT_IM_MODULES: newer Qt's list)
//   QT_XCB_GL_INTEGRATION         xcb's GL integration plugin
//   QT_QPA_EGLFS_INTEGRATION      eglfs's device integration plugin
//   QT_WAYLAND_SHELL_INTEGRATION, QT_WAYLAND_CLIENT_BUFFER_INTEGRATION, QT_WAYLAND_DECORATION
//                                 the Wayland platform's shell, buffer and decoration plugins
//   QT_LOAD_TESTABILITY           loads the qttestability library into the application
//   XDG_CURRENT_DESKTOP, DESKTOP_SESSION, KDE_FULL_SESSION, GNOME_DESKTOP_SESSION_ID
//                                 the desktop Qt detects, which picks the theme plugin it tries
//                                 first (GNOME, XFCE, MATE ...: the GTK 3 theme; any other value
//                                 is itself tried as a theme plugin's name); without them the
//                                 built-in generic theme is used
//
// Kept, with the reason:
//   QT_QPA_PLATFORM (and DISPLAY, WAYLAND_DISPLAY): a desktop needs xcb, wayland or offscreen; the
//     value names a platform plugin (with arguments that are data), never a folder, and the
//     plugin is looked up in the trusted folders only
//   QT_DEBUG_PLUGINS, QT_LOGGING_RULES, QT_LOGGING_CONF, QT_MESSAGE_PATTERN: what Qt logs
//   QT_QPA_FONTDIR, fontconfig's, XDG_DATA_DIRS, XDG_CONFIG_DIRS ...: fonts, icons, MIME data
//   QT_ACCESSIBILITY, QT_LINUX_ACCESSIBILITY_ALWAYS_ON: accessibility, whose plugins come from the
//     trusted folders
//   the D-Bus addresses: a bus helper runs as a process of its own, which neither holds a
//     capability nor inherits the port access (I/O permissions do not pass through fork)
//   LD_*, GCONV_PATH, LOCPATH ...: glibc removes them itself; libcrypto's OPENSSL_* are read
//     through its own secure check
//
// The trusted folders while the application object is made are Qt's installed plugin folder (or
// the one a qt.conf beside the program names: whoever may write beside a capability-carrying
// program has the capability anyway) and the program's own folder; once it exists the system's
// plugin folder is the only one (RestrictLibraryPaths below).
constexpr const char* kUntrustedVariables[] = {
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QT_VULKAN_LIB",
    "LIBGL_DRIVERS_PATH",
    "LIBGL_DRIVERS_DIR",
    "GBM_BACKENDS_PATH",
    "__EGL_VENDOR_LIBRARY_DIRS",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__GLX_VENDOR_LIBRARY_NAME",
    "QT_QPA_GENERIC_PLUGINS",
    "QT_QPA_PLATFORMTHEME",
    "QT_STYLE_OVERRIDE",
    "QT_IM_MODULE",
    "QT_IM_MODULES",
    "QT_XCB_GL_INTEGRATION",
    "QT_QPA_EGLFS_INTEGRATION",
    "QT_WAYLAND_SHELL_INTEGRATION",
    "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
    "QT_WAYLAND_DECORATION",
    "QT_LOAD_TESTABILITY",
    "XDG_CURRENT_DESKTOP",
    "DESKTOP_SESSION",
    "KDE_FULL_SESSION",
    "GNOME_DESKTOP_SESSION_ID",
};

// Qt's command-line options with the same effect (QGuiApplication and QApplication pick them out
// of argv wherever they stand): -platformpluginpath DIR as QT_QPA_PLATFORM_PLUGIN_PATH, -plugin
// NAME as QT_QPA_GENERIC_PLUGINS, -platformtheme NAME, -style NAME, -testability, and
// -qmljsdebugger, which switches on QML's debugging plugins. Qt takes "--x" for "-x"; "-x=VALUE"
// is taken out too. -platform NAME stays, as QT_QPA_PLATFORM does.
struct UntrustedOption {
  const char* name;
  bool valued;
};
constexpr UntrustedOption kUntrustedOptions[] = {
    {"-platformpluginpath", true}, {"-plugin", true},       {"-platformtheme", true},
    {"-style", true},              {"-testability", false}, {"-qmljsdebugger", true},
};

bool gSecure = false;

// How many of argv[i], argv[i + 1] are one untrusted option (0: none).
int UntrustedOptionAt(int i, int argc, char** argv) {
  std::string_view arg = argv[i];
  if (arg.size() < 2 || arg[0] != '-') return 0;
  if (arg[1] == '-') arg.remove_prefix(1);
  const auto eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  for (const auto& option : kUntrustedOptions) {
    if (name != option.name) continue;
    if (eq != std::string_view::npos || !option.valued) return 1;
    return i + 1 < argc ? 2 : 1;
  }
  return 0;
}

void ScrubArguments(int& argc, char** argv) {
  if (argc < 1 || !argv) return;
  const char* slash = argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  const std::string program = slash ? slash + 1 : argv[0] ? argv[0] : "ostrel";
  int kept = 1;
  for (int i = 1; i < argc;) {
    const int n = UntrustedOptionAt(i, argc, argv);
    if (n == 0) {
      argv[kept++] = argv[i++];
      continue;
    }
    std::string dropped = argv[i];
    if (n == 2) dropped += std::string(" ") + argv[i + 1];
    std::fprintf(stderr, "%s: %s ignored: a program that carries a capability loads plugins only from "
                 "the system's plugin folder\n", program.c_str(), dropped.c_str());
    i += n;
  }
  argv[kept] = nullptr;
  argc = kept;
}

// One of Qt's start-up routines: it runs while the application object is made, after the platform
// plugin and the theme have come from the trusted folders and before the generic plugins, the
// style and everything later. Earlier does not hold: Qt works the paths out anew when the object
// is made, and keeps the program's own folder whatever was set before.
void RestrictLibraryPaths() {
  if (!gSecure) return;
  QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
}
Q_COREAPP_STARTUP_FUNCTION(RestrictLibraryPaths)

}  // namespace

void ScrubSecureEnvironment(int& argc, char** argv, bool secure) {
  if (!secure) return;
  gSecure = true;
  for (const char* name : kUntrustedVariables) ::unsetenv(name);
  ScrubArguments(argc, argv);
}

void ScrubSecureEnvironment(int& argc, char** argv) {
  ScrubSecureEnvironment(argc, argv, ::getauxval(AT_SECURE) != 0);
}

}  // namespace ostrel
