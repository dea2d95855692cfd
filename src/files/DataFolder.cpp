#include "files/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace ostrel {

namespace {

bool Absolute(const char* path) { return path && path[0] == '/'; }

// "/data/" and "/data" are one folder; "/" stays itself.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Described(const char* name, const char* value) {
  if (!value) return std::string(name) + " is not set";
  if (!value[0]) return std::string(name) + " is empty";
  return std::string(name) + " (\"" + value + "\") is not an absolute path";
}

// The effective user's home folder in the password database; false when there is no entry.
bool PasswdHome(std::string& home) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found || !found->pw_dir) return false;
    home = found->pw_dir;
    return true;
  }
}

}  // namespace

std::string UserDataHomeFrom(const char* xdgDataHome, const char* home, const char* passwdHome,
                             std::string& error) {
  if (Absolute(xdgDataHome)) return WithoutTrailingSlashes(xdgDataHome);
  if (Absolute(home)) return WithoutTrailingSlashes(home) + "/.local/share";
  if (Absolute(passwdHome)) return WithoutTrailingSlashes(passwdHome) + "/.local/share";
  error = Described("XDG_DATA_HOME", xdgDataHome) + ", " + Described("HOME", home) + ", and " +
          (passwdHome ? "the password database's home for this user (\"" + std::string(passwdHome) +
                            "\") is not an absolute path"
                      : std::string("the password database has no entry for this user"));
  return {};
}

std::string UserDataHome(std::string& error) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string passwd;
  // The password database only when the environment gives no folder.
  const bool known = !Absolute(xdg) && !Absolute(home) && PasswdHome(passwd);
  return UserDataHomeFrom(xdg, home, known ? passwd.c_str() : nullptr, error);
}

}  // namespace ostrel
