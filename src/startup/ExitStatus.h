#pragma once
// How both programs end: the terminal's statuses (its --help lists them); the desktop ends
// with the same numbers for the same outcomes.
namespace ostrel {

inline constexpr int kExitFinished = 0;      // finished, every check passed
inline constexpr int kExitTerminated = 1;    // stopped by the user or a signal
inline constexpr int kExitUsage = 2;         // bad options, arguments or preset
inline constexpr int kExitNoCardAccess = 3;  // device, capability or privilege drop
inline constexpr int kExitFailed = 4;        // a file, header, size or write-back failure
inline constexpr int kExitDoubtful = 5;      // finished, but a check warned

}  // namespace ostrel
