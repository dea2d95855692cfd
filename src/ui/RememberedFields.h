#pragma once
// A dialog's file fields and radio groups kept from one opening to the next (and, through the
// settings store, from one run to the next), under "DIALOG/NAME" keys of the settings:
//
//   RememberedFields memory_{"Gameboy"};
//   memory_.Field(IDC_GB_IMAGE_FILE, "ImageFile");
//   memory_.Radio(IDC_VERIFY_NONE, 3, kVerifyOnce, "Verify");
//   memory_.Restore(*this);   // at opening
//   memory_.Store(*this);     // whenever they may have changed, and when the dialog goes
#include <string>
#include <vector>

namespace ostrel {

class ControlWindow;

class RememberedFields {
 public:
  explicit RememberedFields(std::string dialog) : dialog_(std::move(dialog)) {}

  void Field(int id, std::string name);
  // A group of `count` radio buttons from `first`; `fallback` when nothing (or nothing the
  // group has) is remembered.
  void Radio(int first, int count, int fallback, std::string name);

  // Fills the fields and checks the groups as they were left. A remembered choice outside
  // its group gives the fallback; a name the store would not keep gives an empty field.
  void Restore(ControlWindow& window);
  // Keeps what the fields and groups hold now (nothing before Restore: a dialog that never
  // opened forgets nothing).
  void Store(ControlWindow& window) const;
  // The text field `id` was given by Restore.
  std::string Restored(int id) const;

 private:
  struct Entry {
    int id;
    int count;  // 0: a text field
    int fallback;
    std::string name;
    std::string restored;
  };
  std::string Key(const Entry& e) const { return dialog_ + "/" + e.name; }
  std::string dialog_;
  std::vector<Entry> entries_;
  bool restored_ = false;
};

// The folder a file chooser opens in when nothing better is known: the folder a file was
// last chosen in, while it is there; the first time the user's Documents folder, else home.
std::string ChooserStartFolder();
// Takes the folder of `path` (a chosen file) as the last folder used.
void RememberChosenFolder(const std::string& path);

}  // namespace ostrel
