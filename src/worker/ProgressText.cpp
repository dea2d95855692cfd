#include "worker/ProgressText.h"

#include <cmath>

#include "text/Format.h"

namespace ostrel {

namespace {
// A rate over less time than this says more about the timer than about the card.
constexpr double kFirstRateSeconds = 0.25;
constexpr int64_t kBytesBelow = 64 * 1024;
}  // namespace

int ProgressFigures::Percent() const {
  if (end == ProgressEnd::Finished) return 100;
  if (!TotalKnown()) return -1;
  if (report.total == 0 || report.done >= report.total) return 100;
  return static_cast<int>(report.done * 100 / report.total);
}

double ProgressFigures::KbPerSecond() const {
  if (report.done <= 0 || seconds < kFirstRateSeconds) return -1;
  return static_cast<double>(report.done) / 1024.0 / seconds;
}

double ProgressFigures::SecondsLeft() const {
  const double rate = KbPerSecond();
  if (end == ProgressEnd::Stopped || !TotalKnown() || rate <= 0) return -1;
  if (report.done >= report.total) return 0;
  return static_cast<double>(report.total - report.done) / 1024.0 / rate;
}

std::string DurationText(double seconds) {
  const long long s = std::llround(seconds < 0 ? 0 : seconds);
  if (s >= 3600) return Format("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return Format("%lld:%02lld", s / 60, s % 60);
}

std::string ProgressDetailText(const ProgressFigures& f) {
  const ProgressReport& r = f.report;
  const bool passKnown = r.passTotal >= 0;
  const int64_t passDone = r.passDone;
  const bool bytes = (passKnown ? r.passTotal : passDone) < kBytesBelow;
  const long long done = bytes ? passDone : passDone / 1024;
  std::string text = r.pass.empty() ? std::string() : r.pass + " ";
  if (passKnown) {
    const long long total = bytes ? r.passTotal : r.passTotal / 1024;
    text += Format("%lld of %lld %s", done, total, bytes ? "bytes" : "KB");
  } else {
    text += Format("%lld %s", done, bytes ? "bytes" : "KB");
  }
  const double rate = f.KbPerSecond();
  if (rate >= 0) text += Format(", %.1f KB/s", rate);
  if (f.end == ProgressEnd::Stopped) {
    text += ", stopped";
  } else if (f.Complete()) {
    text += ", done in " + DurationText(f.seconds);
  } else if (const double left = f.SecondsLeft(); left >= 0) {
    text += ", " + DurationText(left) + " left";
  }
  return text;
}

std::string ProgressLineText(const ProgressFigures& f, unsigned tick) {
  static const char kTurn[] = {'|', '/', '-', '\\'};
  const int percent = f.Percent();
  const std::string share = percent >= 0 ? Format("%3d %%", percent) : Format("  %c  ", kTurn[tick % 4]);
  return share + "  " + ProgressDetailText(f);
}

}  // namespace ostrel
