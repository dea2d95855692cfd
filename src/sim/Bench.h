#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/BusTrace.h"
#include "sim/CartridgeFaults.h"
#include "sim/Extension.h"
#include "sim/SimulatedCard.h"

namespace ostrel::sim {

// A bench preset: "KIND[:ARG][,key=value]...". The keys base=0x300|0x310,
// flaky=RATE and seed=N apply to any preset, the cartridge faults (dstuck0=,
// dstuck1=, dshort=, aopen=, paopen=, pull=, pullhold=, slow=; sim/CartridgeFaults.h)
// to any kind with a cartridge slot; the rest go to the kind.
struct Preset {
  std::string kind;  // "none", "test", "nes", "snes", "gb"
  std::string arg;   // after the colon ("demo:1", a file name, ...)
  std::map<std::string, std::string> options;
};
bool ParsePreset(const std::string& text, Preset& preset, std::string& error);

// Makes the extension of one kind from its preset, or sets `error` (a clear
// sentence for the user); nullptr without an error means nothing is plugged. Each extension kind
// gives its entry from its own file; ExtensionKinds() lists them all (a new kind is added there).
using ExtensionFactory = std::function<std::shared_ptr<Extension>(const Preset& preset, std::string& error)>;
struct ExtensionKind {
  std::string name;   // "nes"
  std::string title;  // "NES extension" (bench window)
  std::string usage;  // "nes:FILE.nes | nes:demo[:MAPPER]"
  ExtensionFactory factory;
  std::optional<CartridgeContacts> cartridge;  // the slot's lines; none without a slot
};
// Every kind, in the order the bench window and --help list them.
std::vector<ExtensionKind> ExtensionKinds();
// Every kind's usage, "none" first, joined with " | ".
std::string PresetUsage();
// The presets as both programs' --help lists them, in lines of at most 80 columns: each
// kind's forms one a line and what they all take, then the options every preset and every
// cartridge may add.
std::string PresetHelp();
// The kinds of the extensions' own files.
ExtensionKind GbExtensionKind();
ExtensionKind NesExtensionKind();
ExtensionKind SnesExtensionKind();

// The simulated bench: the card and what is plugged into it.
class Bench {
 public:
  explicit Bench(uint16_t base = 0x300) : card_(base) {}
  ~Bench();  // writes battery RAM back (Persist)

  // Applies a preset: jumper, flakiness and the extension. On error nothing changes.
  bool Apply(const std::string& preset, std::string& error);
  bool Apply(const Preset& preset, std::string& error);
  // Re-plug by hand (bench window, tests). Persists the extension taken out.
  void Plug(std::shared_ptr<Extension> extension);

  SimulatedCard& Card() { return card_; }
  std::shared_ptr<Extension> Plugged() const { return card_.Plugged(); }
  const std::string& PresetText() const { return presetText_; }
  // Persists the plugged extension's battery RAM now.
  bool Persist(std::string& error);

 private:
  SimulatedCard card_;
  std::string presetText_;
};

// Reads an unsigned number in decimal or 0x-hex; false on anything else.
bool ParseNumber(const std::string& text, unsigned long long& value);

}  // namespace ostrel::sim
