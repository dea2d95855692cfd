#pragma once
// The program's version and the day it was built, as --version, the About box and the
// splash show them. The build defines both; a build that does not says "unknown".
namespace ostrel {

#ifndef OSTREL_VERSION
#define OSTREL_VERSION "unknown"
#endif
#ifndef OSTREL_BUILD_DATE
#define OSTREL_BUILD_DATE "unknown"
#endif
inline constexpr const char* kProgramVersion = OSTREL_VERSION;
inline constexpr const char* kProgramBuildDate = OSTREL_BUILD_DATE;

}  // namespace ostrel
