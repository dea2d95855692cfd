#pragma once
#include <string>

namespace ostrel {

// printf-style formatting into a std::string. The program's texts are printf formats
// used verbatim; the format attribute lets the compiler check every call.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ostrel
