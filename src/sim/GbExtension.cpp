#include "sim/GbExtension.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "card/Registers.h"
#include "sim/Bench.h"
#include "sim/GbDemo.h"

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

GbExtension::GbExtension(std::unique_ptr<GbCartridge> cartridge, std::string savePath)
    : cartridge_(std::move(cartridge)), savePath_(std::move(savePath)) {}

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
  // Written beside the old save and renamed over it, so a failed write never
  // leaves a half save file behind.
  const std::string fresh = savePath_ + ".new";
  std::FILE* file = std::fopen(fresh.c_str(), "wb");
  if (!file) {
    error = fresh + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(fresh.c_str(), savePath_.c_str()) != 0) {
    std::remove(fresh.c_str());
    error = savePath_ + ": the battery RAM could not be written";
    return false;
  }
  return true;
}

bool LoadGbSaveFile(GbCartridge& cartridge, const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> image;
  uint8_t block[4096];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) image.insert(image.end(), block, block + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = path + ": read error";
    return false;
  }
  cartridge.LoadRamImage(image);
  return true;
}

namespace {

struct DemoBoard {
  const char* name;
  uint8_t type;
  int romKb;
  int ramKb;
  int maxRomKb;  // what the board's bank register reaches
};

// gb:demo[:rom|mbc1|mbc2]; rom=KB and ram=KB change the sizes.
constexpr DemoBoard kDemoBoards[] = {
    {"mbc1", 0x03, 128, 8, 2048},
    {"rom", 0x00, 32, 0, 32},
    {"mbc2", 0x06, 128, 0, 256},
};

struct SizeCode {
  int kb;
  uint8_t code;
};
constexpr SizeCode kRomCodes[] = {{32, 0}, {64, 1}, {128, 2}, {256, 3}, {512, 4}, {1024, 5}, {2048, 6}};
constexpr SizeCode kRamCodes[] = {{0, 0}, {2, 1}, {8, 2}, {32, 3}};

bool CodeFor(const SizeCode* begin, const SizeCode* end, const std::string& text, uint8_t& code) {
  unsigned long long kb = 0;
  if (!ParseNumber(text, kb)) return false;
  for (const SizeCode* c = begin; c != end; ++c) {
    if (static_cast<unsigned long long>(c->kb) == kb) {
      code = c->code;
      return true;
    }
  }
  return false;
}

std::shared_ptr<Extension> MakeGbExtension(const Preset& preset, std::string& error) {
  std::string savePath;
  std::string romKb, ramKb;
  std::vector<std::pair<std::string, bool>> wear;  // "OFFSET.BIT", level
  for (const auto& [key, value] : preset.options) {
    if (key == "stuck0" || key == "stuck1") {
      wear.emplace_back(value, key == "stuck1");
    } else if (key == "save" || key == "sram") {
      savePath = value;
    } else if (key == "rom") {
      romKb = value;
    } else if (key == "ram") {
      ramKb = value;
    } else {
      error = "gb: unknown option '" + key + "'";
      return nullptr;
    }
  }
  if (preset.arg.empty() || preset.arg == "empty") {
    if (!savePath.empty() || !romKb.empty() || !ramKb.empty() || !wear.empty()) {
      error = "gb: an empty slot takes no options";
      return nullptr;
    }
    return std::make_shared<GbExtension>(nullptr);
  }

  std::vector<uint8_t> rom;
  const bool demo = preset.arg == "demo" || preset.arg.rfind("demo:", 0) == 0;
  if (demo) {
    const std::string board = preset.arg == "demo" ? "mbc1" : preset.arg.substr(5);
    const DemoBoard* chosen = nullptr;
    for (const DemoBoard& b : kDemoBoards) {
      if (board == b.name) chosen = &b;
    }
    if (!chosen) {
      error = "gb: demo boards are rom, mbc1 and mbc2";
      return nullptr;
    }
    GbDemoSpec spec;
    spec.type = chosen->type;
    CodeFor(std::begin(kRomCodes), std::end(kRomCodes), std::to_string(chosen->romKb), spec.romCode);
    CodeFor(std::begin(kRamCodes), std::end(kRamCodes), std::to_string(chosen->ramKb), spec.ramCode);
    if (!romKb.empty() && !CodeFor(std::begin(kRomCodes), std::end(kRomCodes), romKb, spec.romCode)) {
      error = "gb: rom=KB takes 32, 64, 128, 256, 512, 1024 or 2048";
      return nullptr;
    }
    if ((32 << spec.romCode) > chosen->maxRomKb) {
      error = "gb: the " + board + " demo board reaches at most " + std::to_string(chosen->maxRomKb) +
              " kB of ROM";
      return nullptr;
    }
    if (!ramKb.empty()) {
      if (spec.type != 0x03) {
        error = "gb: ram=KB is for the mbc1 demo (MBC2 has its own 512 cells)";
        return nullptr;
      }
      if (!CodeFor(std::begin(kRamCodes), std::end(kRamCodes), ramKb, spec.ramCode)) {
        error = "gb: ram=KB takes 0, 2, 8 or 32";
        return nullptr;
      }
    }
    rom = GbDemoRom(spec);
  } else {
    if (!romKb.empty() || !ramKb.empty()) {
      error = "gb: rom= and ram= are for demo cartridges; a file's header gives its sizes";
      return nullptr;
    }
    std::ifstream in(preset.arg, std::ios::binary);
    if (!in) {
      error = "gb: cannot open " + preset.arg + ": " + std::strerror(errno);
      return nullptr;
    }
    rom.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string why;
  std::unique_ptr<GbCartridge> cartridge = MakeGbCartridge(std::move(rom), why);
  if (!cartridge) {
    error = "gb: " + why;
    return nullptr;
  }
  if (demo && cartridge->RamSize() > 0) {
    // Demo RAM starts with a recognisable pattern rather than all zeros.
    std::vector<uint8_t> image(cartridge->RamSize());
    for (size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<uint8_t>(i * 3 + (i >> 13) * 0x40 + 1);
    }
    cartridge->LoadRamImage(image);
  }
  if (!savePath.empty()) {
    if (!cartridge->HasBattery()) {
      error = "gb: save=FILE needs a cartridge with battery RAM (types 0x03 and 0x06)";
      return nullptr;
    }
    if (!LoadGbSaveFile(*cartridge, savePath, why)) {
      error = "gb: " + why;
      return nullptr;
    }
  }
  for (const auto& [where, level] : wear) {
    const size_t dot = where.find('.');
    unsigned long long offset = 0, bit = 0;
    if (dot == std::string::npos || !ParseNumber(where.substr(0, dot), offset) ||
        !ParseNumber(where.substr(dot + 1), bit) || bit > 7 ||
        !cartridge->WearRamBit(static_cast<size_t>(offset), static_cast<int>(bit), level)) {
      error = "gb: stuck0/stuck1 take OFFSET.BIT inside the cartridge RAM, not '" + where + "'";
      return nullptr;
    }
  }
  return std::make_shared<GbExtension>(std::move(cartridge), savePath);
}

const ExtensionKindRegistration kGbKind({
    "gb",
    "Game Boy extension",
    "gb:FILE.gb | gb:demo[:rom|mbc1|mbc2][,rom=KB][,ram=KB] | gb:empty; [,save=FILE] keeps the "
    "battery RAM, [,stuck0|stuck1=OFFSET.BIT] wears it",
    MakeGbExtension,
});

}  // namespace

}  // namespace ostrel::sim
