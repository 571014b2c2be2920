/*
 * Works through the source list with one compilation at a time. next_ only moves forward, and each
 * settled file starts the following one through compileNext().
 */
#include "core/component_preloader.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace tarnel {

ComponentPreloader::ComponentPreloader(QObject* parent) : QObject(parent) {}

void ComponentPreloader::setActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  emit activeChanged();
  compileNext();
}

void ComponentPreloader::componentComplete() {
  complete_ = true;
  compileNext();
}

void ComponentPreloader::compileNext() {
  // Before componentComplete() the QML bindings may not have filled sources_ yet.
  if (!complete_ || !active_ || compiling_ || next_ >= sources_.size()) return;
  QQmlContext* context = qmlContext(this);
  if (!context || !context->engine()) return;
  const QUrl url = context->resolvedUrl(sources_.at(next_++));
  // Kept as a child: the engine's cache keeps a compiled file only while it is referenced.
  compiling_ = new QQmlComponent(context->engine(), url, QQmlComponent::Asynchronous, this);
  const auto settled = [this] {
    if (compiling_->isLoading()) return;
    // Clears the marker only; the component lives on. A file that failed settles too.
    compiling_ = nullptr;
    compileNext();
  };
  // An already finished component would send no statusChanged.
  if (!compiling_->isLoading()) {
    settled();
    return;
  }
  connect(compiling_, &QQmlComponent::statusChanged, this, settled);
}

}  // namespace tarnel
