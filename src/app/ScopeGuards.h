#pragma once
// Scope guards for what an operation must undo on every path, exceptions included.
namespace downsight {

class TForm1;

// Disables the operation controls for the scope, then enables them as far as the port state
// allows.
class ControlsDisabledScope {
 public:
  explicit ControlsDisabledScope(TForm1& form);
  ~ControlsDisabledScope();
  ControlsDisabledScope(const ControlsDisabledScope&) = delete;
  ControlsDisabledScope& operator=(const ControlsDisabledScope&) = delete;

 private:
  TForm1& form_;
};

// Shows the hourglass cursor for the scope.
class WaitCursorScope {
 public:
  WaitCursorScope();
  ~WaitCursorScope();
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

// Shows the normal arrow over a dialog or message while an operation's hourglass is up.
class NormalCursorScope {
 public:
  NormalCursorScope();
  ~NormalCursorScope();
  NormalCursorScope(const NormalCursorScope&) = delete;
  NormalCursorScope& operator=(const NormalCursorScope&) = delete;
};

}  // namespace downsight
