#pragma once
#include <string>

namespace ostrel {

class ControlWindow;

// What a "..." button knows beyond its field: the cartridge's title as a file name, once an
// operation has read a header that has one, and the name the field was given when the dialog
// opened (remembered from the last time).
struct FileProposal {
  std::string titleName;   // "ostrel_demo"; "" without a title
  std::string remembered;  // "" when nothing was remembered
};

// The file prompt behind a dialog's "..." button. It proposes the field's file name in lower
// case; for an empty field (or one that still holds only the remembered name, once a title is
// known) the title, or else the default name, completed by the file-name rule (lower case,
// "." + extension). It opens in the folder of the field's name, else where a file was last
// chosen (the first time the Documents folder, else home), offers one file type, and on
// confirmation writes the chosen path into the field, applies the file-name rule to it and
// keeps its folder as the last one used. Returns true when the user confirmed; on cancel the
// field is left as it was.
bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title,
                    const FileProposal& proposal = {});
// The same, where a chosen name that ends in "." + `alsoComplete` counts as complete
// too and gets no other extension.
bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title,
                    const std::string& alsoComplete, const FileProposal& proposal = {});

}  // namespace ostrel
