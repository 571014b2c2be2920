// The dialogs the controller asks for. The QML shell answers them through QmlDialogs; tests
// implement Dialogs directly and answer at once.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <coroutine>
#include <memory>
#include <optional>

namespace tarnel {

enum class DialogAnswer { yes, no, dismissed };

// A question with two buttons: cancelLabel answers no, confirmLabel yes; closing the dialog
// any other way answers dismissed.
struct Confirmation {
  QString title;
  QString text;
  QString cancelLabel;
  QString confirmLabel;
  bool destructive = false;  // the confirm button is drawn in the danger colour
};

// A single-line text input with a hint under it. The answer is the field's text when
// submitted (okLabel or the keyboard), nothing when cancelled or closed.
struct TextPrompt {
  QString title;
  QString initialText;
  QString hint;
  QString cancelLabel;
  QString okLabel;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual QCoro::Task<DialogAnswer> confirm(Confirmation request) = 0;
  virtual QCoro::Task<std::optional<QString>> prompt(TextPrompt request) = 0;
};

// Dialogs drawn by QML: each request is a signal with an id; the shell shows it and calls
// answerConfirmation / answerPrompt with that id. Requests still open when dismissAll() runs
// (the screen is gone) end as dismissed.
class QmlDialogs : public QObject, public Dialogs {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Owned by the home controller")

 public:
  using QObject::QObject;
  ~QmlDialogs() override;

  QCoro::Task<DialogAnswer> confirm(Confirmation request) override;
  QCoro::Task<std::optional<QString>> prompt(TextPrompt request) override;

  // answer: 0 no, 1 yes, anything else dismissed.
  Q_INVOKABLE void answerConfirmation(int id, int answer);
  Q_INVOKABLE void answerPrompt(int id, bool submitted, const QString& text);
  void dismissAll();

 signals:
  void confirmationRequested(int id, const QString& title, const QString& text,
                             const QString& cancelLabel, const QString& confirmLabel,
                             bool destructive);
  void promptRequested(int id, const QString& title, const QString& initialText,
                       const QString& hint, const QString& cancelLabel, const QString& okLabel);

 private:
  struct Pending;
  struct Awaiter;
  QCoro::Task<std::optional<QString>> ask(int id);
  void finish(int id, std::optional<QString> answer);

  int nextId_ = 1;
  QHash<int, std::shared_ptr<Pending>> pending_;
};

}  // namespace tarnel
