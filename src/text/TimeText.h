#pragma once
#include <functional>
#include <string>

namespace ostrel {

// Local time of day as "%02d:%02d:%02d".
std::string TimeText();

// Tests pin the clock; pass an empty function to go back to the real one.
void SetTimeTextSourceForTesting(std::function<std::string()> source);

}  // namespace ostrel
