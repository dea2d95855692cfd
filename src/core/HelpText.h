#pragma once
// The layout of both programs' --help texts: lines of at most kHelpWidth columns.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr size_t kHelpWidth = 80;

// `text` in lines of at most `width` columns, continuing a line that is already `start`
// columns long; the lines after the first begin with `indent` blanks. Words stay whole where
// they fit on a line of their own; a longer one (a usage pattern) is broken before a '[' or
// after a '|' or ',', else where the line ends. Every line ends with '\n'.
std::string WrapText(std::string_view text, size_t start, size_t indent, size_t width = kHelpWidth);

// One entry of a list: "  TERM" and its description from `column` on, wrapped below itself.
// A term that leaves fewer than two blanks before the column puts the description on the
// next line.
std::string HelpEntry(std::string_view term, std::string_view what, size_t column = 28);

}  // namespace ostrel
