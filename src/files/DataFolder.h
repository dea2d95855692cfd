#pragma once
#include <string>

namespace ostrel {

// The per-user data folder, the one place its rule is written: $XDG_DATA_HOME when
// it is an absolute path; else $HOME/.local/share when $HOME is one; else the
// effective user's home from the password database, /.local/share added, when that
// is absolute. A relative path is never taken (it would put the user's files under
// whatever folder the program was started in). "" with `error` saying why when none
// of the three gives a folder.
std::string UserDataHome(std::string& error);

// The same rule over given values (nullptr: unset; `passwdHome` nullptr: no entry).
std::string UserDataHomeFrom(const char* xdgDataHome, const char* home, const char* passwdHome,
                             std::string& error);

}  // namespace ostrel
