/*
 * Each guard makes its change when constructed and takes it back when destroyed, so nested guards
 * unwind in reverse order.
 */
#include "app/ScopeGuards.h"

#include <QApplication>

#include "app/MainForm.h"

namespace downsight {

ControlsDisabledScope::ControlsDisabledScope(TForm1& form) : form_(form) {
  form_.SetControlsEnabled(false);
}

ControlsDisabledScope::~ControlsDisabledScope() {
  form_.SetControlsEnabled(true);
}

WaitCursorScope::WaitCursorScope() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursorScope::~WaitCursorScope() {
  QApplication::restoreOverrideCursor();
}

NormalCursorScope::NormalCursorScope() {
  // Override cursors form a stack: the arrow covers an outer hourglass, which returns when this
  // one is popped.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
}

NormalCursorScope::~NormalCursorScope() {
  QApplication::restoreOverrideCursor();
}

}  // namespace downsight
