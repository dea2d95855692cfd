// A Qt platform theme plugin ("capsprobe") that only tells that it was loaded: the file "theme"
// in OSTREL_CAPSPROBE_DIR. The theme it makes is Qt's plain base theme.
#include <qpa/qplatformtheme.h>
#include <qpa/qplatformthemeplugin.h>

#include <cstdlib>
#include <fstream>
#include <string>

class ThemeProbePlugin : public QPlatformThemePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "themeprobe.json")

 public:
  QPlatformTheme* create(const QString&, const QStringList&) override {
    if (const char* dir = std::getenv("OSTREL_CAPSPROBE_DIR")) std::ofstream(std::string(dir) + "/theme") << "loaded\n";
    return new QPlatformTheme;
  }
};

#include "ThemeProbePlugin.moc"
