#include "ui/FileNamePrompt.h"

#include <QFileInfo>

#include "worker/FieldRules.h"
#include "ui/Dialog.h"
#include "ui/RememberedFields.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
// A name in the field, as the whole path it names (a relative one from the program's folder).
QFileInfo Named(const std::string& text) {
  return QFileInfo(QString::fromStdString(text));
}
}  // namespace

bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title,
                    const FileProposal& proposal) {
  return PromptFileName(dialog, field, defaultName, extension, description, title, "", proposal);
}

bool PromptFileName(ControlWindow& dialog, int field, const std::string& defaultName,
                    const std::string& extension, const std::string& description, const std::string& title,
                    const std::string& alsoComplete, const FileProposal& proposal) {
  const std::string ext = ToLower(extension);
  const std::string current = dialog.Text(field);
  FileRequest request;
  const bool onlyRemembered =
      !current.empty() && current == proposal.remembered && !proposal.titleName.empty();
  if (current.empty() || onlyRemembered) {
    // A name of our own: the cartridge's title, else the default, by the file-name rule.
    request.initialName =
        EnsureExtensionText(proposal.titleName.empty() ? defaultName : proposal.titleName, ext);
    request.folder = current.empty() ? ChooserStartFolder() : Named(current).absolutePath().toStdString();
  } else {
    const QFileInfo named = Named(current);
    request.initialName =
        LowerFileName(named.isAbsolute() ? current : named.absoluteFilePath().toStdString());
    request.folder = named.absolutePath().toStdString();
  }
  request.filterPattern = "*." + ext;
  request.filterText = description + " (" + request.filterPattern + ") ";
  request.title = "Ostrel: " + title;
  request.defaultSuffix = ext;
  // The job asks before it replaces an existing file, whatever way its name was
  // entered; a second question here would ask twice (and for the file a restore reads).
  request.confirmReplace = false;
  std::optional<std::string> chosen = TheServices().chooseFile(dialog.Widget(), request);
  if (!chosen) return false;
  RememberChosenFolder(*chosen);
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
