#include "text/TimeText.h"

#include <ctime>
#include <mutex>

#include "text/Format.h"

namespace ostrel {

namespace {
std::mutex gMutex;
std::function<std::string()> gSource;
}  // namespace

std::string TimeText() {
  {
    std::lock_guard lock(gMutex);
    if (gSource) return gSource();
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

void SetTimeTextSourceForTesting(std::function<std::string()> source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
}

}  // namespace ostrel
