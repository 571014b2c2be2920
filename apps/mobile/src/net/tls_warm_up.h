// Prepares the TLS layer ahead of the first pinned exchange, on a worker thread: Qt's TLS
// backend plug-in and the TLS library it brings are loaded and initialised, and the default
// configuration with its cipher and group tables is built. Without it the first exchange does
// all of that on the UI thread, once the keyring has answered.
//
// Only what the whole process shares is prepared: no connection, TLS context or session, so
// every exchange still makes its own full handshake and pin check. Qt guards this set-up with
// its own locks: an exchange that starts while the warm-up runs waits inside Qt for the step
// under way, then finds it done. A warm-up that finds no usable TLS backend leaves nothing
// behind; the exchange then tries, and reports, as it would have without it.
#pragma once

namespace tarnel {

class TlsWarmUp {
 public:
  // Starts a warm-up and returns at once, unless one is running or one has succeeded. On the
  // UI thread, with the application object alive: its end waits for a warm-up still running.
  static void start();
  // A started warm-up has not ended yet.
  static bool running();
  // Waits for a started warm-up to end; whether the TLS layer was found ready.
  static bool wait();
};

}  // namespace tarnel
