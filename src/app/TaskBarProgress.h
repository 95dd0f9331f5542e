#pragma once
// The progress of a long operation on the application's launcher entry (dock or taskbar), sent as
// the launcher-entry signal on the session bus. Without a session bus nothing is shown and
// nothing is reported.
#include <QString>
#include <cstdint>
#include <optional>

namespace downsight {

constexpr const char* kLauncherEntryInterface = "com.canonical.Unity.LauncherEntry";
constexpr const char* kLauncherEntrySignal = "Update";
constexpr const char* kLauncherEntryPath = "/com/canonical/unity/launcherentry/downsight";
// The desktop entry downsight.desktop, as installed and as the application names itself.
constexpr const char* kDesktopFileName = "downsight";
constexpr const char* kLauncherEntryAppUri = "application://downsight.desktop";

// The application's names for the desktop: the title of its taskbar button and the desktop entry
// that dock and task manager tie its window and launcher-entry progress to.
void SetApplicationIdentity();

class TTaskBarProgress {
 public:
  // Takes hold of the bus when it is not held yet, then shows indeterminate progress.
  void Start();
  // Value out of Max, as a fraction from 0 to 1.
  void SetProgress(int32_t Value, int32_t Max);
  // Hides the progress and lets go of the bus; the next Start takes hold of it again.
  void Finish();

  // The bus the entry is sent on: the session bus by default, or the bus at `address`; an empty
  // address stands for no bus at all.
  static void SetBusAddress(std::optional<QString> address);
  // Whether the bus is held now.
  static bool Held();
};

}  // namespace downsight
