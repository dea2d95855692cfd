// A Qt style plugin ("ostrelprobe") that only tells that it was loaded: the file "style" in
// OSTREL_CAPSPROBE_DIR. The style it makes is Fusion.
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>
#include <cstdlib>
#include <fstream>
#include <string>

class StyleProbePlugin : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "styleprobe.json")

 public:
  QStyle* create(const QString&) override {
    if (const char* dir = std::getenv("OSTREL_CAPSPROBE_DIR")) std::ofstream(std::string(dir) + "/style") << "loaded\n";
    return new QProxyStyle(QStyleFactory::create("Fusion"));
  }
};

#include "StyleProbePlugin.moc"
