#pragma once
// What a run that ended early still owes its pane (a dump stopped or refused names the
// contacts it saw ahead of its last line). The layer that keeps such lines names where
// they are taken from; the host that ends the job takes them once.
#include <string>

namespace ostrel {

struct LeftLines {
  int pane = -1;  // -1: nothing to say
  std::string text;
};

using LeftLinesSource = LeftLines (*)();

// Names where the lines are taken from (the same source each time; thread-safe).
void SetLeftLinesSource(LeftLinesSource source);
// This thread's lines, taken once; nothing when no source was named.
LeftLines TakeLeftLines();

}  // namespace ostrel
