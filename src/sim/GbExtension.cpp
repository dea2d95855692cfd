#include "sim/GbExtension.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "card/Registers.h"
#include "files/JobFile.h"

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
  return GbCartridge::IsRamWindow(address);
}

}  // namespace

GbExtension::GbExtension(std::unique_ptr<GbCartridge> cartridge, std::string savePath,
                         const SaveFileImage& save)
    : cartridge_(std::move(cartridge)), savePath_(std::move(savePath)), footer_(save.footer) {
  if (cartridge_ && save.existed) persisted_ = cartridge_->RamImage();
}

std::string GbExtension::Describe() const {
  std::lock_guard lock(mutex_);
  if (!cartridge_) return "Game Boy extension, empty slot";
  std::string text = "Game Boy extension, " + cartridge_->ChipName() + " cartridge, " +
                     std::to_string(cartridge_->Rom().size() / 1024) + " kB ROM";
  if (cartridge_->RamSize() > 0) {
    text += cartridge_->RamText();
    if (cartridge_->HasBattery()) text += " with battery";
  }
  if (!savePath_.empty()) text += " (" + savePath_ + ")";
  return text;
}

uint16_t GbExtension::Seen(const CardLines& lines) const {
  return static_cast<uint16_t>(edge_.Address(AddressOn(lines)));
}

Drive GbExtension::CartridgeDrive(uint16_t address, const CardLines& lines) const {
  if (!cartridge_ || lines.High(kControlPort, kReadEnableBit)) return {};
  if (!IsRamWindow(address)) return {cartridge_->Read(address), 0xFF};
  // The RAM drives only while selected, and never while it is being written.
  if (lines.High(kControlPort, kRamSelectBit) || !lines.High(kControlPort, kWriteStrobeBit)) return {};
  const std::optional<uint8_t> byte = cartridge_->ReadRam(address);
  if (!byte) return {};
  return {*byte, 0xFF};
}

uint8_t GbExtension::DataOn(const CardLines& lines) const {
  const uint8_t card = lines.output[PPI_A_PORT_C];
  const Drive cart = CartridgeDrive(Seen(lines), lines);
  const uint8_t others = static_cast<uint8_t>((cart.value & cart.mask) | ~cart.mask);
  return edge_.Received(static_cast<uint8_t>((lines.level[PPI_A_PORT_C] & card) | (others & ~card)));
}

bool GbExtension::SetCartridgeFaults(const CartridgeFaults& faults) {
  std::lock_guard lock(mutex_);
  edge_.Set(faults);
  return true;
}

void GbExtension::LinesChanged(const CardLines& before, const CardLines& after) {
  std::lock_guard lock(mutex_);
  if (!cartridge_ || edge_.Gone()) return;
  const std::initializer_list<int> seen = {PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C, kControlPort};
  const auto ramWriting = [this](const CardLines& l) {
    return !l.High(kControlPort, kWriteStrobeBit) && !l.High(kControlPort, kRamSelectBit) &&
           IsRamWindow(Seen(l));
  };
  // The static RAM: a write for as long as strobe and select are low, again each
  // time the address or data lines change meanwhile.
  if (ramWriting(after)) {
    const uint16_t address = Seen(after);
    const uint8_t value = DataOn(after);
    const bool continuing = ramWriting(before) && Seen(before) == address && DataOn(before) == value;
    if (!continuing && cartridge_->WriteRam(address, value) &&
        !OnlyLineMoved(before, after, kControlPort, kWriteStrobeBit, seen)) {
      ++stray_;
    }
  }
  // The bank controller latches address and data as they stood while the strobe
  // was low; with the read enable low too, the ROM's byte is on the data lines.
  const bool rose = !before.High(kControlPort, kWriteStrobeBit) && after.High(kControlPort, kWriteStrobeBit);
  if (rose && cartridge_->LatchRegister(Seen(before), DataOn(before)) &&
      !OnlyLineMoved(before, after, kControlPort, kWriteStrobeBit, seen)) {
    ++stray_;
  }
}

Drive GbExtension::DriveLines(int reg, const CardLines& lines) {
  if (reg != PPI_A_PORT_C) return {};
  std::lock_guard lock(mutex_);
  if (!cartridge_) return {};
  return edge_.Read(EdgeBus::Data, Seen(lines),
                    [&](uint32_t at) { return CartridgeDrive(uint16_t(at), lines); });
}

uint64_t GbExtension::StrayWrites() const {
  std::lock_guard lock(mutex_);
  return stray_;
}

bool GbExtension::Persist(std::string& error) {
  std::lock_guard lock(mutex_);
  if (!cartridge_ || savePath_.empty() || !cartridge_->HasBattery()) return true;
  const std::vector<uint8_t> image = cartridge_->RamImage();
  // A clock runs on: its footer is new at every write-back.
  const bool clock = cartridge_->KeepsClock();
  if (clock) footer_ = cartridge_->ClockFooter(static_cast<int64_t>(std::time(nullptr)));
  if (!clock && (image.empty() || (persisted_ && *persisted_ == image))) return true;  // nothing new to keep
  // Written beside the old save and renamed over it (through a symlink, keeping the
  // mode), so a failed write never leaves a half save file behind; a footer read
  // with the save stays behind the RAM.
  std::vector<uint8_t> bytes = image;
  bytes.insert(bytes.end(), footer_.begin(), footer_.end());
  std::string why;
  if (!WriteFileReplacing(savePath_, bytes.data(), bytes.size(), why)) {
    error = savePath_ + ": the battery RAM could not be written (" + why + ")";
    return false;
  }
  persisted_ = image;
  return true;
}

bool LoadGbSaveFile(GbCartridge& cartridge, const std::string& path, std::string& error,
                    SaveFileImage* save) {
  SaveFileImage image;
  if (!ReadSaveFile(path, cartridge.RamImage().size(), image, error)) return false;
  if (image.existed) cartridge.LoadRamImage(image.ram);
  if (image.existed && !image.footer.empty())
    cartridge.LoadClockFooter(image.footer, static_cast<int64_t>(std::time(nullptr)));
  if (save) *save = std::move(image);
  return true;
}

}  // namespace ostrel::sim
