#include "batteryram/SramBackup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "files/DataFolder.h"
#include "text/Format.h"
#include "files/JobFile.h"

namespace ostrel {

namespace {

// Names tried for one second's backups of one cartridge before giving up.
constexpr int kMostBackupsPerSecond = 100000;

}  // namespace

std::string SramBackupFolder(std::string& error) {
  const std::string data = UserDataHome(error);
  return data.empty() ? std::string() : data + "/ostrel/backups";
}

std::string SafeFileNamePart(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) || c == '-' || c == '_' || c == '.')) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && (out.back() == '_' || out.back() == '.')) out.pop_back();
  while (!out.empty() && (out.front() == '.' || out.front() == '_')) out.erase(0, 1);  // no hidden files
  return out.empty() ? "unnamed" : out;
}

std::string WriteSramBackup(const std::string& system, const std::string& cartridge,
                            const std::string& extension, const std::vector<uint8_t>& bytes,
                            std::string& error, std::time_t when) {
  std::string why;
  const std::string folder = SramBackupFolder(why);
  if (folder.empty()) {
    error = "no folder for backups: " + why;
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder + ": " + ec.message();
    return {};
  }
  const std::time_t now = when != 0 ? when : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = folder + "/" + system + "-" + SafeFileNamePart(cartridge) + "-" + stamp;
  // Two backups within a second get a running number; none replaces another. The
  // exclusive create takes the name: of two programs trying one name at once, exactly
  // one gets it and the other goes on to the next number. The bytes then go in as
  // into any other file (a new file renamed over the name once complete), so a backup
  // under its name is never a half-written one.
  std::string path;
  for (int n = 1;; ++n) {
    if (n > kMostBackupsPerSecond) {
      error = Format("%s.%s and its next %d numbers are all taken", stem.c_str(), extension.c_str(), n - 2);
      return {};
    }
    path = n == 1 ? stem + "." + extension : Format("%s-%d.%s", stem.c_str(), n, extension.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EEXIST) {
      error = Format("cannot create %s: %s", path.c_str(), std::strerror(errno));
      return {};
    }
  }
  if (!WriteFileReplacing(path, bytes.data(), bytes.size(), error)) {
    ::unlink(path.c_str());  // the name taken for it, still empty
    return {};
  }
  return path;
}

}  // namespace ostrel
