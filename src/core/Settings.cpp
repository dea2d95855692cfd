#include "core/Settings.h"

namespace ostrel {

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

}  // namespace ostrel
