// The VPN tab as users see it, in the whole home screen: light and dark, 1100x760 and 400x760,
// into PNG files: vpn_tab_screenshots OUT_DIR. Part of `make screenshots`.
#include <QGuiApplication>
#include <functional>

#include "support/home_window.h"
#include "support/screenshot_run.h"
#include "vpn_tab_fixture.h"

using namespace tarnel;

namespace {

MeshDevice device(const char* id, const char* name, const char* ip, bool online, const char* os,
                  const char* version) {
  return MeshDevice(QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(ip),
                    QStringLiteral("node.mesh.internal"), true, online, QString::fromLatin1(os),
                    QString::fromLatin1(version), currentInstant());
}

QList<MeshDevice> network() {
  return {device("n1", "build-server", "100.71.20.4", true, "linux", "Debian 12"),
          device("n2", "studio-mac", "100.88.3.17", true, "macOS", "14.5"),
          device("n3", "pocket-iphone", "100.90.1.2", false, "iOS", "17.5"),
          device("n4", "gaming-pc", "100.65.9.30", false, "windows", "11 23H2"),
          device("n5", "this-laptop", "100.64.0.2", true, "windows", "11")};
}

struct Scene {
  const char* name;
  bool scrolled;  // the list scrolled to its end, to show the device rows
  double textScale;
  std::function<void(MeshHomePageState&)> set;
  std::function<void(MeshHomePageState&)> act = {};  // once the tab is drawn
};

void connected(MeshHomePageState& s) {
  TestPeer::vpnConnected(s) = true;
  TestPeer::tunnelReady(s) = true;
  TestPeer::meshIP(s) = QStringLiteral("100.64.0.2");
  TestPeer::statusText(s) = QStringLiteral("Conectado");
  TestPeer::devices(s) = network();
}

const Scene kScenes[] = {
    {"vpn-tab-connected", false, 1.0, connected},
    // The longest mesh address as the SSH host, at a large text scale: shown whole.
    {"vpn-tab-long-address", false, 1.3,
     [](MeshHomePageState& s) {
       connected(s);
       TestPeer::devices(s).prepend(device("n0", "render-server", "100.127.254.253", true, "linux", "Debian 12"));
     }},
    // A transient message after copying the port.
    {"vpn-tab-message", false, 1.0, connected,
     [](MeshHomePageState& s) { s.copySSHPort(); }},
    // The confirmation before a device is removed.
    {"dialog-remove-device", true, 1.0,
     [](MeshHomePageState& s) {
       connected(s);
       TestPeer::sessionToken(s) = QStringLiteral("token");
     },
     [](MeshHomePageState& s) { s.visibleDeviceModel()->remove(s.visibleDeviceModel()->rowCount() - 1); }},
    {"vpn-tab-devices", true, 1.0,
     [](MeshHomePageState& s) {
       TestPeer::vpnConnected(s) = true;
       TestPeer::meshIP(s) = QStringLiteral("100.64.0.2");
       TestPeer::statusText(s) = QStringLiteral("VPN activa, iniciando motor");
       TestPeer::devices(s) = network();
       TestPeer::busy(s) = true;
     }},
    {"vpn-tab-deferred-relay", false, 1.0,
     [](MeshHomePageState& s) {
       TestPeer::consentAccepted(s) = false;
       TestPeer::consentDeferred(s) = true;
       TestPeer::relayRestricted(s) = true;
       TestPeer::statusText(s) = QStringLiteral("VPN desconectada");
     }},
    {"vpn-tab-large-text", false, 1.6,
     [](MeshHomePageState& s) {
       TestPeer::vpnConnected(s) = true;
       TestPeer::meshIP(s) = QStringLiteral("100.64.0.2");
       TestPeer::statusText(s) = QStringLiteral("VPN activa, error motor: el motor de la malla no arrancó porque falta la clave del nodo");
       TestPeer::devices(s) = network();
     }},
};

// The whole home screen, signed in, on the VPN tab.
void showSignedIn(MeshHomePageState& s) {
  TestPeer::loading(s) = false;
  TestPeer::account(s) = AccountProfile{QStringLiteral("acc-1"), QStringLiteral("ana@example.com"),
                                        QStringLiteral("Ana")};
  TestPeer::tabIndex(s) = 0;
  TestPeer::showTab(s);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  return test::runScreenshots(argc, argv, "vpn_tab_screenshots", [&](QSize size, bool dark) {
    for (const Scene& scene : kScenes) {
      Theme::instance()->setTextScale(scene.textScale);
      test::HomeWindow home(size);
      showSignedIn(home.state());
      scene.set(home.state());
      home.state().rebuild();
      QTest::qWait(100);
      if (scene.act) scene.act(home.state());
      if (scene.scrolled) {
        QQuickItem* list = home.item(QStringLiteral("deviceList"));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
      }
      QTest::qWait(250);
      if (!test::saveShot(home.window(), argv[1], scene.name, size, dark)) return false;
    }
    return true;
  });
}
