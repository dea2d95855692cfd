// The settings live in the user's QSettings store, organisation "Tessaly Software",
// application = the executable's name, group "Preferences".
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <unistd.h>

#include <cstdio>

#include "core/Settings.h"
#include "ops/InputFile.h"

namespace ostrel {

namespace {
QString ApplicationName() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty() && QCoreApplication::instance() == nullptr) name = "ostrel";
  return name;
}

// Where QSettings keeps the store (the user's configuration folder); worked out
// here, because QSettings reads the file as soon as it is made.
std::string StorePath() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (base + "/Tessaly Software/" + ApplicationName() + ".conf").toStdString();
}

// The store is read only when it is a regular file of a sensible size; a FIFO, a
// device or a huge file there would hang or flood the program. A missing store is
// fine (the defaults).
constexpr uint64_t kMaxStoreBytes = 64 * 1024;
bool StoreUsable(const char* purpose) {
  const std::string path = StorePath();
  std::string why;
  bool missing = false;
  uint64_t size = 0;
  const int fd = OpenInputFile(path, size, why, &missing);
  if (fd >= 0) {
    ::close(fd);
    if (size <= kMaxStoreBytes) return true;
    why = "is larger than " + SizeText(kMaxStoreBytes);
  } else if (missing) {
    return true;
  }
  std::fprintf(stderr, "ostrel: the settings file %s %s; %s\n", path.c_str(), why.c_str(), purpose);
  return false;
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
  if (!StoreUsable("the defaults are used")) {
    TheSettings().CardAddress = kDefaultCardAddress;
    TheSettings().PulsateDelay = kDefaultPulsateDelay;
    TheSettings().Warnings = kDefaultWarnings;
    return;
  }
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
  int32_t backups = ReadValue(store, "Backups", kDefaultBackups);
  if (backups != 0 && backups != 1) backups = kDefaultBackups;
  s.Backups = backups;
  const QVariant dat = store.value("DatPath");
  const std::string datPath = dat.typeId() == QMetaType::QString ? dat.toString().toStdString() : std::string();
  s.SetDatPath(ValidDatPath(datPath) ? datPath : std::string());
}

void SaveSettings() {
  if (!StoreUsable("the settings are not saved")) return;
  QSettings store("Tessaly Software", ApplicationName());
  store.beginGroup("Preferences");
  Settings& s = TheSettings();
  store.setValue("CardAddress", s.CardAddress.load());
  store.setValue("PulsateDelay", s.PulsateDelay.load());
  store.setValue("Warnings", s.Warnings.load());
  store.setValue("Backups", s.Backups.load());
  store.setValue("DatPath", QString::fromStdString(s.DatPath()));
  store.endGroup();
  store.sync();  // failures are ignored, as with any unwritable store
}

}  // namespace ostrel
