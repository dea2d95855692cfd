#include "sim/Bench.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "core/HelpText.h"
#include "sim/TestConnector.h"

namespace ostrel::sim {

namespace {
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

std::shared_ptr<Extension> MakeTestConnector(const Preset& preset, std::string& error) {
  std::vector<TestConnector::Fault> faults;
  for (const auto& [key, value] : preset.options) {
    TestConnector::FaultKind kind;
    if (key == "stuck0")
      kind = TestConnector::FaultKind::Stuck0;
    else if (key == "stuck1")
      kind = TestConnector::FaultKind::Stuck1;
    else if (key == "short")
      kind = TestConnector::FaultKind::Short;
    else {
      error = "unknown Test connector option '" + key + "' (stuck0=, stuck1=, short=)";
      return nullptr;
    }
    for (const auto& item : Split(value, ';')) {
      TestConnector::Fault fault{kind, {}, {}};
      if (kind == TestConnector::FaultKind::Short) {
        auto plus = item.find('+');
        auto a = plus == std::string::npos ? std::nullopt : TestConnector::ParseLine(item.substr(0, plus));
        auto b = plus == std::string::npos ? std::nullopt : TestConnector::ParseLine(item.substr(plus + 1));
        if (!a || !b) {
          error = "a short is REG.BIT+REG.BIT, for example PPI_A_PORT_A.0+PPI_A_PORT_A.1, not '" + item + "'";
          return nullptr;
        }
        fault.a = *a;
        fault.b = *b;
      } else {
        auto a = TestConnector::ParseLine(item);
        if (!a) {
          error = "a line is REG.BIT, for example PPI_A_PORT_A.0, not '" + item + "'";
          return nullptr;
        }
        fault.a = *a;
      }
      faults.push_back(fault);
    }
  }
  return std::make_shared<TestConnector>(std::move(faults));
}

std::shared_ptr<Extension> MakeNothing(const Preset& preset, std::string& error) {
  if (!preset.options.empty()) {
    error = "nothing plugged takes no options";
    return nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<ExtensionKind> ExtensionKinds() {
  static const std::vector<ExtensionKind> kinds = {
      {"test", "Test connector", "test[,stuck0=REG.BIT][,stuck1=REG.BIT][,short=REG.BIT+REG.BIT]",
       MakeTestConnector, std::nullopt},
      {"none", "Nothing plugged", "none", MakeNothing, std::nullopt},
      GbExtensionKind(),
      NesExtensionKind(),
      SnesExtensionKind(),
  };
  return kinds;
}

std::string PresetUsage() {
  std::string usage = "none";
  for (const auto& kind : ExtensionKinds())
    if (kind.name != "none") usage += " | " + kind.usage;
  return usage;
}

std::string PresetHelp() {
  std::string help = "  none\n";
  for (const auto& kind : ExtensionKinds()) {
    if (kind.name == "none") continue;
    // "FORM | FORM | FORM; what they all take"
    const std::string& usage = kind.usage;
    const size_t notes = usage.find("; ");
    const std::string forms = usage.substr(0, notes);
    size_t at = 0;
    while (at <= forms.size()) {
      const size_t bar = forms.find(" | ", at);
      const size_t end = bar == std::string::npos ? forms.size() : bar;
      help += "  ";
      help += WrapText(std::string_view(forms).substr(at, end - at), 2, 6);
      if (bar == std::string::npos) break;
      at = bar + 3;
    }
    if (notes != std::string::npos) {
      help += "      ";
      help += WrapText(std::string_view(usage).substr(notes + 2), 6, 6);
    }
  }
  help += WrapText("Any preset may add ,base=0x310 (the card's jumper) ,flaky=RATE ,seed=N (reads that flip a "
                   "random bit, repeatably).",
                   0, 2);
  help += WrapText("A cartridge's contacts: ,dstuck0|1=N ,dshort=N+M ,aopen=N ,paopen=N (NES) ,pull=N "
                   ",pullhold=N ,slow=1.",
                   0, 2);
  return help;
}

bool ParseNumber(const std::string& text, unsigned long long& value) {
  if (text.empty()) return false;
  const char* s = text.c_str();
  int base = 10;
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(s, &end, base);
  return errno == 0 && end && *end == '\0' && end != s && *s != '-' && *s != '+';
}

bool ParsePreset(const std::string& text, Preset& preset, std::string& error) {
  preset = Preset{};
  auto parts = Split(text, ',');
  if (parts.empty() || parts[0].empty()) {
    error = "empty bench preset";
    return false;
  }
  auto colon = parts[0].find(':');
  preset.kind = parts[0].substr(0, colon);
  if (colon != std::string::npos) preset.arg = parts[0].substr(colon + 1);
  for (size_t i = 1; i < parts.size(); ++i) {
    auto eq = parts[i].find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "bench option '" + parts[i] + "' is not key=value";
      return false;
    }
    std::string key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
    auto& slot = preset.options[key];
    slot = slot.empty() ? value : slot + ";" + value;  // repeated faults add up
  }
  return true;
}

Bench::~Bench() {
  std::string error;
  Persist(error);
}

bool Bench::Persist(std::string& error) {
  if (auto ext = card_.Plugged()) return ext->Persist(error);
  return true;
}

void Bench::Plug(std::shared_ptr<Extension> extension) {
  std::string error;
  Persist(error);
  card_.Plug(std::move(extension));
}

bool Bench::Apply(const std::string& text, std::string& error) {
  Preset preset;
  if (!ParsePreset(text, preset, error)) return false;
  if (!Apply(preset, error)) return false;
  presetText_ = text;
  return true;
}

bool Bench::Apply(const Preset& in, std::string& error) {
  Preset preset = in;
  uint16_t base = 0x300;
  double flaky = 0.0;
  unsigned long long seed = 1;
  if (auto it = preset.options.find("base"); it != preset.options.end()) {
    unsigned long long v = 0;
    if (!ParseNumber(it->second, v) || (v != 0x300 && v != 0x310)) {
      error = "the card's jumper is base=0x300 or base=0x310";
      return false;
    }
    base = static_cast<uint16_t>(v);
    preset.options.erase(it);
  }
  if (auto it = preset.options.find("flaky"); it != preset.options.end()) {
    char* end = nullptr;
    flaky = std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || *end != '\0' || !(flaky >= 0.0 && flaky <= 1.0)) {
      error = "flaky=RATE takes a probability from 0 to 1";
      return false;
    }
    preset.options.erase(it);
  }
  if (auto it = preset.options.find("seed"); it != preset.options.end()) {
    if (!ParseNumber(it->second, seed)) {
      error = "seed=N takes a whole number";
      return false;
    }
    preset.options.erase(it);
  }
  const std::vector<ExtensionKind> kinds = ExtensionKinds();
  const ExtensionKind* kind = nullptr;
  for (const auto& k : kinds)
    if (k.name == preset.kind) kind = &k;
  if (!kind) {
    std::string names;
    for (const auto& k : kinds) names += (names.empty() ? "" : ", ") + k.name;
    error = "unknown bench preset '" + preset.kind + "' (known: " + names + ")";
    return false;
  }
  CartridgeFaults faults;
  if (!TakeCartridgeFaults(preset.options, kind->cartridge, preset.kind, faults, error)) return false;
  // The running program's battery RAM goes back to its file before the new preset
  // reads any file: re-plugging the same cartridge must find the changes made since
  // the start. If it cannot be kept, the cartridge stays in.
  std::string kept;
  if (!Persist(kept)) {
    error = "the plugged cartridge stays in: " + kept;
    return false;
  }
  std::string why;
  auto extension = kind->factory(preset, why);
  if (!why.empty()) {
    error = why;
    return false;
  }
  if (faults.Any() && !(extension && extension->SetCartridgeFaults(faults))) {
    error = "the " + preset.kind + " preset has no cartridge slot for the cartridge faults";
    return false;
  }
  Plug(std::move(extension));
  card_.SetBase(base);
  card_.SetFlaky(flaky, seed);
  return true;
}

}  // namespace ostrel::sim
