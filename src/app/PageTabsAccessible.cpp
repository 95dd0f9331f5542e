/*
 * Makes a marked tab bar present just its visible tabs to assistive tools. ExposeVisibleTabsOnly
 * marks the bar and installs a factory, through which Qt obtains the bar's interface on demand.
 * That interface filters the tabs at each query and hands out one cached child interface per tab
 * index. Mark a bar before its interface is first requested, because Qt caches the interface it
 * gets. After showing or hiding tabs, call NotifyTabsChanged so that clients read the children
 * again.
 */
#include "app/PageTabsAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <QWindow>
#include <map>

namespace downsight {

namespace {

// The property that marks a tab bar for the interface below.
constexpr const char* kVisibleTabsOnly = "downsightVisibleTabsOnly";

bool TabShown(const QTabBar* bar, int index) {
  return bar != nullptr && index >= 0 && index < bar->count() && bar->isTabVisible(index);
}

// A tab's caption without its mnemonic marks ("&&" stands for one "&").
QString SpokenCaption(const QString& caption) {
  // "R&&D &Log" becomes "R&D Log": the pair leaves one mark and the single one is dropped.
  QString spoken;
  spoken.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      // The extra increment consumes the second mark of the pair, which would otherwise be looked
      // at again.
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) spoken += caption[++i];
      continue;
    }
    spoken += caption[i];
  }
  return spoken;
}

// One tab of the bar, by its index among all tabs.
class PageTabInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // The index names a position in the bar, so hiding other tabs does not shift it.
  PageTabInterface(QTabBar* bar, int index) : bar_(bar), index_(index) {}

  // A hidden tab turns invalid, but its interface stays cached and is valid again once the tab is
  // shown.
  bool isValid() const override { return TabShown(bar_, index_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return bar_ != nullptr ? bar_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(bar_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (bar_ == nullptr) return {};
    switch (t) {
      case QAccessible::Name: {
        const QString name = bar_->accessibleTabName(index_);
        // An explicitly set accessible name wins over the caption.
        return name.isEmpty() ? SpokenCaption(bar_->tabText(index_)) : name;
      }
      case QAccessible::Description:
        return bar_->tabToolTip(index_);
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = bar_->tabRect(index_);
    // tabRect is relative to the bar, while accessibility clients expect screen coordinates.
    return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (bar_ == nullptr) return s;
    s.selectable = true;
    s.selected = bar_->currentIndex() == index_;
    s.invisible = !bar_->isVisible() || !isValid();
    s.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: the action base lies at a different address within the object, and a void
    // pointer loses the type needed to adjust it.
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override {
    if (!isValid()) return {};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // A tab of the other view is not there to be pressed.
    if (name == pressAction() && isValid() && bar_->isTabEnabled(index_)) {
      bar_->setCurrentIndex(index_);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  int Index() const { return index_; }

 private:
  // Becomes null when the bar is destroyed, which the methods test before using it.
  QPointer<QTabBar> bar_;
  int index_;
};

// The bar: its children are the visible tabs, in order.
class VisibleTabsInterface : public QAccessibleWidget {
 public:
  explicit VisibleTabsInterface(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~VisibleTabsInterface() override {
    // The tab interfaces belong to no QObject, so Qt has no object whose end would release them;
    // they are deleted here by id.
    for (const auto& [index, id] : tabs_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(ShownIndexes().size()); }
  QAccessibleInterface* child(int i) const override {
    const std::vector<int> shown = ShownIndexes();
    if (i < 0 || i >= static_cast<int>(shown.size())) return nullptr;
    // The position among visible tabs is turned into a bar index. With tabs 1 and 2 hidden, child
    // 1 is tab 3.
    return Tab(shown[static_cast<size_t>(i)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<int> shown = ShownIndexes();
    for (size_t i = 0; i < shown.size(); ++i) {
      // Comparing pointers works because Tab returns the same interface for an index each time.
      if (Tab(shown[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint point = Bar()->mapFromGlobal(QPoint(x, y));
    for (const int index : ShownIndexes()) {
      if (Bar()->tabRect(index).contains(point)) return Tab(index);
    }
    return nullptr;
  }

 private:
  QTabBar* Bar() const { return static_cast<QTabBar*>(object()); }

  // Computed anew on every call, so a change of visibility counts at once.
  std::vector<int> ShownIndexes() const {
    std::vector<int> shown;
    for (int i = 0; i < Bar()->count(); ++i) {
      if (Bar()->isTabVisible(i)) shown.push_back(i);
    }
    return shown;
  }

  // The tab's interface, made once and kept by the accessibility cache until the bar goes.
  QAccessibleInterface* Tab(int index) const {
    auto found = tabs_.find(index);
    if (found == tabs_.end()) {
      auto* tab = new PageTabInterface(Bar(), index);
      found = tabs_.emplace(index, QAccessible::registerAccessibleInterface(tab)).first;
    }
    return QAccessible::accessibleInterface(found->second);
  }

  // Mutable because the const queries fill it on first use.
  mutable std::map<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* VisibleTabsFactory(const QString&, QObject* object) {
  auto* bar = qobject_cast<QTabBar*>(object);
  // Returning null lets Qt go on to its other factories, so unmarked bars keep their usual
  // interface.
  if (bar == nullptr || !bar->property(kVisibleTabsOnly).toBool()) return nullptr;
  return new VisibleTabsInterface(bar);
}

}  // namespace

void ExposeVisibleTabsOnly(QTabBar* bar) {
  // The static initializer runs once, however many bars are marked.
  static const bool installed = [] {
    QAccessible::installFactory(&VisibleTabsFactory);
    return true;
  }();
  (void)installed;
  bar->setProperty(kVisibleTabsOnly, true);
}

// SetViewMode calls this after its last visibility change, so one event covers them all.
void NotifyTabsChanged(QTabBar* bar) {
  QAccessibleEvent event(bar, QAccessible::ObjectReorder);
  QAccessible::updateAccessibility(&event);
}

}  // namespace downsight
