#include "ui/shortcuts.h"

#include <QKeySequence>

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace tarnel {

QString Shortcuts::hint(const QString& label, const QStringList& keys) {
  QStringList shown;
  for (const QString& key : keys) shown << QKeySequence(key).toString(QKeySequence::NativeText);
  return shown.isEmpty() ? label : label + QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + u')';
}

void Shortcuts::closeWindow(QWindow* window) {
  if (window == nullptr) return;
#if defined(_WIN32)
  // The view is a child of the host's window, whose close ends the host's message loop.
  const auto view = reinterpret_cast<HWND>(window->winId());
  if (HWND top = GetAncestor(view, GA_ROOT); top != nullptr && top != view) {
    PostMessageW(top, WM_CLOSE, 0, 0);
    return;
  }
#endif
  window->close();
}

}  // namespace tarnel
