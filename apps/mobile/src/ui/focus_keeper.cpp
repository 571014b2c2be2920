#include "ui/focus_keeper.h"

#include <QQuickWindow>

#include "ui/modal_dialogs.h"

namespace tarnel {
namespace {

bool inside(const QQuickItem* item, const QQuickItem* area) {
  return item && area && (item == area || area->isAncestorOf(item));
}

bool shown(const QQuickItem* item) {
  for (const QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return item && item->window();
}

void collectNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  if (item->objectName() == name && FocusKeeper::usable(item)) found << item;
  for (QQuickItem* child : item->childItems()) collectNamed(child, name, found);
}

// The one usable control named `name` in `area`; nullptr when there is none, or several (the
// same button in every row of a list), which would leave it to chance.
QQuickItem* namedControl(QQuickItem* area, const QString& name) {
  QList<QQuickItem*> found;
  collectNamed(area, name, found);
  return found.size() == 1 ? found.front() : nullptr;
}

}  // namespace

FocusKeeper::FocusKeeper(QObject* parent) : QObject(parent) {
  pending_.setSingleShot(true);
  pending_.setInterval(0);
  connect(&pending_, &QTimer::timeout, this, &FocusKeeper::check);
}

void FocusKeeper::setContent(QQuickItem* item) {
  if (content_ == item) return;
  content_ = item;
  watchWindow();
  emit areasChanged();
}

void FocusKeeper::setPage(QQuickItem* item) {
  if (page_ == item) return;
  page_ = item;
  if (page_) connect(page_, &QQuickItem::visibleChanged, &pending_, qOverload<>(&QTimer::start));
  emit areasChanged();
}

bool FocusKeeper::usable(QQuickItem* item) {
  return item && item->activeFocusOnTab() && item->isEnabled() && shown(item);
}

QQuickItem* FocusKeeper::firstControl(QQuickItem* area) {
  if (!area || !shown(area)) return nullptr;
  // The window's Tab chain, once round from its start: the first usable item in the area.
  QQuickItem* root = area->window()->contentItem();
  QQuickItem* first = nullptr;
  for (QQuickItem* item = root->nextItemInFocusChain(true); item && item != first && item != root;
       item = item->nextItemInFocusChain(true)) {
    if (!first) first = item;
    if (inside(item, area) && usable(item)) return item;
  }
  return nullptr;
}

void FocusKeeper::watchWindow() {
  QQuickWindow* window = content_ ? content_->window() : nullptr;
  if (!window && content_)
    connect(content_, &QQuickItem::windowChanged, this, &FocusKeeper::watchWindow,
            Qt::UniqueConnection);
  if (window == window_) return;
  if (window_) disconnect(window_, nullptr, this, nullptr);
  window_ = window;
  if (!window_) return;
  connect(window_, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::focusMoved);
  focusMoved();
}

void FocusKeeper::focusMoved() {
  for (const auto& c : watches_) disconnect(c);
  watches_.clear();
  focused_ = window_ ? window_->activeFocusItem() : nullptr;
  if (usable(focused_) && inside(focused_, content_) && !pageOpen()) {
    lastInContent_ = focused_;
    lastName_ = focused_->objectName();
    // Controls know how they got focus; other items (a text) count as not by keyboard.
    const QVariant reason = focused_->property("focusReason");
    lastReason_ = reason.isValid() ? static_cast<Qt::FocusReason>(reason.toInt()) : Qt::OtherFocusReason;
  }
  // A control hidden or disabled while it has focus keeps it in Qt: watch it and its parents.
  for (QQuickItem* i = focused_; i; i = i->parentItem()) {
    watches_ << connect(i, &QQuickItem::visibleChanged, &pending_, qOverload<>(&QTimer::start));
    watches_ << connect(i, &QQuickItem::enabledChanged, &pending_, qOverload<>(&QTimer::start));
    watches_ << connect(i, &QQuickItem::opacityChanged, &pending_, qOverload<>(&QTimer::start));
  }
  pending_.start();
}

// The page is a loader: open while it holds its page.
bool FocusKeeper::pageOpen() const {
  return page_ && shown(page_) && !page_->childItems().isEmpty();
}

QQuickItem* FocusKeeper::activeArea() const { return pageOpen() ? page_.data() : content_.data(); }

void FocusKeeper::check() {
  if (!window_ || !content_ || !window_->isVisible()) return;
  QQuickItem* focused = window_->activeFocusItem();
  if (ModalDialogs::holds(focused)) return;  // a dialog has it; closing returns here
  QQuickItem* area = activeArea();
  // A control disabled only for a while (an action runs) keeps focus until it is usable again
  // or goes away.
  if (focused && focused->activeFocusOnTab() && shown(focused) && inside(focused, area)) return;
  if (area == content_ && !lastInContent_ && !lastName_.isEmpty()) {
    lastInContent_ = namedControl(content_, lastName_);
  }
  if (area == content_ && usable(lastInContent_) && inside(lastInContent_, content_)) {
    lastInContent_->forceActiveFocus(lastReason_);
    return;
  }
  QQuickItem* target = area == content_ && preferred_ ? firstControl(preferred_) : nullptr;
  if (!target) target = firstControl(area);
  if (target) target->forceActiveFocus(Qt::OtherFocusReason);
}

}  // namespace tarnel
