#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sim/Extension.h"

namespace ostrel::sim {

// The passive Test extension: straps join bit i of one port to bit 7 - i of its
// partner (latch -> second 8255 A, second 8255 B <-> C, first 8255 A <-> B, first
// 8255 C low <-> C high). A strap carries what either end drives; nothing driven
// reads as the pull-ups. Faults: a strap held at 0 or 1, two straps shorted
// (wired-AND: a low on either pulls both low).
class TestConnector final : public Extension {
 public:
  struct Line {
    int reg;
    int bit;
    bool operator==(const Line&) const = default;
  };
  enum class FaultKind { Stuck0, Stuck1, Short };
  struct Fault {
    FaultKind kind;
    Line a;
    Line b{};  // Short only
  };

  TestConnector() = default;
  explicit TestConnector(std::vector<Fault> faults) : faults_(std::move(faults)) {}

  std::string Describe() const override;
  Drive DriveLines(int reg, const CardLines& lines) override;
  const std::vector<Fault>& Faults() const { return faults_; }

  // The strap's other end for a line, if the line is strapped.
  static std::optional<Line> Partner(Line line);
  // "PPI_A_PORT_A.0"
  static std::optional<Line> ParseLine(const std::string& text);
  static std::string LineName(Line line);

 private:
  // Level of the strap that `line` is on: nullopt when nothing drives it.
  std::optional<bool> StrapLevel(Line line, const CardLines& lines) const;
  std::vector<Fault> faults_;
};

}  // namespace ostrel::sim
