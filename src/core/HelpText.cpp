#include "core/HelpText.h"

#include <vector>

namespace ostrel {

namespace {

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t end = text.find(' ', at);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > at) words.push_back(text.substr(at, stop - at));
    at = stop;
  }
  return words;
}

// Where a word too long for `room` columns is best broken: before a '[', after a '|' or ','
// (the last such place that leaves something on both sides), else at `room`.
size_t BreakPoint(std::string_view word, size_t room) {
  for (size_t at = room; at > 0; --at) {
    if (word[at] == '[' || word[at - 1] == '|' || word[at - 1] == ',') return at;
  }
  return room;
}

}  // namespace

std::string WrapText(std::string_view text, size_t start, size_t indent, size_t width) {
  if (indent + 1 >= width) indent = 0;
  std::string out;
  size_t column = start;
  bool lineHasWords = false;
  auto newLine = [&] {
    out += '\n';
    out.append(indent, ' ');
    column = indent;
    lineHasWords = false;
  };
  for (std::string_view word : Words(text)) {
    const size_t gap = lineHasWords ? 1 : 0;
    if (column + gap + word.size() > width && lineHasWords) newLine();
    while (column + (lineHasWords ? 1 : 0) + word.size() > width) {
      // Longer than a whole line: as much as fits here, the rest on the next line.
      const size_t room = width - column - (lineHasWords ? 1 : 0);
      if (room == 0) {
        newLine();
        continue;
      }
      const size_t cut = BreakPoint(word, room);
      if (lineHasWords) out += ' ';
      out += word.substr(0, cut);
      word.remove_prefix(cut);
      newLine();
    }
    if (word.empty()) continue;
    if (lineHasWords) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWords = true;
  }
  out += '\n';
  return out;
}

std::string HelpEntry(std::string_view term, std::string_view what, size_t column) {
  std::string out = "  ";
  out += term;
  if (what.empty()) return out + '\n';
  if (out.size() + 2 > column) {
    out += '\n';
    out.append(column, ' ');
  } else {
    out.append(column - out.size(), ' ');
  }
  return out + WrapText(what, column, column);
}

}  // namespace ostrel
