#include "sim/GbExtension.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "card/Registers.h"

namespace ostrel::sim {

namespace {

constexpr int kControlPort = PPI_B_PORT_C;
constexpr int kWriteStrobeBit = 0;
constexpr int kReadEnableBit = 1;
constexpr int kRamSelectBit = 2;

uint16_t AddressOn(const CardLines& lines) {
  return static_cast<uint16_t>(lines.Byte(PPI_A_PORT_B) << 8 | lines.Byte(PPI_A_PORT_A));
}

bool IsRamWindow(uint16_t address) {
  return address >= 0xA000 && address < 0xC000;
}

}  // namespace

GbExtension::GbExtension(std::unique_ptr<GbCartridge> cartridge, std::string savePath, const SaveFileImage& save)
    : cartridge_(std::move(cartridge)), savePath_(std::move(savePath)), footer_(save.footer) {
  if (cartridge_ && save.existed) persisted_ = cartridge_->RamImage();
}

std::string GbExtension::Describe() const {
  std::lock_guard lock(mutex_);
  if (!cartridge_) return "Game Boy extension, empty slot";
  std::string text = "Game Boy extension, " + cartridge_->ChipName() + " cartridge, " +
                     std::to_string(cartridge_->Rom().size() / 1024) + " kB ROM";
  if (cartridge_->RamSize() > 0) {
    text += cartridge_->ChipName() == "MBC2"
                ? ", 512 x 4 bit RAM"
                : ", " + std::to_string(cartridge_->RamSize() / 1024) + " kB RAM";
    if (cartridge_->HasBattery()) text += " with battery";
  }
  if (!savePath_.empty()) text += " (" + savePath_ + ")";
  return text;
}

void GbExtension::LinesChanged(const CardLines& before, const CardLines& after) {
  const bool rose = !before.High(kControlPort, kWriteStrobeBit) && after.High(kControlPort, kWriteStrobeBit);
  if (!rose) return;
  std::lock_guard lock(mutex_);
  if (!cartridge_) return;
  // Address and data stand when the strobe rises; a data line the card does not
  // drive floats high.
  const uint16_t address = AddressOn(after);
  const uint8_t value = after.Byte(PPI_A_PORT_C);
  const bool ramSelected = !before.High(kControlPort, kRamSelectBit);
  if (IsRamWindow(address) && !ramSelected) return;
  cartridge_->Write(address, value);
}

Drive GbExtension::DriveLines(int reg, const CardLines& lines) {
  if (reg != PPI_A_PORT_C || lines.High(kControlPort, kReadEnableBit)) return {};
  std::lock_guard lock(mutex_);
  if (!cartridge_) return {};
  return {cartridge_->Read(AddressOn(lines)), 0xFF};
}

bool GbExtension::Persist(std::string& error) {
  std::lock_guard lock(mutex_);
  if (!cartridge_ || savePath_.empty() || !cartridge_->HasBattery()) return true;
  const std::vector<uint8_t> image = cartridge_->RamImage();
  if (image.empty() || (persisted_ && *persisted_ == image)) return true;  // nothing new to keep
  // Written beside the old save and renamed over it, so a failed write never
  // leaves a half save file behind.
  const std::string fresh = savePath_ + ".new";
  std::FILE* file = std::fopen(fresh.c_str(), "wb");
  if (!file) {
    error = fresh + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size() &&
                       (footer_.empty() || std::fwrite(footer_.data(), 1, footer_.size(), file) == footer_.size());
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(fresh.c_str(), savePath_.c_str()) != 0) {
    std::remove(fresh.c_str());
    error = savePath_ + ": the battery RAM could not be written";
    return false;
  }
  persisted_ = image;
  return true;
}

bool LoadGbSaveFile(GbCartridge& cartridge, const std::string& path, std::string& error, SaveFileImage* save) {
  SaveFileImage image;
  if (!ReadSaveFile(path, cartridge.RamImage().size(), image, error)) return false;
  if (image.existed) cartridge.LoadRamImage(image.ram);
  if (save) *save = std::move(image);
  return true;
}

}  // namespace ostrel::sim
