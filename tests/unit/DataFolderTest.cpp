// The per-user data folder (battery-RAM backups, DAT files) is worked out by one
// rule, and a relative path never takes part in it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "files/DataFolder.h"
#include "digests/DatFile.h"
#include "batteryram/SramBackup.h"

namespace ostrel {
namespace {

struct DataHomeCase {
  const char* xdg;     // $XDG_DATA_HOME (nullptr: unset)
  const char* home;    // $HOME (nullptr: unset)
  const char* passwd;  // the password database's home (nullptr: no entry)
  const char* folder;  // the data folder ("": none)
};

const DataHomeCase kDataHomes[] = {
    {"/xdg", "/home/ann", "/home/pw", "/xdg"},
    {"/xdg//", nullptr, nullptr, "/xdg"},
    {"xdg", "/home/ann", "/home/pw", "/home/ann/.local/share"},  // relative: ignored
    {"", "/home/ann", "/home/pw", "/home/ann/.local/share"},
    {nullptr, "/home/ann/", "/home/pw", "/home/ann/.local/share"},
    {nullptr, nullptr, "/home/pw", "/home/pw/.local/share"},
    {nullptr, "", "/home/pw", "/home/pw/.local/share"},
    {"xdg", "home/ann", "/home/pw", "/home/pw/.local/share"},
    {"xdg", "home/ann", "home/pw", ""},
    {nullptr, nullptr, nullptr, ""},
    {"./data", ".", nullptr, ""},
};

TEST(DataFolder, OneRuleAndNeverARelativePath) {
  for (const DataHomeCase& c : kDataHomes) {
    const std::string what = std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)") + " " +
                             (c.passwd ? c.passwd : "(none)");
    std::string error;
    const std::string folder = UserDataHomeFrom(c.xdg, c.home, c.passwd, error);
    EXPECT_EQ(folder, c.folder) << what;
    if (folder.empty()) {
      // The message says what each source held.
      EXPECT_NE(error.find("XDG_DATA_HOME"), std::string::npos) << error;
      EXPECT_NE(error.find("HOME"), std::string::npos) << error;
      EXPECT_NE(error.find(c.passwd ? "is not an absolute path" : "no entry"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "") << what;
    }
  }
}

// Sets or unsets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Backups and DATs follow the rule as the program runs: with no usable variable the
// password database's home of the effective user is taken, never the current folder.
TEST(DataFolder, BackupsAndDatsFollowTheEnvironmentAndThePasswordDatabase) {
  const struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr);
  const std::string passwdData = std::string(me->pw_dir) + "/.local/share";
  struct Env {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  const Env envs[] = {
      {"/data/here", "/home/ann", "/data/here"},
      {"relative", "/home/ann", "/home/ann/.local/share"},
      {nullptr, "/home/ann", "/home/ann/.local/share"},
      {nullptr, nullptr, passwdData},
      {"relative", "also/relative", passwdData},
  };
  for (const Env& e : envs) {
    ScopedEnv xdg("XDG_DATA_HOME", e.xdg);
    ScopedEnv home("HOME", e.home);
    std::string error;
    EXPECT_EQ(UserDataHome(error), e.folder);
    EXPECT_EQ(SramBackupFolder(error), e.folder + "/ostrel/backups");
    EXPECT_EQ(DefaultDatFolder(), e.folder + "/ostrel/dat/");
  }
}

}  // namespace
}  // namespace ostrel
