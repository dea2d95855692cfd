#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace ostrel {

// The user settings, process-wide. Workers read them while Preferences
// (on the UI thread) is the only writer, hence atomics rather than a lock.
struct Settings {
  std::atomic<int32_t> CardAddress{0};   // base = 0x300 + 16 * index; see IsCardAddress
  std::atomic<int32_t> PulsateDelay{0};  // milliseconds
  std::atomic<int32_t> Warnings{1};      // non-zero: warning boxes are shown
  std::atomic<int32_t> Backups{1};       // 1: battery RAM is backed up before it is overwritten
  // Not stored: the terminal's --require-match, for scripts that want a database
  // verdict (a dump no DAT entry matches is then doubtful).
  std::atomic<int32_t> RequireDatMatch{0};

  // The DAT files dumps are matched against: a file or a folder; empty = the
  // per-user default folder. A string, so it has a lock of its own.
  std::string DatPath() const {
    std::lock_guard lock(datMutex_);
    return datPath_;
  }
  void SetDatPath(std::string path) {
    std::lock_guard lock(datMutex_);
    datPath_ = std::move(path);
  }

  // What the dialogs remember from one opening to the next (and, stored, from one run to
  // the next): the folder a file was last chosen in ("LastFolder") and each dialog's file
  // names and Verify choice ("Gameboy/ImageFile", "Gameboy/Verify"). Empty: nothing kept.
  std::string Remembered(const std::string& key) const {
    std::lock_guard lock(datMutex_);
    auto it = remembered_.find(key);
    return it == remembered_.end() ? std::string() : it->second;
  }
  void Remember(const std::string& key, std::string value) {
    std::lock_guard lock(datMutex_);
    if (value.empty())
      remembered_.erase(key);
    else
      remembered_[key] = std::move(value);
  }
  std::map<std::string, std::string> RememberedValues() const {
    std::lock_guard lock(datMutex_);
    return remembered_;
  }
  void SetRememberedValues(std::map<std::string, std::string> values) {
    std::lock_guard lock(datMutex_);
    remembered_ = std::move(values);
  }

 private:
  mutable std::mutex datMutex_;  // the strings' lock
  std::string datPath_;
  std::map<std::string, std::string> remembered_;
};

Settings& TheSettings();

inline constexpr int32_t kDefaultCardAddress = 0;
// The card's jumper has two places: CardAddress 0 is the card at 0x300, 1 the card at 0x310
// (card/PortBus.h: CardBaseOf). Any other number would put it outside 0x300..0x318.
inline constexpr int32_t kFirstCardAddress = 0;
inline constexpr int32_t kLastCardAddress = 1;
constexpr bool IsCardAddress(long long index) {
  return index >= kFirstCardAddress && index <= kLastCardAddress;
}
inline constexpr int32_t kDefaultPulsateDelay = 0;
// The longest Pulsate Delay any front end takes (a thousand seconds a byte is already
// far past any use); a stored value beyond it loads as the default.
inline constexpr int32_t kMaxPulsateDelay = 1000000;
inline constexpr int32_t kDefaultWarnings = 1;
inline constexpr int32_t kDefaultBackups = 1;
inline constexpr size_t kMaxDatPathLength = 4096;  // PATH_MAX

// A DAT path the settings take: at most kMaxDatPathLength bytes, no control
// characters (a stored value that fails this loads as empty, the default folder).
bool ValidDatPath(const std::string& path);

// What the store keeps of the dialogs' memory: keys of letters and '/' (at most 64), values
// by the rule of a DAT path, at most kMaxRemembered of them. A stored value that fails this is
// not loaded (and is reported).
inline constexpr size_t kMaxRemembered = 64;
bool ValidRemembered(const std::string& key, const std::string& value);

// Persisted per user (QSettings, organisation "Tessaly Software", application = the
// executable's name, group "Preferences"). A stored CardAddress other than 0 or 1
// and a PulsateDelay outside 0..kMaxPulsateDelay load as their defaults, as does a
// Backups other than 0 or 1; an invalid DatPath loads as empty. The dialogs' memory is the
// group "Dialogs" (ValidRemembered). A stored value that is not taken is reported on stderr,
// once per process for each key and value.
void LoadSettings();
void SaveSettings();

}  // namespace ostrel
