// Runs a task to its end on a nested event loop and hands back its result or rethrows its
// error (QCoro::waitFor alone never returns when the task throws).
#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace tarnel::testing {

namespace detail {

// A task's error; Task<std::exception_ptr> itself is not possible.
struct Outcome {
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<Outcome> capture(QCoro::Task<T> task, std::optional<T>* out) {
  try {
    out->emplace(co_await std::move(task));
  } catch (...) {
    co_return Outcome{std::current_exception()};
  }
  co_return Outcome{};
}

inline QCoro::Task<Outcome> capture(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    co_return Outcome{std::current_exception()};
  }
  co_return Outcome{};
}

}  // namespace detail

template <typename T>
T await(QCoro::Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    if (auto outcome = QCoro::waitFor(detail::capture(std::move(task))); outcome.error) {
      std::rethrow_exception(outcome.error);
    }
  } else {
    std::optional<T> result;
    if (auto outcome = QCoro::waitFor(detail::capture(std::move(task), &result)); outcome.error) {
      std::rethrow_exception(outcome.error);
    }
    return std::move(*result);
  }
}

// The text of the error that `task` fails with, or "no error".
template <typename Exception, typename T>
QString errorText(QCoro::Task<T> task) {
  try {
    await(std::move(task));
  } catch (const Exception& error) {
    return error.text();
  }
  return QStringLiteral("no error");
}

}  // namespace tarnel::testing
