#pragma once
// Small look-and-feel helpers shared by the port-group and output-buffer views.
class QWidget;

namespace ostrel {

class ControlWindow;

// Makes an edit read-only and shades it like a display (the old read-only edits were grey),
// so inputs and outputs can be told apart at a glance.
void ShowReadOnly(ControlWindow& window, int id, bool readOnly);
// The views' edits are only a few characters wide: no inner margins, so "0", "255" and "FF"
// fit whole.
void TightenField(QWidget* field);

}  // namespace ostrel
