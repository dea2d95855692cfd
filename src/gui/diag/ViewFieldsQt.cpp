#include "gui/diag/ViewFieldsQt.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include "ui/Dialog.h"

namespace ostrel {

void ShowReadOnly(ControlWindow& window, int id, bool readOnly) {
  window.SetReadOnly(id, readOnly);
  QWidget* field = window.Control(id);
  if (!field) return;
  const QPalette base = window.Widget()->palette();
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, base.color(readOnly ? QPalette::Window : QPalette::Base));
  field->setPalette(palette);
}

void TightenField(QWidget* field) {
  if (auto* edit = qobject_cast<QLineEdit*>(field)) {
    edit->setTextMargins(0, 0, 0, 0);
    edit->setContentsMargins(0, 0, 0, 0);
  }
}

bool KeepEscape(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  event->accept();
  return true;
}

}  // namespace ostrel
