#pragma once
#include <string>
#include <vector>

namespace ostrel {

// How the program was started: `ostrel` (the real card) or `ostrel --simulate PRESET`.
struct StartOptions {
  bool simulate = false;
  std::string preset;
};
// False with `error` set on anything else.
bool ParseStartOptions(const std::vector<std::string>& args, StartOptions& options, std::string& error);

// The application: card or bench behind the card access, then the main menu run modally, then
// the settings written back. Returns the exit status.
int RunOstrel(int argc, char** argv);
// The same once the QApplication exists (tests run it too). 0, or 2 for a preset the bench
// does not take.
int RunShell(const StartOptions& options);

}  // namespace ostrel
