// Prepares the TLS layer ahead of the first pinned exchange, on a worker thread: the TLS module
// and the TLS library it brings are loaded and initialised, and the context that sessions share
// (algorithms, cipher list, options) is made (TlsSession::prepare). Without it the first
// exchange does all of that on the UI thread, once the keyring has answered.
//
// Only what the whole process shares is prepared: no connection or session, so every exchange
// still makes its own full handshake and pin check. An exchange that starts while the warm-up
// runs waits for it inside TlsSession::prepare, then finds it done. A warm-up that finds no
// usable TLS module leaves the exchange to report it.
#pragma once

namespace tarnel {

class TlsWarmUp {
 public:
  // Starts the warm-up and returns at once; later calls do nothing, as the module is set up once
  // per process, whatever the outcome. On the UI thread, with the application object alive:
  // its end waits for a warm-up still running.
  static void start();
  // A started warm-up has not ended yet.
  static bool running();
  // Waits for a started warm-up to end; whether the TLS layer was found ready.
  static bool wait();
};

}  // namespace tarnel
