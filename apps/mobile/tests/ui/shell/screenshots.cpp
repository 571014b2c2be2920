// Renders every screen of the app, light and dark, at 1100x760 and 400x760, into PNG files:
// home_screenshots OUT_DIR. The software renderer draws what users of it see.
#include <QGuiApplication>
#include <functional>

#include "support/screenshot_run.h"
#include "support/home_fixture.h"

using namespace tarnel;

namespace {

// Walks a table of named scenes and saves one picture of each for every size and theme that
// test::runScreenshots asks for. Each scene gets its own HomeWindow, which main brings to a common
// start: loaded, signed out, no error line. The scene's function then changes the state through
// TestPeer or the text controllers, and only after that do rebuild, settle and the shot follow. No
// state passes from one scene to the next, so their order in the table does not matter.
const AccountProfile kAna{QStringLiteral("acc-1"), QStringLiteral("ana@example.com"),
                          QStringLiteral("Ana")};

// Leaves consent accepted, so the tabs show. A scene about consent itself, such as consent-gate,
// calls setConsent again afterwards to override it.
void signedIn(MeshHomePageState& s, int tab) {
  TestPeer::signIn(s, kAna);
  TestPeer::setConsent(s, false, true, false);
  TestPeer::setTab(s, tab);
}

struct Screen {
  const char* name;
  std::function<void(MeshHomePageState&)> set;
};

const Screen kScreens[] = {
    {"loading", [](MeshHomePageState& s) { TestPeer::setLoading(s, true); }},
    {"gate-intro", [](MeshHomePageState&) {}},
    {"gate-adding", [](MeshHomePageState& s) {
       signedIn(s, 1);
       TestPeer::setGate(s, true, false, false);
     }},
    {"gate-email", [](MeshHomePageState& s) {
       TestPeer::setGate(s, false, true, false);
       s.emailController()->setText(QStringLiteral("ana@example.com"));
     }},
    {"gate-code-busy", [](MeshHomePageState& s) {
       TestPeer::setGate(s, false, true, true);
       s.emailController()->setText(QStringLiteral("ana@example.com"));
       s.otpController()->setText(QStringLiteral("123456"));
       TestPeer::setAccountBusy(s, true);
       TestPeer::setAccountError(s, QStringLiteral("El código no es válido o ha caducado."));
     }},
    {"gate-offline", [](MeshHomePageState& s) {
       TestPeer::setOffline(s, true, false);
       TestPeer::setAccountError(s, QStringLiteral("El servidor no escucha en esa URL"));
     }},
    {"gate-offline-checking", [](MeshHomePageState& s) {
       TestPeer::setOffline(s, true, true);
       TestPeer::setAccountError(s, QStringLiteral("Sin respuesta del servidor"));
     }},
    {"consent-gate", [](MeshHomePageState& s) {
       signedIn(s, 0);
       TestPeer::setConsent(s, false, false, false);
     }},
    {"consent-review-accepted", [](MeshHomePageState& s) {
       signedIn(s, 2);
       TestPeer::openReviewPage(s, true);
     }},
    {"tab-vpn", [](MeshHomePageState& s) { signedIn(s, 0); }},
    {"tab-vpn-consent-deferred", [](MeshHomePageState& s) {
       // Neither accepted nor being read, but deferred: that is enough to pass the consent gate
       // and reach the tabs.
       signedIn(s, 0);
       TestPeer::setConsent(s, false, false, true);
     }},
    {"tab-vpn-ready", [](MeshHomePageState& s) {
       signedIn(s, 0);
       TestPeer::setTunnelReady(s, true);
     }},
    {"tab-accounts", [](MeshHomePageState& s) { signedIn(s, 1); }},
    {"tab-settings", [](MeshHomePageState& s) { signedIn(s, 2); }},
};

}  // namespace

int main(int argc, char** argv) {
  // Qt Quick chooses its scene graph backend once, so the variable has to be set before any window
  // exists.
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  return test::runScreenshots(argc, argv, "home_screenshots", [&](QSize size, bool dark) {
    for (const Screen& screen : kScreens) {
      test::HomeWindow home(size);
      auto& s = home.state();
      TestPeer::setLoading(s, false);
      TestPeer::signOut(s);
      // The start-up check found no secure storage here; each scene sets its own error line.
      TestPeer::setAccountError(s, {});
      screen.set(s);
      home.rebuild();
      home.settle(250);
      // The first picture that cannot be saved ends this pass, and the remaining scenes are not
      // drawn.
      if (!test::saveShot(home.window(), argv[1], screen.name, size, dark)) return false;
    }
    return true;
  });
}
