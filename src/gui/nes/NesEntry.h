#pragma once
class QWidget;

namespace ostrel {

// Opens this system's dialog modally over the main menu; the result is ignored.
void RunNesDialog(QWidget* owner);

}  // namespace ostrel
