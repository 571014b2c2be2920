// GLib's headers come before Qt's, whose `signals` keyword breaks them.
#if !defined(_WIN32) && !defined(__APPLE__)
#  include <libsecret/secret.h>
#endif

#include "secret_service_opening.h"

#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>
#include <utility>

namespace tarnel::secure_storage {

OpeningQueue::OpeningQueue(const Opener& open, std::chrono::milliseconds atMost) {
  QTimer::singleShot(atMost, this, [this] { release(); });
  open([this] { QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection); });
}

void OpeningQueue::then(std::function<void()> call) {
  if (holding_)
    held_.push_back(std::move(call));
  else
    call();
}

void OpeningQueue::release() {
  if (!holding_) return;
  // Still holding meanwhile, so that a call made by a released one keeps its place behind
  // those that were waiting.
  while (!held_.empty()) {
    std::function<void()> call = std::move(held_.front());
    held_.pop_front();
    call();
  }
  holding_ = false;
}

}  // namespace tarnel::secure_storage

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)

namespace tarnel::secure_storage {

// These stores have no service to open ahead of the first call.
void openSecretServiceEarly() {}
void afterSecretServiceOpened(std::function<void()> call) { call(); }

}  // namespace tarnel::secure_storage

#else

#include <QLibrary>
#include <QThread>

namespace tarnel::secure_storage {

namespace {

// A healthy keyring opens in tens of milliseconds; past this the calls go ahead on their own.
constexpr std::chrono::milliseconds kOpeningWaitLimit{500};

// What the opening needs from libsecret, loaded at run time as QtKeychain loads it, so that
// the loading happens on the keyring thread too.
struct Libsecret {
  decltype(&secret_password_lookup) lookup = nullptr;
  decltype(&secret_password_lookup_finish) lookupFinish = nullptr;
  decltype(&secret_password_free) free = nullptr;
};

const Libsecret* loadLibsecret() {
  static const Libsecret* loaded = []() -> const Libsecret* {
    QLibrary library(QStringLiteral("secret-1"), 0);  // never unloaded: the service lives on
    if (!library.load()) return nullptr;
    auto* symbols = new Libsecret{
        reinterpret_cast<decltype(Libsecret::lookup)>(library.resolve("secret_password_lookup")),
        reinterpret_cast<decltype(Libsecret::lookupFinish)>(
            library.resolve("secret_password_lookup_finish")),
        reinterpret_cast<decltype(Libsecret::free)>(library.resolve("secret_password_free"))};
    if (!symbols->lookup || !symbols->lookupFinish || !symbols->free) {
      delete symbols;
      return nullptr;
    }
    return symbols;
  }();
  return loaded;
}

// Matches no entry: libsecret opens the service and its session for it, then finds nothing.
const SecretSchema* openingSchema() {
  static const SecretSchema schema = [] {
    SecretSchema noAttributes{};
    noAttributes.name = "com.tarnel.secure-storage.opening";
    noAttributes.flags = SECRET_SCHEMA_NONE;
    return noAttributes;
  }();
  return &schema;
}

void lookedUp(GObject*, GAsyncResult* result, gpointer data) {
  const Libsecret& libsecret = *loadLibsecret();
  GError* error = nullptr;
  if (gchar* found = libsecret.lookupFinish(result, &error)) libsecret.free(found);
  // A failure is the calls' own to report: each meets it again.
  if (error) g_error_free(error);
  auto* ended = static_cast<std::function<void()>*>(data);
  (*ended)();
  delete ended;
}

// Runs on the keyring thread, in its own main context, so that libsecret's replies and the
// service's signals are handled there and never wait for the GUI thread.
void lookUpNothing(std::function<void()> ended) {
  const Libsecret* libsecret = loadLibsecret();
  if (!libsecret) {
    ended();  // QtKeychain will not find libsecret either and reports that itself
    return;
  }
  libsecret->lookup(openingSchema(), nullptr, lookedUp, new std::function<void()>(std::move(ended)),
                    nullptr);
}

// Kept for the process's life: the opened service's D-Bus signals reach it in this thread's
// main context.
QObject* keyringThreadContext() {
  static QObject* context = [] {
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("keyring"));
    thread->start();
    auto* object = new QObject;
    object->moveToThread(thread);
    return object;
  }();
  return context;
}

OpeningQueue*& processQueue() {
  static OpeningQueue* queue = nullptr;
  return queue;
}

}  // namespace

void openSecretServiceEarly() {
  if (processQueue()) return;
  processQueue() = new OpeningQueue(
      [](std::function<void()> ended) {
        QMetaObject::invokeMethod(
            keyringThreadContext(), [ended = std::move(ended)]() mutable { lookUpNothing(std::move(ended)); },
            Qt::QueuedConnection);
      },
      kOpeningWaitLimit);
}

void afterSecretServiceOpened(std::function<void()> call) {
  if (OpeningQueue* queue = processQueue())
    queue->then(std::move(call));
  else
    call();
}

}  // namespace tarnel::secure_storage

#endif
