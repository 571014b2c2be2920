#include "net/tls_session.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLibrary>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarnel {

namespace {

// The folder of the library that holds this code (app.so), where the TLS module lies beside it.
QString folderOfThisLibrary() {
#if defined(_WIN32)
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&folderOfThisLibrary), &self)) {
    return {};
  }
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return {};
  return QFileInfo(QString::fromWCharArray(path, static_cast<int>(length))).absolutePath();
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&folderOfThisLibrary), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

struct Module {
  TarnelTlsCreate create = nullptr;
};

// Loaded once; the library stays loaded for the life of the process, as the sessions' code and
// the shared context live in it.
const Module& module() {
  static const Module loaded = [] {
    Module result;
    // Only ever the module beside app.so: never one found in the current folder or the
    // library search path.
    const QString folder = folderOfThisLibrary();
    if (folder.isEmpty()) return result;
    QLibrary library(QDir(folder).filePath(QStringLiteral("tarnel-tls")));
    const auto prepare = reinterpret_cast<TarnelTlsPrepare>(library.resolve("tarnel_tls_prepare"));
    const auto create = reinterpret_cast<TarnelTlsCreate>(library.resolve("tarnel_tls_create"));
    if (prepare != nullptr && create != nullptr && prepare()) result.create = create;
    return result;
  }();
  return loaded;
}

}  // namespace

bool TlsSession::prepare() { return module().create != nullptr; }

std::unique_ptr<TlsSession> TlsSession::create(const QString& serverName) {
  const Module& loaded = module();
  if (loaded.create == nullptr) return nullptr;
  QHostAddress address;
  const bool named = !serverName.isEmpty() && !address.setAddress(serverName);
  const QByteArray name = named ? serverName.toUtf8() : QByteArray();
  return std::unique_ptr<TlsSession>(loaded.create(named ? name.constData() : nullptr));
}

}  // namespace tarnel
