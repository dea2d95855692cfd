#include "gui/diag/COutputBufferView.h"

#include "diag/PortGroup.h"
#include "gui/diag/DebugTemplate.h"
#include "gui/diag/ViewFieldsQt.h"
#include "worker/FieldRules.h"
#include "text/Format.h"

namespace ostrel {

namespace {
constexpr int kBitCount = 8;
}  // namespace

COutputBufferView::COutputBufferView(QWidget* parent) : CChildView(OutputBufferTemplate(), parent) {
  for (int i = 0; i < kBitCount; ++i) {
    const int id = IDC_OUTPUT_BITS + i;
    On(id, Notify::Changed, [this, id] { OnBitsChanged(id); });
    On(id, Notify::KillFocus, [this] { OnBitsKillFocus(); });
    TightenField(Control(id));
  }
  On(IDC_OUTPUT_DEC, Notify::Changed, [this] { OnDecimalChanged(); });
  On(IDC_OUTPUT_DEC, Notify::KillFocus, [this] { OnDecimalKillFocus(); });
  On(IDC_OUTPUT_HEX, Notify::Changed, [this] { OnHexChanged(); });
  On(IDC_OUTPUT_HEX, Notify::KillFocus, [this] { OnHexKillFocus(); });
  TightenField(Control(IDC_OUTPUT_DEC));
  TightenField(Control(IDC_OUTPUT_HEX));
}

void COutputBufferView::keyPressEvent(QKeyEvent* event) {
  if (!KeepEscape(event)) CChildView::keyPressEvent(event);
}

void COutputBufferView::OnInitialUpdate() {
  scratch_ = OutputBufferCaption(title_, firstPin_);
  SetText(IDC_OUTPUT_BOX, scratch_);
  Reset();
}

unsigned COutputBufferView::GetValue() const {
  return DecimalFieldValue(Text(IDC_OUTPUT_DEC));
}

void COutputBufferView::SetValue(unsigned value) {
  scratch_ = Format("%u", value);
  SetText(IDC_OUTPUT_DEC, scratch_);
  ShowHex();
  ShowBits();
}

void COutputBufferView::Reset() {
  SetText(IDC_OUTPUT_DEC, "0");
  locked_ = false;
  UpdateReadOnly();
  ShowBits();
  ShowHex();
}

void COutputBufferView::UpdateReadOnly() {
  for (int i = 0; i < kBitCount; ++i) ShowReadOnly(*this, IDC_OUTPUT_BITS + i, locked_);
  ShowReadOnly(*this, IDC_OUTPUT_DEC, locked_);
  ShowReadOnly(*this, IDC_OUTPUT_HEX, locked_);
}

void COutputBufferView::ShowBits() {
  const unsigned value = GetValue();
  for (int i = 0; i < kBitCount; ++i) {
    SetText(IDC_OUTPUT_BITS + i, BitText(value, kBitCount - 1 - i));
  }
}

void COutputBufferView::ShowHex() {
  scratch_ = HexFieldText(GetValue());
  SetText(IDC_OUTPUT_HEX, scratch_);
}

void COutputBufferView::DecimalFromHex() {
  scratch_ = Format("%u", HexFieldValue(Text(IDC_OUTPUT_HEX)));
  SetText(IDC_OUTPUT_DEC, scratch_);
}

void COutputBufferView::OnBitsChanged(int id) {
  const std::string text = Text(id);
  if (auto repaired = BitBoxRepair(text); repaired && *repaired != text) SetText(id, *repaired);
  unsigned value = 0;
  for (int i = 0; i < kBitCount; ++i) {
    value = value * 2 + (DecimalFieldValue(Text(IDC_OUTPUT_BITS + i)) != 0 ? 1u : 0u);
  }
  scratch_ = Format("%u", value);
  SetText(IDC_OUTPUT_DEC, scratch_);
  ShowHex();
}

void COutputBufferView::OnDecimalChanged() {
  if (auto repaired = DecimalRepair(Text(IDC_OUTPUT_DEC), kByteMaximum)) {
    SetText(IDC_OUTPUT_DEC, *repaired);
  }
  if (!Text(IDC_OUTPUT_DEC).empty()) {
    ShowBits();
    ShowHex();
  }
}

void COutputBufferView::OnHexChanged() {
  NormalizeHexField(*this, IDC_OUTPUT_HEX, 2, kByteMaximum, 0, false);
  if (Text(IDC_OUTPUT_HEX).size() == 2) {
    DecimalFromHex();
    ShowBits();
  }
}

void COutputBufferView::OnBitsKillFocus() {
  ShowBits();
  ShowHex();
}

void COutputBufferView::OnDecimalKillFocus() {
  DecimalFromHex();
  ShowBits();
}

void COutputBufferView::OnHexKillFocus() {
  ShowHex();
  ShowBits();
}

}  // namespace ostrel
