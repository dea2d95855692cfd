// The settings live in the user's QSettings store, organisation "Tessaly Software",
// application = the executable's name, group "Preferences".
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <QStandardPaths>
#include <unistd.h>

#include <cstdio>

#include "core/Settings.h"
#include "files/InputFile.h"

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

// Says that a stored value is not taken: once per process for each key and value (the
// main menu loads the settings each time it opens).
void ReportIgnored(const char* key, const QVariant& stored, const char* range, int32_t used) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  const std::string value = stored.toString().left(40).toStdString();
  std::lock_guard lock(mutex);
  if (!reported.insert(std::string(key) + '=' + value).second) return;
  std::fprintf(stderr, "ostrel: the stored setting %s (%s) is not %s; %d is used\n", key, value.c_str(), range,
               used);
}

// Says that a remembered value of a dialog is not taken (once per process for each).
void ReportForgotten(const std::string& key, const QVariant& stored) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::string value = stored.toString().left(40).toStdString();
  for (char& c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::lock_guard lock(mutex);
  if (!reported.insert(key + '=' + value).second) return;
  std::fprintf(stderr, "ostrel: the stored setting Dialogs/%s (%s) is not a name or choice the dialogs take; it is "
               "forgotten\n", key.substr(0, 64).c_str(), value.c_str());
}

// The stored number under `key` when it lies in `first`..`last`; else `fallback`, and a
// value that is there but not taken is reported.
int32_t ReadValue(QSettings& store, const char* key, int32_t fallback, int32_t first, int32_t last,
                  const char* range) {
  const QVariant v = store.value(key);
  if (!v.isValid()) return fallback;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (ok && n >= first && n <= last) return static_cast<int32_t>(n);
  ReportIgnored(key, v, range, fallback);
  return fallback;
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
  s.CardAddress = ReadValue(store, "CardAddress", kDefaultCardAddress, kFirstCardAddress, kLastCardAddress,
                            "0 or 1");
  s.PulsateDelay = ReadValue(store, "PulsateDelay", kDefaultPulsateDelay, 0, kMaxPulsateDelay,
                             "a number of milliseconds from 0 to 1000000");
  s.Warnings = ReadValue(store, "Warnings", kDefaultWarnings, INT32_MIN, INT32_MAX, "a number");
  s.Backups = ReadValue(store, "Backups", kDefaultBackups, 0, 1, "0 or 1");
  const QVariant dat = store.value("DatPath");
  const std::string datPath = dat.typeId() == QMetaType::QString ? dat.toString().toStdString() : std::string();
  s.SetDatPath(ValidDatPath(datPath) ? datPath : std::string());
  store.endGroup();
  // The dialogs' memory: names and choices as the dialogs left them, each held to the rule.
  store.beginGroup("Dialogs");
  std::map<std::string, std::string> remembered;
  for (const QString& key : store.allKeys()) {
    const QVariant v = store.value(key);
    const std::string name = key.toStdString();
    const std::string value = v.toString().toStdString();
    if (remembered.size() < kMaxRemembered && ValidRemembered(name, value)) {
      remembered[name] = value;
    } else {
      ReportForgotten(name, v);
    }
  }
  s.SetRememberedValues(std::move(remembered));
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
  store.remove("Dialogs");
  store.beginGroup("Dialogs");
  for (const auto& [key, value] : s.RememberedValues())
    store.setValue(QString::fromStdString(key), QString::fromStdString(value));
  store.endGroup();
  store.sync();  // failures are ignored, as with any unwritable store
}

}  // namespace ostrel
