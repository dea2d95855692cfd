#pragma once
#include <string>

#include "diag/PortGroup.h"
#include "ui/Dialog.h"

namespace ostrel {

// One 8255 as a child view (180): ports A, B and C, each as eight bit boxes, a
// decimal field (the master copy) and a hexadecimal field, with an In/Out choice
// per port and port C split into halves when they point different ways. The view
// never touches the card; its host moves the values.
class CPortGroupView : public CChildView {
  Q_OBJECT

 public:
  explicit CPortGroupView(QWidget* parent);

  // Set by the host before Create.
  void SetTitle(const std::string& title) { title_ = title; }
  void SetFirstPin(int firstPin) { firstPin_ = firstPin; }
  const std::string& Title() const { return title_; }
  int FirstPin() const { return firstPin_; }
  // A locked view is a display only; follow a change with UpdateControlStates.
  void SetLocked(bool locked) { locked_ = locked; }
  bool Locked() const { return locked_; }

  PortDirections GetDirections() const;
  PortValues GetValues() const;
  void SetValues(const PortValues& values);
  void SetDirections(bool aIn, bool bIn, bool cHighIn, bool cLowIn);
  void Reset();
  void UpdateControlStates();
  void ShowBits();
  void ShowHex();
  void DecimalsFromHex();
  void DecimalsFromBits();

 protected:
  void OnInitialUpdate() override;
  void keyPressEvent(QKeyEvent* event) override;

  virtual void OnBitsChanged(int id);
  virtual void OnDecimalChanged(int id);
  virtual void OnHexChanged(int id);
  virtual void OnDirectionClicked(int id);
  virtual void OnBitsKillFocus(int id);
  virtual void OnDecimalKillFocus(int id);
  virtual void OnHexKillFocus(int id);

 private:
  void SetRowReadOnly(int row, bool readOnly);

  std::string scratch_;
  std::string title_;
  int firstPin_ = 1;
  bool locked_ = false;
};

}  // namespace ostrel
