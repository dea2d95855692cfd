#pragma once
// Small look-and-feel helpers shared by the port-group and output-buffer views.
class QKeyEvent;
class QWidget;

namespace ostrel {

class ControlWindow;

// Makes an edit read-only and shades it like a display (the old read-only edits were grey),
// so inputs and outputs can be told apart at a glance.
void ShowReadOnly(ControlWindow& window, int id, bool readOnly);
// The views' edits are only a few characters wide: no inner margins, so "0", "255" and "FF"
// fit whole.
void TightenField(QWidget* field);
// Escape pressed inside a view ends there: a view has no cancel action of its own, and the
// key must not close the panel around it. True when the event was Escape and is taken.
bool KeepEscape(QKeyEvent* event);

}  // namespace ostrel
