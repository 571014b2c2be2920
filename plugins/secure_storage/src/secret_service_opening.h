// Opening the Secret Service (loading libsecret, its D-Bus connection, the session and its key
// exchange) costs over ten times a lookup on a service already open, and libsecret keeps the
// service it opened for every later call, from any thread. So the first channel of the process
// opens it at once, on a thread of its own, while the window and its first screen are still
// being made; the store's calls wait for that opening, since one started meanwhile would open
// a second service and session of its own.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <deque>

namespace tarnel::secure_storage {

// Calls made while an opening runs wait for it and then run in the order they came; calls made
// after it run at once. Whether it opened anything does not matter: a call on a store that
// could not be opened reports the store's own error. An opening that takes longer than
// `atMost` (a keyring that never answers) holds nothing back from then on.
class OpeningQueue : public QObject {
 public:
  // `open` is called now and must call its argument once, from any thread, when it has ended.
  // The queue must outlive the opening.
  using Opener = std::function<void(std::function<void()> ended)>;
  OpeningQueue(const Opener& open, std::chrono::milliseconds atMost);

  // Runs `call` on this object's thread, now or once the opening has ended.
  void then(std::function<void()> call);

 private:
  void release();

  bool holding_ = true;
  std::deque<std::function<void()>> held_;
};

// Starts opening the process's Secret Service, the first time only. Elsewhere than on Linux,
// and when libsecret cannot be loaded, there is nothing to open.
void openSecretServiceEarly();

// Runs `call` on this thread once the process's opening has ended (at once when none runs).
void afterSecretServiceOpened(std::function<void()> call);

}  // namespace tarnel::secure_storage
