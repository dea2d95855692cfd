#pragma once
// What both programs' command lines share: the version line, the one-line usage error and the
// wording of the parser's complaints (CLI11, header-only; front-end glue, which only the
// start-up and the front ends include).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "core/Version.h"

namespace ostrel {

// "ostrel-cli 1.5 (built 2027-01-03)", as --version prints it.
inline void PrintVersion(const char* program) {
  std::printf("%s %s (built %s)\n", program, kProgramVersion, kProgramBuildDate);
}

// A usage error: one line naming the fault, one pointing at --help.
inline void PrintUsageError(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, message.c_str(), program);
}

// The parser's complaint in the programs' own words ("--trace needs a value",
// "unknown option --x"); anything else as the parser puts it.
inline std::string ParseErrorText(const CLI::ParseError& e) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    const auto colon = what.find(':');
    const bool missing = what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0;
    if (missing && colon != std::string::npos && what.compare(0, 2, "--") == 0)
      return what.substr(0, colon) + " needs a value";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const auto colon = what.find(": ");
    if (colon != std::string::npos) {
      std::string first = what.substr(colon + 2);
      first = first.substr(0, first.find(' '));
      if (first.size() > 1 && first[0] == '-') return "unknown option " + first;
      return "unexpected argument '" + first + "'";
    }
  }
  if (const auto at = what.find(" was given a disallowed flag override"); at != std::string::npos)
    return "--" + what.substr(0, at) + " takes no value";
  return what;
}

// Every option of `app` keeps the last of several values, as a repeated option always did.
inline void LastValueWins(CLI::App& app) {
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

}  // namespace ostrel
