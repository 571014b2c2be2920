// A point that an action under test waits at until the test opens it.
#pragma once

#include <QCoroSignal>
#include <QObject>

namespace tarnel::testing {

class Gate : public QObject {
  Q_OBJECT
 public:
  QCoro::Task<> wait() {
    if (!open_) co_await qCoro(this, &Gate::opened);
  }
  void open() {
    open_ = true;
    emit opened();
  }

 signals:
  void opened();

 private:
  bool open_ = false;
};

}  // namespace tarnel::testing
