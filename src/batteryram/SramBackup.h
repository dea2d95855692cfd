#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace ostrel {

// Copies of a cartridge's battery RAM, made before an operation overwrites it. They
// are ordinary static RAM files: restoring one is an ordinary Restore.

// ostrel/backups in the per-user data folder (UserDataHome: $XDG_DATA_HOME, else
// ~/.local/share); "" with `error` set when there is none.
std::string SramBackupFolder(std::string& error);

// A cartridge name reduced to characters safe in a file name on any system
// (letters, digits, '-', '_' and '.'; runs of anything else become one '_').
std::string SafeFileNamePart(const std::string& name);

// Writes `bytes` to a new file in the backup folder (made when missing), named
// SYSTEM-CARTRIDGE-YYYYMMDD-HHMMSS.EXTENSION by the local time `when` (now when 0),
// or ...-HHMMSS-2.EXTENSION, -3 ... when that name is taken: no backup ever replaces
// another, however many programs make one at once. The path, or "" with `error` set.
std::string WriteSramBackup(const std::string& system, const std::string& cartridge,
                            const std::string& extension, const std::vector<uint8_t>& bytes,
                            std::string& error, std::time_t when = 0);

}  // namespace ostrel
