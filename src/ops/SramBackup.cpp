#include "ops/SramBackup.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "ops/DataFolder.h"
#include "ops/Format.h"
#include "ops/JobFile.h"

namespace ostrel {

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
                            std::string& error) {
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
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = folder + "/" + system + "-" + SafeFileNamePart(cartridge) + "-" + stamp;
  // Two backups within a second get a running number; none replaces another.
  std::string path = stem + "." + extension;
  struct stat st {};
  for (int n = 2; ::lstat(path.c_str(), &st) == 0; ++n) path = Format("%s-%d.%s", stem.c_str(), n, extension.c_str());
  if (!WriteFileReplacing(path, bytes.data(), bytes.size(), error)) return {};
  return path;
}

}  // namespace ostrel
