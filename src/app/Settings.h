#pragma once
#include <atomic>
#include <cstdint>

namespace ostrel {

// The three user settings, process-wide. Workers read them while Preferences
// (on the UI thread) is the only writer, hence atomics rather than a lock.
struct Settings {
  std::atomic<int32_t> CardAddress{0};   // base = 0x300 + 16 * index; 0 or 1
  std::atomic<int32_t> PulsateDelay{0};  // milliseconds
  std::atomic<int32_t> Warnings{1};      // non-zero: warning boxes are shown
  std::atomic<int32_t> Backups{1};       // 1: battery RAM is backed up before it is overwritten
};

Settings& TheSettings();

inline constexpr int32_t kDefaultCardAddress = 0;
inline constexpr int32_t kDefaultPulsateDelay = 0;
inline constexpr int32_t kDefaultWarnings = 1;
inline constexpr int32_t kDefaultBackups = 1;

// Persisted per user (QSettings, organisation "Tessaly Software", application = the
// executable's name, group "Preferences"). A stored CardAddress other than 0 or 1
// and a negative PulsateDelay load as their defaults, as does a Backups other than 0 or 1.
void LoadSettings();
void SaveSettings();

}  // namespace ostrel
