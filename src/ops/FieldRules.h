#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ops/OperationHost.h"

namespace ostrel {

// The file-name rule: the file's name in lower case (its folders as typed), ".ext"
// appended unless the name already ends in it.
std::string EnsureExtensionText(const std::string& name, const std::string& extension);
// Applies the rule to a dialog's field, writes the name back and returns it.
std::string EnsureExtension(OperationHost& dialog, int field, const std::string& extension);

// The hex field rule on a text: nullopt when the field is to be left alone
// (shorter than `width` after the optional zero fill), else the new text.
std::optional<std::string> NormalizeHexText(const std::string& text, int width, uint32_t maximum,
                                            uint32_t minimum, bool zeroFill);
// Applies the rule to a dialog's field; writes it only when the rule changes it.
void NormalizeHexField(OperationHost& dialog, int field, int width, uint32_t maximum, uint32_t minimum,
                       bool zeroFill);

// The last part of a path in lower case, its folders as they are.
std::string LowerFileName(const std::string& path);

// Lower-casing as the file-name rule does it (ASCII; other bytes unchanged).
std::string ToLower(std::string text);
std::string ToUpper(std::string text);

}  // namespace ostrel
