#include "ui/FileNamePrompt.h"

#include "ops/FieldRules.h"
#include "ui/Dialog.h"
#include "ui/Services.h"

namespace ostrel {

bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title) {
  return PromptFileName(dialog, field, defaultName, extension, description, title, "");
}

bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title,
                    const std::string& alsoComplete) {
  const std::string name = ToLower(defaultName);
  const std::string ext = ToLower(extension);
  const std::string current = dialog.Text(field);
  FileRequest request;
  request.initialName = current.empty() ? name + "." + ext : LowerFileName(current);
  request.filterPattern = "*." + ext;
  request.filterText = description + " (" + request.filterPattern + ") ";
  request.title = "Ostrel: " + title;
  request.defaultSuffix = ext;
  // The job asks before it replaces an existing file, whatever way its name was
  // entered; a second question here would ask twice (and for the file a restore reads).
  request.confirmReplace = false;
  std::optional<std::string> chosen = TheServices().chooseFile(dialog.Widget(), request);
  if (!chosen) return false;
  dialog.SetText(field, *chosen);
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string.
  std::string other(1, '.');
  other += ToLower(alsoComplete);
  const std::string lower = LowerFileName(*chosen);
  const bool complete = !alsoComplete.empty() && lower.size() > other.size() && lower.ends_with(other) &&
                        lower[lower.size() - other.size() - 1] != '/';
  EnsureExtension(dialog, field, complete ? ToLower(alsoComplete) : ext);
  dialog.Select(field);
  return true;
}

}  // namespace ostrel
