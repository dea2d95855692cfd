// Bench presets for the Game Boy extension: "gb:FILE.gb" (the board from the image's
// header), "gb:demo[:BOARD]" (demo images with right checksums), "gb:empty"
// (the adapter without a cartridge), with ",save=FILE" for the battery RAM, sizes
// for the demo boards and worn RAM bits.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/InputFile.h"
#include "sim/Bench.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"

namespace ostrel::sim {

namespace {

// The demo cartridges of every bench board, in the catalogue's order.
std::vector<GbBenchDemo> DemoBoards() {
  std::vector<GbBenchDemo> demos;
  for (const GbBenchBoard& board : GbBenchBoards()) demos.insert(demos.end(), board.demos.begin(), board.demos.end());
  return demos;
}

std::string DemoNames(const char* separator) {
  std::string names;
  for (const GbBenchDemo& d : DemoBoards()) names += (names.empty() ? "" : separator) + std::string(d.name);
  return names;
}

// The largest ROM a Game Boy header describes (size code 8: 8 MB).
constexpr uint64_t kGbMaxRomBytes = 8 * 1024 * 1024;

struct SizeCode {
  int kb;
  uint8_t code;
};
constexpr SizeCode kRomCodes[] = {{32, 0},   {64, 1},   {128, 2},  {256, 3}, {512, 4},
                                  {1024, 5}, {2048, 6}, {4096, 7}, {8192, 8}};
constexpr SizeCode kRamCodes[] = {{0, 0}, {2, 1}, {8, 2}, {32, 3}, {128, 4}, {64, 5}};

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
    const std::vector<GbBenchDemo> demos = DemoBoards();
    const GbBenchDemo* chosen = nullptr;
    for (const GbBenchDemo& b : demos) {
      if (board == b.name) chosen = &b;
    }
    if (!chosen) {
      error = "gb: demo boards are " + DemoNames(", ");
      return nullptr;
    }
    GbDemoRecipe recipe;
    recipe.type = chosen->type;
    CodeFor(std::begin(kRomCodes), std::end(kRomCodes), std::to_string(chosen->romKb), recipe.romCode);
    CodeFor(std::begin(kRamCodes), std::end(kRamCodes), std::to_string(chosen->ramKb), recipe.ramCode);
    if (!romKb.empty() && !CodeFor(std::begin(kRomCodes), std::end(kRomCodes), romKb, recipe.romCode)) {
      error = "gb: rom=KB takes 32, 64, 128, 256, 512, 1024, 2048, 4096 or 8192";
      return nullptr;
    }
    if ((32 << recipe.romCode) > chosen->maxRomKb) {
      error = "gb: the " + board + " demo board reaches at most " + std::to_string(chosen->maxRomKb) +
              " kB of ROM";
      return nullptr;
    }
    if (!ramKb.empty()) {
      if (chosen->maxRamKb == 0) {
        error = "gb: ram=KB is for the demo boards with RAM (MBC2 has its own 512 cells)";
        return nullptr;
      }
      if (!CodeFor(std::begin(kRamCodes), std::end(kRamCodes), ramKb, recipe.ramCode)) {
        error = "gb: ram=KB takes 0, 2, 8, 32, 64 or 128";
        return nullptr;
      }
      if (GbRamBytesForCode(recipe.ramCode) / 1024 > chosen->maxRamKb) {
        error = "gb: the " + board + " demo board reaches at most " + std::to_string(chosen->maxRamKb) +
                " kB of RAM";
        return nullptr;
      }
    }
    if (chosen->multicart && (32 << recipe.romCode) != chosen->romKb) {
      error = "gb: the " + board + " demo board is " + std::to_string(chosen->romKb) + " kB";
      return nullptr;
    }
    rom = chosen->multicart ? GbDemoMulticartRom() : GbDemoRom(recipe);
  } else {
    if (!romKb.empty() || !ramKb.empty()) {
      error = "gb: rom= and ram= are for demo cartridges; a file's header gives its sizes";
      return nullptr;
    }
    std::string why;
    if (!ReadInputFile(preset.arg, kGbMaxRomBytes, rom, why)) {
      error = "gb: the Game Boy image " + preset.arg + " " + why;
      return nullptr;
    }
  }

  std::string why;
  std::unique_ptr<GbCartridge> cartridge = MakeGbCartridge(std::move(rom), why);
  if (!cartridge) {
    error = "gb: " + why;
    return nullptr;
  }
  if (demo && cartridge->RamSize() > 0) {
    // Demo RAM starts with a recognisable pattern rather than all zeros, every 256
    // bytes of it different.
    std::vector<uint8_t> image(cartridge->RamSize());
    for (size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<uint8_t>(i * 3 + (i >> 8) * 7 + (i >> 13) * 0x40 + 1);
    }
    cartridge->LoadRamImage(image);
  }
  SaveFileImage save;
  if (!savePath.empty()) {
    if (!cartridge->HasBattery()) {
      error = "gb: save=FILE needs a cartridge with a battery";
      return nullptr;
    }
    if (cartridge->RamSize() == 0 && !cartridge->KeepsClock()) {
      error = "gb: this cartridge has no RAM to keep in " + savePath;
      return nullptr;
    }
    if (!LoadGbSaveFile(*cartridge, savePath, why, &save)) {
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
  return std::make_shared<GbExtension>(std::move(cartridge), savePath, save);
}

}  // namespace

ExtensionKind GbExtensionKind() {
  return {
      "gb",
      "Game Boy extension",
      "gb:FILE.gb | gb:demo[:" + DemoNames("|") +
          "][,rom=KB][,ram=KB] | gb:empty; [,save=FILE] keeps the battery RAM (and an MBC3's clock), "
          "[,stuck0|stuck1=OFFSET.BIT] wears it",
      MakeGbExtension,
      CartridgeContacts{"Game Boy", 16, "A0-A15", 0},
  };
}

}  // namespace ostrel::sim
