// Drives the real `tarnel` through one account flow from inside its own process, then closes
// its window as the user does. tarnel_exit_test loads it with LD_PRELOAD; the program itself
// is the one users run. The flow is TARNEL_DRIVER_STEP:
//   signIn EMAIL   the gate's sign-in, then the data declaration accepted (if still open)
//   add EMAIL      "Añadir otra cuenta" and a sign-in of that account
//   use EMAIL      that account's "Usar esta cuenta"
//   signOut EMAIL  that (active) account's "Cerrar sesión"
//   delete EMAIL   that (active) account's "Eliminar cuenta", confirmed
// It writes "driver: code for EMAIL" and reads the one-time code from its input, and ends
// with "driver: done" or "driver: failed: WHY" before it closes the window.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "support/qml_items.h"

namespace {

using tarnel::test::findItem;
using tarnel::test::findObject;
using tarnel::test::shown;

constexpr int kWait = 20000;

struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Driver {
 public:
  explicit Driver(QQuickWindow* window) : window_(window) {
    page_ = waitFor("meshHomePage");
    state_ = page_->property("homeState").value<QObject*>();
    if (!state_) throw Failed("no home state");
    if (!QTest::qWaitFor([&] { return !state_->property("loading").toBool(); }, kWait))
      throw Failed("still loading");
  }

  void run(const QString& step, const QString& email) {
    if (step == QLatin1String("signIn")) {
      signIn(email);
      // The declaration comes first, unless an earlier run accepted it.
      until([&] { return shown(item(QStringLiteral("consentAccept"))) || shown(item(QStringLiteral("vpnTab"))); },
            "neither the declaration nor the VPN tab");
      if (shown(item(QStringLiteral("consentAccept")))) click(waitFor("consentAccept"));
      waitFor("vpnTab");
    } else if (step == QLatin1String("add")) {
      click(waitFor("tabAccounts"));
      click(waitFor("addAccountButton"));
      signIn(email);
    } else if (step == QLatin1String("use")) {
      chooseOption(email, QStringLiteral("use"));
      until([&] { return activeEmail() == email; }, "the account did not become active");
    } else if (step == QLatin1String("signOut")) {
      chooseOption(email, QStringLiteral("signOut"));
      until([&] { return activeEmail() != email && !busy(); }, "still signed in");
    } else if (step == QLatin1String("delete")) {
      chooseOption(email, QStringLiteral("delete"));
      click(waitFor("confirmDialogConfirm"));
      until([&] { return activeEmail() != email && !busy(); }, "the account is still there");
    } else {
      throw Failed("unknown step");
    }
  }

 private:
  QQuickItem* item(const QString& name) const { return findItem(window_->contentItem(), name); }
  QQuickItem* waitFor(const char* name) {
    QQuickItem* found = nullptr;
    const QString wanted = QLatin1String(name);
    if (!QTest::qWaitFor([&] { return shown(found = item(wanted)) && found->isEnabled(); }, kWait))
      throw Failed(std::string("not shown: ") + name);
    QTest::qWait(50);  // placed by the next layout pass
    return found;
  }
  template <typename Condition>
  void until(Condition condition, const char* failure) {
    if (!QTest::qWaitFor(condition, kWait))
      throw Failed(std::string(failure) + ": " + error().toStdString());
  }
  void click(QQuickItem* target) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window_, Qt::LeftButton, {}, centre.toPoint());
    QTest::qWait(30);
  }
  void type(QQuickItem* field, const QString& text) {
    until([&] {
      click(field);
      return field->hasActiveFocus();
    }, "the field takes no focus");
    for (const QChar c : text) QTest::keyClick(window_, c.toLatin1());
  }
  QString error() const { return state_->property("accountError").toString(); }
  bool busy() const { return state_->property("accountBusy").toBool(); }
  QString activeEmail() const {
    return state_->property("account").toMap().value(QStringLiteral("email")).toString();
  }

  void signIn(const QString& email) {
    click(waitFor("gateContinue"));
    type(waitFor("gateEmail"), email);
    click(waitFor("gateSend"));
    QQuickItem* code = waitFor("gateCode");
    std::printf("driver: code for %s\n", qPrintable(email));
    std::fflush(stdout);
    std::string answer;
    std::getline(std::cin, answer);
    type(code, QString::fromStdString(answer));
    click(waitFor("gateSignIn"));
    until([&] {
      return activeEmail() == email && !state_->property("addingAccount").toBool() && !busy();
    }, "not signed in");
  }

  // Opens the account's options from the Accounts tab and picks one by what it does.
  void chooseOption(const QString& email, const QString& option) {
    click(waitFor("tabAccounts"));
    const QVariantList accounts = state_->property("accounts").toList();
    int row = -1;
    for (int i = 0; i < accounts.size(); ++i)
      if (accounts[i].toMap().value(QStringLiteral("email")).toString() == email) row = i;
    if (row < 0) throw Failed("not listed");
    click(waitFor(qPrintable(QStringLiteral("accountRow%1").arg(row))));
    QObject* dialog = findObject(window_, QStringLiteral("accountOptionsDialog"));
    until([&] { return dialog && dialog->property("opened").toBool(); }, "no options dialog");
    const QVariantList choices = dialog->property("choices").toList();
    for (int i = 0; i < choices.size(); ++i) {
      if (choices[i].toMap().value(QStringLiteral("option")).toString() == option) {
        click(waitFor(qPrintable(QStringLiteral("option%1").arg(i))));
        return;
      }
    }
    throw Failed("no such option");
  }

  QQuickWindow* window_;
  QQuickItem* page_ = nullptr;
  QObject* state_ = nullptr;
};

void drive() {
  QQuickWindow* window = nullptr;
  const bool exposed = QTest::qWaitFor([&] {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->isExposed()) window = quick;
    return window != nullptr;
  }, kWait);
  if (!exposed) {
    std::puts("driver: failed: no window");
    std::fflush(stdout);
    return;
  }
  const QStringList step = qEnvironmentVariable("TARNEL_DRIVER_STEP").split(QLatin1Char(' '));
  try {
    Driver driver(window);
    driver.run(step.value(0), step.value(1));
    QTest::qWait(300);  // what the flow started in the background runs on a little
    std::puts("driver: done");
  } catch (const Failed& failure) {
    std::printf("driver: failed: %s\n", failure.what());
  }
  std::fflush(stdout);
  window->close();
}

void start() { QTimer::singleShot(0, QCoreApplication::instance(), drive); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
