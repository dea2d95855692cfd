// The settings live in the user's QSettings store, organisation "Tessaly Software",
// application = the executable's name, group "Preferences".
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include "app/Settings.h"

namespace ostrel {

namespace {
QString ApplicationName() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty() && QCoreApplication::instance() == nullptr) name = "ostrel";
  return name;
}

int32_t ReadValue(QSettings& store, const char* key, int32_t fallback) {
  QVariant v = store.value(key);
  bool ok = false;
  qlonglong n = v.toLongLong(&ok);
  if (!v.isValid() || !ok || n < INT32_MIN || n > INT32_MAX) return fallback;
  return static_cast<int32_t>(n);
}
}  // namespace

void LoadSettings() {
  QSettings store("Tessaly Software", ApplicationName());
  store.beginGroup("Preferences");
  Settings& s = TheSettings();
  int32_t address = ReadValue(store, "CardAddress", kDefaultCardAddress);
  // Anything but 0 or 1 would put the card outside 0x300..0x318.
  if (address != 0 && address != 1) address = kDefaultCardAddress;
  int32_t delay = ReadValue(store, "PulsateDelay", kDefaultPulsateDelay);
  if (delay < 0) delay = kDefaultPulsateDelay;
  s.CardAddress = address;
  s.PulsateDelay = delay;
  s.Warnings = ReadValue(store, "Warnings", kDefaultWarnings);
  const QVariant dat = store.value("DatPath");
  const std::string datPath = dat.typeId() == QMetaType::QString ? dat.toString().toStdString() : std::string();
  s.SetDatPath(ValidDatPath(datPath) ? datPath : std::string());
}

void SaveSettings() {
  QSettings store("Tessaly Software", ApplicationName());
  store.beginGroup("Preferences");
  Settings& s = TheSettings();
  store.setValue("CardAddress", s.CardAddress.load());
  store.setValue("PulsateDelay", s.PulsateDelay.load());
  store.setValue("Warnings", s.Warnings.load());
  store.setValue("DatPath", QString::fromStdString(s.DatPath()));
  store.endGroup();
  store.sync();  // failures are ignored, as with any unwritable store
}

}  // namespace ostrel
