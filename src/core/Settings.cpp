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

}  // namespace ostrel
