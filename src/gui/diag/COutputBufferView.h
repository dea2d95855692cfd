#pragma once
#include <string>

#include "ui/Dialog.h"

namespace ostrel {

// The card's 8-bit output latch as a child view (181): eight bit boxes, a decimal field
// (the master copy) and a hexadecimal field. The view never touches the card.
class COutputBufferView : public CChildView {
  Q_OBJECT

 public:
  explicit COutputBufferView(QWidget* parent);

  // Set by the host before Create.
  void SetTitle(const std::string& title) { title_ = title; }
  void SetFirstPin(int firstPin) { firstPin_ = firstPin; }
  const std::string& Title() const { return title_; }
  int FirstPin() const { return firstPin_; }
  // A locked view is a display only; follow a change with UpdateReadOnly.
  void SetLocked(bool locked) { locked_ = locked; }
  bool Locked() const { return locked_; }

  unsigned GetValue() const;
  void SetValue(unsigned value);
  void Reset();
  void UpdateReadOnly();
  void ShowBits();
  void ShowHex();

 protected:
  void OnInitialUpdate() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnBitsChanged(int id);
  void OnDecimalChanged();
  void OnHexChanged();
  void OnBitsKillFocus();
  void OnDecimalKillFocus();
  void OnHexKillFocus();
  void DecimalFromHex();

  std::string scratch_;
  std::string title_;
  int firstPin_ = 1;
  bool locked_ = false;
};

}  // namespace ostrel
