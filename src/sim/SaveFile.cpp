#include "sim/SaveFile.h"

#include <unistd.h>

#include "files/InputFile.h"

namespace ostrel::sim {

bool ReadSaveFile(const std::string& path, size_t ramSize, SaveFileImage& image, std::string& error,
                  bool footers) {
  image = SaveFileImage{};
  auto allowed = [ramSize, footers](uint64_t size) {
    return size == ramSize ||
           (footers && (size == ramSize + kClockFooterBytes || size == ramSize + kOldClockFooterBytes));
  };
  auto wrongSize = [&](uint64_t size) {
    error = "the save file " + path + " holds " + SizeText(size) + ", but this cartridge's RAM is " +
            SizeText(ramSize) +
            (footers ? " (a save is that size, or that plus a 48- or 44-byte clock footer)"
                     : " (a save is exactly that size)");
    return false;
  };
  std::string why;
  bool missing = false;
  uint64_t size = 0;
  const int fd = OpenInputFile(path, size, why, &missing);
  if (fd < 0) {
    if (missing) return true;  // a fresh save: made when the bench goes away
    error = "the save file " + path + " " + why;
    return false;
  }
  ::close(fd);
  if (!allowed(size)) return wrongSize(size);
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(path, ramSize + kClockFooterBytes, bytes, why)) {
    error = "the save file " + path + " " + why;
    return false;
  }
  if (!allowed(bytes.size())) return wrongSize(bytes.size());
  image.existed = true;
  image.footer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(ramSize), bytes.end());
  bytes.resize(ramSize);
  image.ram = std::move(bytes);
  return true;
}

}  // namespace ostrel::sim
