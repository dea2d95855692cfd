#include "gui/diag/CPortGroupView.h"

#include <QPalette>

#include "gui/diag/DebugTemplate.h"
#include "gui/diag/ViewFieldsQt.h"
#include "worker/FieldRules.h"
#include "text/Format.h"

namespace ostrel {

namespace {

// The five value rows of the view: their bit boxes (most significant first), decimal and
// hexadecimal fields and the largest value they hold.
enum RowIndex { kRowA, kRowB, kRowC, kRowCHigh, kRowCLow, kRowCount };
struct Row {
  int bits;
  int bitCount;
  int decimal;
  int hex;
  unsigned maximum;
};
constexpr Row kRows[kRowCount] = {
    {IDC_BITS_A, 8, IDC_DEC_A, IDC_HEX_A, kByteMaximum},
    {IDC_BITS_B, 8, IDC_DEC_B, IDC_HEX_B, kByteMaximum},
    {IDC_BITS_C, 8, IDC_DEC_C, IDC_HEX_C, kByteMaximum},
    {IDC_BITS_CH, 4, IDC_DEC_CH, IDC_HEX_CH, kNibbleMaximum},
    {IDC_BITS_CL, 4, IDC_DEC_CL, IDC_HEX_CL, kNibbleMaximum},
};
// ShowHex writes the fields in this order.
constexpr RowIndex kHexOrder[] = {kRowA, kRowB, kRowCHigh, kRowCLow, kRowC};

// The four direction choices: radios and the rows a click clears.
struct Direction {
  int inRadio;
  int outRadio;
  RowIndex rows[3];
  int rowCount;
};
constexpr Direction kDirections[] = {
    {IDC_A_IN, IDC_A_OUT, {kRowA}, 1},
    {IDC_B_IN, IDC_B_OUT, {kRowB}, 1},
    {IDC_CH_IN, IDC_CH_OUT, {kRowC, kRowCHigh, kRowCLow}, 3},
    {IDC_CL_IN, IDC_CL_OUT, {kRowC, kRowCHigh, kRowCLow}, 3},
};

// Pin labels: control, offset of the first pin from the view's first pin, count.
struct PinLabel {
  int id;
  int offset;
  int count;
};
constexpr PinLabel kPinLabels[] = {
    {IDC_PINS_A, 0, 8}, {IDC_PINS_B, 8, 8}, {IDC_PINS_C, 16, 8}, {IDC_PINS_CH, 16, 4}, {IDC_PINS_CL, 20, 4},
};

unsigned& Value(PortValues& values, int row) {
  switch (row) {
    case kRowA: return values.a;
    case kRowB: return values.b;
    case kRowC: return values.c;
    case kRowCHigh: return values.cHigh;
    default: return values.cLow;
  }
}

// The row a field belongs to, or -1.
int RowOfDecimal(int id) {
  for (int r = 0; r < kRowCount; ++r) {
    if (kRows[r].decimal == id) return r;
  }
  return -1;
}
int RowOfHex(int id) {
  for (int r = 0; r < kRowCount; ++r) {
    if (kRows[r].hex == id) return r;
  }
  return -1;
}

}  // namespace

CPortGroupView::CPortGroupView(QWidget* parent) : CChildView(PortGroupTemplate(), parent) {
  for (const Row& row : kRows) {
    for (int i = 0; i < row.bitCount; ++i) {
      const int id = row.bits + i;
      On(id, Notify::Changed, [this, id] { OnBitsChanged(id); });
      On(id, Notify::KillFocus, [this, id] { OnBitsKillFocus(id); });
    }
    const int dec = row.decimal, hex = row.hex;
    On(dec, Notify::Changed, [this, dec] { OnDecimalChanged(dec); });
    On(dec, Notify::KillFocus, [this, dec] { OnDecimalKillFocus(dec); });
    On(hex, Notify::Changed, [this, hex] { OnHexChanged(hex); });
    On(hex, Notify::KillFocus, [this, hex] { OnHexKillFocus(hex); });
  }
  for (const Direction& d : kDirections) {
    for (int id : {d.inRadio, d.outRadio}) {
      On(id, Notify::Clicked, [this, id] { OnDirectionClicked(id); });
    }
  }
  for (const Row& row : kRows) {
    for (int i = 0; i < row.bitCount; ++i) TightenField(Control(row.bits + i));
    TightenField(Control(row.decimal));
    TightenField(Control(row.hex));
  }
}

void CPortGroupView::keyPressEvent(QKeyEvent* event) {
  if (!KeepEscape(event)) CChildView::keyPressEvent(event);
}

void CPortGroupView::OnInitialUpdate() {
  for (const PinLabel& label : kPinLabels) {
    scratch_ = PinRangeText(firstPin_ + label.offset, firstPin_ + label.offset + label.count - 1);
    SetText(label.id, scratch_);
  }
  SetText(IDC_PORT_GROUP_BOX, title_);
  Reset();
}

PortDirections CPortGroupView::GetDirections() const {
  return PortDirections{Checked(IDC_A_IN), Checked(IDC_B_IN), Checked(IDC_CH_IN), Checked(IDC_CL_IN)};
}

PortValues CPortGroupView::GetValues() const {
  PortValues values;
  for (int r = 0; r < kRowCount; ++r) Value(values, r) = DecimalFieldValue(Text(kRows[r].decimal));
  return values;
}

void CPortGroupView::SetValues(const PortValues& values) {
  PortValues v = values;
  for (int r = 0; r < kRowCount; ++r) {
    scratch_ = Format("%u", Value(v, r));
    SetText(kRows[r].decimal, scratch_);
  }
  ShowHex();
  ShowBits();
}

void CPortGroupView::SetDirections(bool aIn, bool bIn, bool cHighIn, bool cLowIn) {
  const bool in[] = {aIn, bIn, cHighIn, cLowIn};
  for (int i = 0; i < 4; ++i) {
    Check(kDirections[i].inRadio, in[i]);
    Check(kDirections[i].outRadio, !in[i]);
  }
  SetValues(PortValues{});
}

void CPortGroupView::Reset() {
  locked_ = false;
  SetDirections(true, true, true, true);
  UpdateControlStates();
  ShowBits();
  ShowHex();
}

void CPortGroupView::UpdateControlStates() {
  const PortDirections d = GetDirections();
  // Port C shows as one row while both halves point the same way.
  const bool same = d.cHighIn == d.cLowIn;
  for (int id : {IDC_PINS_C, IDC_NAME_C}) Show(id, same);
  for (int id : {IDC_PINS_CH, IDC_PINS_CL, IDC_NAME_CH, IDC_NAME_CL}) Show(id, !same);
  for (int r : {kRowC, kRowCHigh, kRowCLow}) {
    const bool shown = (r == kRowC) == same;
    for (int i = 0; i < kRows[r].bitCount; ++i) Show(kRows[r].bits + i, shown);
    Show(kRows[r].decimal, shown);
    Show(kRows[r].hex, shown);
  }
  // An input port's values are only shown; an output port's can be typed.
  SetRowReadOnly(kRowA, locked_ || d.aIn);
  SetRowReadOnly(kRowB, locked_ || d.bIn);
  SetRowReadOnly(kRowC, locked_ || d.cHighIn);
  SetRowReadOnly(kRowCHigh, locked_ || d.cHighIn);
  SetRowReadOnly(kRowCLow, locked_ || d.cLowIn);
  for (const Direction& dir : kDirections) {
    Enable(dir.inRadio, !locked_);
    Enable(dir.outRadio, !locked_);
  }
}

void CPortGroupView::SetRowReadOnly(int row, bool readOnly) {
  const Row& r = kRows[row];
  for (int i = 0; i < r.bitCount; ++i) ShowReadOnly(*this, r.bits + i, readOnly);
  ShowReadOnly(*this, r.decimal, readOnly);
  ShowReadOnly(*this, r.hex, readOnly);
}

void CPortGroupView::ShowBits() {
  PortValues values = GetValues();
  for (int r = 0; r < kRowCount; ++r) {
    const Row& row = kRows[r];
    for (int i = 0; i < row.bitCount; ++i) {
      SetText(row.bits + i, BitText(Value(values, r), row.bitCount - 1 - i));
    }
  }
}

void CPortGroupView::ShowHex() {
  PortValues values = GetValues();
  for (RowIndex r : kHexOrder) {
    scratch_ = HexFieldText(Value(values, r));
    SetText(kRows[r].hex, scratch_);
  }
}

void CPortGroupView::DecimalsFromHex() {
  for (const Row& row : kRows) {
    scratch_ = Format("%u", HexFieldValue(Text(row.hex)));
    SetText(row.decimal, scratch_);
  }
}

void CPortGroupView::DecimalsFromBits() {
  for (const Row& row : kRows) {
    unsigned value = 0;
    for (int i = 0; i < row.bitCount; ++i) {
      value = value * 2 + (DecimalFieldValue(Text(row.bits + i)) != 0 ? 1u : 0u);
    }
    scratch_ = Format("%u", value);
    SetText(row.decimal, scratch_);
  }
}

void CPortGroupView::OnBitsChanged(int id) {
  const std::string text = Text(id);
  if (auto repaired = BitBoxRepair(text); repaired && *repaired != text) SetText(id, *repaired);
  DecimalsFromBits();
  ShowHex();
}

void CPortGroupView::OnDecimalChanged(int id) {
  const int row = RowOfDecimal(id);
  if (row < 0) return;
  if (auto repaired = DecimalRepair(Text(id), kRows[row].maximum)) SetText(id, *repaired);
  if (!Text(id).empty()) {
    ShowBits();
    ShowHex();
  }
}

void CPortGroupView::OnHexChanged(int id) {
  const int row = RowOfHex(id);
  if (row < 0) return;
  NormalizeHexField(*this, id, 2, kRows[row].maximum, 0, false);
  if (Text(id).size() == 2) {
    DecimalsFromHex();
    ShowBits();
  }
}

void CPortGroupView::OnDirectionClicked(int id) {
  UpdateControlStates();
  PortValues values = GetValues();
  for (const Direction& d : kDirections) {
    if (id != d.inRadio && id != d.outRadio) continue;
    for (int i = 0; i < d.rowCount; ++i) Value(values, d.rows[i]) = 0;
  }
  for (int r = 0; r < kRowCount; ++r) {
    scratch_ = Format("%u", Value(values, r));
    SetText(kRows[r].decimal, scratch_);
  }
  ShowBits();
  ShowHex();
}

void CPortGroupView::OnBitsKillFocus(int id) {
  (void)id;
  ShowBits();
  ShowHex();
}

void CPortGroupView::OnDecimalKillFocus(int id) {
  (void)id;
  DecimalsFromHex();
  ShowBits();
}

void CPortGroupView::OnHexKillFocus(int id) {
  (void)id;
  ShowHex();
  ShowBits();
}

}  // namespace ostrel
