#pragma once
#include <QWidget>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrel::sim {

class Bench;

// "Simulated Bench": what is plugged into the simulated card, and a way to re-plug it as one
// would by hand. Every extension kind the bench knows is offered, with its usage; the Test
// connector can be given faults. A window of its own, usable while dialogs are open.
class BenchWindow : public QWidget {
  Q_OBJECT

 public:
  explicit BenchWindow(Bench& bench, QWidget* parent = nullptr);

  // Applies a whole preset ("nes:demo:4,flaky=0.01"); false with the error shown otherwise.
  bool PlugPreset(const std::string& preset);
  // The kind chosen in the list with the argument field: "KIND[:ARG]", the card's jumper
  // and flakiness kept. Whatever plugs (a preset applied, a fault added) sets the list
  // and the field to what is plugged.
  bool PlugChosenKind();
  // Adds a Test-connector fault ("stuck0", "stuck1" or "short") and re-plugs.
  bool AddFault(const std::string& fault, const std::string& lineA, const std::string& lineB = {});
  bool ClearFaults();
  bool SetJumper(uint16_t base);
  std::string Error() const;
  void Refresh();

 private:
  void ChosenKindChanged();
  // Keeps every row visible: at least the full width, and the height the content takes there.
  void FitToContent();
  Bench& bench_;
  int fullWidth_ = 0;
  QLabel* plugged_;
  QLabel* jumperText_;
  QLineEdit* preset_;
  QComboBox* kinds_;
  QLineEdit* argument_;
  QLabel* usage_;
  QGroupBox* faults_;
  QComboBox* faultKind_;
  QComboBox* lineA_;
  QComboBox* lineB_;
  QComboBox* jumper_;
  QLabel* error_;
};

// Preset text helpers: "KIND[:ARG]" and the key=value options after it, in order.
struct PresetParts {
  std::string head;
  std::vector<std::pair<std::string, std::string>> options;
  std::string Text() const;
  static PresetParts Of(const std::string& text);
  void Set(const std::string& key, const std::string& value);  // replaces every `key`
  void Remove(const std::string& key);
  std::string Kind() const { return head.substr(0, head.find(':')); }
};

}  // namespace ostrel::sim
