#pragma once
#include <string>

namespace ostrel {

class ControlWindow;

// The file prompt behind a dialog's "..." button: proposes the field's file name in lower case (or
// default name + "." + extension when the field is empty), offers one file type, and on
// confirmation writes the chosen path into the field and applies the file-name rule to it.
// Returns true when the user confirmed; on cancel the field is left as it was.
bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title);
// The same, where a chosen name that ends in "." + `alsoComplete` counts as complete
// too and gets no other extension.
bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title,
                    const std::string& alsoComplete);

}  // namespace ostrel
