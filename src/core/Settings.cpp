#include "core/Settings.h"

namespace ostrel {

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

bool ValidDatPath(const std::string& path) {
  if (path.size() > kMaxDatPathLength) return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool ValidRemembered(const std::string& key, const std::string& value) {
  if (key.empty() || key.size() > 64 || key.front() == '/' || key.back() == '/') return false;
  for (unsigned char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/')) return false;
  return !value.empty() && ValidDatPath(value);
}

}  // namespace ostrel
