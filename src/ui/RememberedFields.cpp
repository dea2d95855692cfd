#include "ui/RememberedFields.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/Settings.h"
#include "ui/Dialog.h"

namespace ostrel {

namespace {
constexpr const char* kLastFolder = "LastFolder";
}  // namespace

void RememberedFields::Field(int id, std::string name) {
  entries_.push_back({id, 0, 0, std::move(name), {}});
}

void RememberedFields::Radio(int first, int count, int fallback, std::string name) {
  entries_.push_back({first, count, fallback, std::move(name), {}});
}

void RememberedFields::Restore(ControlWindow& window) {
  for (Entry& e : entries_) {
    const std::string value = TheSettings().Remembered(Key(e));
    const bool sane = value.empty() || ValidRemembered(Key(e), value);
    if (e.count == 0) {
      e.restored = sane ? value : std::string();
      window.SetText(e.id, e.restored);
    } else {
      int choice = e.fallback;
      if (sane && value.size() == 1 && value[0] >= '0' && value[0] - '0' < e.count) choice = value[0] - '0';
      window.SetRadioIndex(e.id, choice);
    }
  }
  restored_ = true;
}

void RememberedFields::Store(ControlWindow& window) const {
  if (!restored_) return;
  for (const Entry& e : entries_) {
    if (e.count == 0) {
      TheSettings().Remember(Key(e), window.Text(e.id));
    } else {
      const int choice = window.RadioIndex(e.id);
      if (choice >= 0) TheSettings().Remember(Key(e), std::to_string(choice));
    }
  }
}

std::string RememberedFields::Restored(int id) const {
  for (const Entry& e : entries_)
    if (e.id == id && e.count == 0) return e.restored;
  return {};
}

std::string ChooserStartFolder() {
  const QString last = QString::fromStdString(TheSettings().Remembered(kLastFolder));
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last.toStdString();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
  return QDir::homePath().toStdString();
}

void RememberChosenFolder(const std::string& path) {
  const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  const std::string text = QDir::cleanPath(folder).toStdString();
  if (ValidRemembered(kLastFolder, text)) TheSettings().Remember(kLastFolder, text);
}

}  // namespace ostrel
