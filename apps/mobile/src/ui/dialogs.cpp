/*
 * Turns each dialog request into a coroutine that sleeps until an answer with its id arrives.
 * confirm() and prompt() store a Pending under a fresh id, start ask() and then emit their signal.
 * Both answer methods and dismissAll() end in finish(), which resumes the waiter. Nothing here
 * locks, so all calls belong on one thread.
 */
#include "ui/dialogs.h"

#include <utility>

namespace tarnel {

struct QmlDialogs::Pending {
  bool done = false;
  std::optional<QString> answer;  // confirmation: "1" yes, "0" no; nothing: dismissed
  std::coroutine_handle<> waiter;
};

// Holds a plain pointer: the awaiting coroutine owns the state. (GCC 12 may destroy an awaiter
// temporary twice, which an owning member would not survive.)
struct QmlDialogs::Awaiter {
  Pending* pending;
  bool await_ready() const noexcept { return pending->done; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
  std::optional<QString> await_resume() { return std::move(pending->answer); }
};

// Requests still open belong to coroutines of a controller that is going away: drop them.
QmlDialogs::~QmlDialogs() = default;

QCoro::Task<std::optional<QString>> QmlDialogs::ask(int id) {
  // This copy lives in the coroutine's frame and keeps the state alive after finish() has taken it
  // out of pending_.
  auto pending = pending_.value(id);
  co_return co_await Awaiter{pending.get()};
}

QCoro::Task<DialogAnswer> QmlDialogs::confirm(Confirmation request) {
  const int id = nextId_++;
  pending_.insert(id, std::make_shared<Pending>());
  // Runs up to its suspension before the signal goes out: a slot answering at once empties the
  // entry, and a later lookup would yield null.
  auto answer = ask(id);
  emit confirmationRequested(id, request.title, request.text, request.cancelLabel,
                             request.confirmLabel, request.destructive);
  const std::optional<QString> result = co_await std::move(answer);
  if (!result) co_return DialogAnswer::dismissed;
  co_return *result == QLatin1String("1") ? DialogAnswer::yes : DialogAnswer::no;
}

QCoro::Task<std::optional<QString>> QmlDialogs::prompt(TextPrompt request) {
  const int id = nextId_++;
  pending_.insert(id, std::make_shared<Pending>());
  auto answer = ask(id);
  emit promptRequested(id, request.title, request.initialText, request.hint,
                       request.cancelLabel, request.okLabel);
  co_return co_await std::move(answer);
}

void QmlDialogs::answerConfirmation(int id, int answer) {
  if (answer == 0 || answer == 1)
    finish(id, answer == 1 ? QStringLiteral("1") : QStringLiteral("0"));
  else
    finish(id, std::nullopt);
}

void QmlDialogs::answerPrompt(int id, bool submitted, const QString& text) {
  finish(id, submitted ? std::optional<QString>(text) : std::nullopt);
}

void QmlDialogs::dismissAll() {
  // Iterates over a copied key list, since finish() changes the hash and a resumed coroutine may
  // add a request.
  const auto ids = pending_.keys();
  for (int id : ids) finish(id, std::nullopt);
}

void QmlDialogs::finish(int id, std::optional<QString> answer) {
  // Taking the entry out makes a second answer to the same id a no-op.
  const auto pending = pending_.take(id);
  if (!pending || pending->done) return;
  pending->done = true;
  pending->answer = std::move(answer);
  if (auto waiter = std::exchange(pending->waiter, {})) waiter.resume();
}

}  // namespace tarnel
