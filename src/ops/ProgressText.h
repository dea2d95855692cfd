#pragma once
// The figures a progress display shows (the dialogs' bar and the terminal's line),
// worked out from the bytes done, the total and the time since the run started.
#include <cstdint>
#include <string>

#include "ops/OperationHost.h"

namespace ostrel {

struct ProgressFigures {
  int64_t done = 0;
  int64_t total = kUnknownTotal;
  double seconds = 0;  // since the run started

  bool TotalKnown() const { return total >= 0; }
  bool Complete() const { return TotalKnown() && done >= total; }
  // 0 to 100; -1 while the total is not known.
  int Percent() const;
  // The average rate so far; -1 until there is one to tell (nothing done yet, or
  // too early for a figure that means anything).
  double KbPerSecond() const;
  // -1 when not known (no total or no rate yet).
  double SecondsLeft() const;
};

// "1536 of 4096 KB, 512.0 KB/s, 0:05 left"; while the total is not known
// "1536 KB, 512.0 KB/s"; once complete "4096 of 4096 KB, 512.0 KB/s, done in 0:08".
// Totals under 64 kB are told in bytes.
std::string ProgressDetailText(const ProgressFigures& f);
// The terminal's line: " 37 % " and the detail; while the total is not known an
// activity mark (one of |/-\, turning with `tick`) instead of the share.
std::string ProgressLineText(const ProgressFigures& f, unsigned tick);
// "0:05", "12:34", "1:02:03".
std::string DurationText(double seconds);

}  // namespace ostrel
