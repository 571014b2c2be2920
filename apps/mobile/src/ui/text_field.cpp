/*
 * Holds a text and reports each real change, first by signal and then to the listeners in the
 * order added, until release().
 */
#include "ui/text_field.h"

namespace tarnel {

TextField::TextField(QString initial, QObject* parent)
    : QObject(parent), text_(std::move(initial)) {}

void TextField::setText(const QString& text) {
  // An equal text stops here, which ends two-way binding loops.
  if (released_ || text == text_) return;
  text_ = text;
  emit textChanged();
  // A listener may add another; iterate over a copy.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener();
}

void TextField::addListener(Listener listener) {
  if (!released_) listeners_.push_back(std::move(listener));
}

void TextField::release() {
  released_ = true;
  listeners_.clear();
}

}  // namespace tarnel
