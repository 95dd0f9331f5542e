#pragma once
// What assistive technology sees of the main window's page tabs: only the tabs of the view in
// force. Qt's own tab bar interface lists hidden tabs too (so a screen reader would announce two
// "Tool" tabs) and lets them be pressed; this one leaves them out.
class QTabBar;

namespace downsight {

// Gives `bar` the accessible interface that lists and presses visible tabs only; call it before
// anything asks for the bar's interface.
void ExposeVisibleTabsOnly(QTabBar* bar);

// Tells assistive technology that the set of visible tabs of `bar` changed.
void NotifyTabsChanged(QTabBar* bar);

}  // namespace downsight
