// The Test extension is a passive plug: each of its 28 straps joins bit i of one
// card port to bit 7 - i of another (or of the other half of the same port C),
// so every line can be driven from one side and read back on the other.
#include "sim/TestConnector.h"

#include <algorithm>

#include "card/Registers.h"

namespace ostrel::sim {

std::optional<TestConnector::Line> TestConnector::Partner(Line line) {
  if (line.bit < 0 || line.bit > 7) return std::nullopt;
  switch (line.reg) {
    case OUTPUT_BUFFER: return Line{PPI_B_PORT_A, 7 - line.bit};
    case PPI_B_PORT_A: return Line{OUTPUT_BUFFER, 7 - line.bit};
    case PPI_B_PORT_B: return Line{PPI_B_PORT_C, 7 - line.bit};
    case PPI_B_PORT_C: return Line{PPI_B_PORT_B, 7 - line.bit};
    case PPI_A_PORT_A: return Line{PPI_A_PORT_B, 7 - line.bit};
    case PPI_A_PORT_B: return Line{PPI_A_PORT_A, 7 - line.bit};
    case PPI_A_PORT_C: return Line{PPI_A_PORT_C, 7 - line.bit};
    default: return std::nullopt;
  }
}

std::optional<TestConnector::Line> TestConnector::ParseLine(const std::string& text) {
  auto dot = text.rfind('.');
  if (dot == std::string::npos || dot + 2 != text.size()) return std::nullopt;
  int reg = RegisterByName(text.substr(0, dot).c_str());
  char b = text[dot + 1];
  if (reg < 0 || b < '0' || b > '7') return std::nullopt;
  Line line{reg, b - '0'};
  if (!Partner(line)) return std::nullopt;  // a control register has no lines
  return line;
}

std::string TestConnector::LineName(Line line) {
  const char* name = RegisterName(line.reg);
  return std::string(name ? name : "?") + "." + std::to_string(line.bit);
}

std::string TestConnector::Describe() const {
  std::string text = "Test connector";
  for (const auto& f : faults_) {
    switch (f.kind) {
      case FaultKind::Stuck0: text += ", " + LineName(f.a) + " stuck at 0"; break;
      case FaultKind::Stuck1: text += ", " + LineName(f.a) + " stuck at 1"; break;
      case FaultKind::Short: text += ", " + LineName(f.a) + " shorted to " + LineName(f.b); break;
    }
  }
  return text;
}

std::optional<bool> TestConnector::StrapLevel(Line line, const CardLines& lines) const {
  // Every line joined to this one: its strap, and the straps shorted to it.
  std::vector<Line> nodes;
  auto addStrap = [&nodes](Line l) {
    if (std::find(nodes.begin(), nodes.end(), l) == nodes.end()) nodes.push_back(l);
    if (auto p = Partner(l); p && std::find(nodes.begin(), nodes.end(), *p) == nodes.end())
      nodes.push_back(*p);
  };
  addStrap(line);
  for (size_t grew = 0; grew != nodes.size();) {
    grew = nodes.size();
    for (const auto& f : faults_) {
      if (f.kind != FaultKind::Short) continue;
      bool hasA = std::find(nodes.begin(), nodes.end(), f.a) != nodes.end();
      bool hasB = std::find(nodes.begin(), nodes.end(), f.b) != nodes.end();
      if (hasA && !hasB) addStrap(f.b);
      if (hasB && !hasA) addStrap(f.a);
    }
  }
  std::optional<bool> stuck;
  for (const auto& f : faults_) {
    if (f.kind == FaultKind::Short) continue;
    if (std::find(nodes.begin(), nodes.end(), f.a) == nodes.end()) continue;
    bool level = f.kind == FaultKind::Stuck1;
    stuck = stuck ? (*stuck && level) : level;  // a short to ground wins
  }
  if (stuck) return stuck;
  std::optional<bool> level;
  for (const auto& n : nodes) {
    if (!lines.Driven(n.reg, n.bit)) continue;
    bool high = (lines.level[n.reg] >> n.bit) & 1;
    level = level ? (*level && high) : high;  // wired-AND of everything driving the net
  }
  return level;
}

Drive TestConnector::DriveLines(int reg, const CardLines& lines) {
  Drive d;
  for (int bit = 0; bit < 8; ++bit) {
    Line line{reg, bit};
    if (!Partner(line)) continue;
    if (auto level = StrapLevel(line, lines)) {
      d.mask = static_cast<uint8_t>(d.mask | (1u << bit));
      if (*level) d.value = static_cast<uint8_t>(d.value | (1u << bit));
    }
  }
  return d;
}

}  // namespace ostrel::sim
