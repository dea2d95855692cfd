#pragma once
// The figures a progress display shows (the dialogs' bar and the terminal's line),
// worked out from the job's report and the time since the run started.
#include <cstdint>
#include <string>

#include "worker/OperationHost.h"

namespace ostrel {

// Where the run stands: still running, or ended (the end's figures stay on show).
enum class ProgressEnd { Running, Finished, Stopped };

struct ProgressFigures {
  ProgressReport report;
  double seconds = 0;  // since the run started (at its end: how long it took)
  ProgressEnd end = ProgressEnd::Running;

  bool TotalKnown() const { return report.total >= 0; }
  bool Complete() const { return end == ProgressEnd::Finished || (TotalKnown() && report.done >= report.total); }
  // The whole job's share, 0 to 100 (a finished job's is 100); -1 while the total is
  // not known.
  int Percent() const;
  // The average rate so far; -1 until there is one to tell (nothing done yet, or
  // too early for a figure that means anything).
  double KbPerSecond() const;
  // The whole job's time left; -1 when not known (no total or no rate yet, or the
  // run was stopped).
  double SecondsLeft() const;
};

// "Verifying 1536 of 4096 KB, 512.0 KB/s, 0:05 left": the pass and its own figures,
// the rate and the whole job's time left. While the total is not known
// "Reading 1536 KB, 512.0 KB/s"; once complete "... done in 0:08"; after a stop
// "..., stopped" (no time left). Before the job names a pass the figures are the
// job's, without a name. Totals under 64 kB are told in bytes.
std::string ProgressDetailText(const ProgressFigures& f);
// The terminal's line: " 37 %  " and the detail; while the total is not known an
// activity mark (one of |/-\, turning with `tick`) instead of the share.
std::string ProgressLineText(const ProgressFigures& f, unsigned tick);
// "0:05", "12:34", "1:02:03".
std::string DurationText(double seconds);

}  // namespace ostrel
