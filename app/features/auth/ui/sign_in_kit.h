#pragma once
// Pieces the sign-in pages share: the password box, the offline card, the front-door notice and the
// welcome-back card.

#include "app/core/auth/sign_in_memory.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class AppLocalizations;
class AuthField;
class PasswordEye;
class TextController;

// A labelled box around a hidden one-line field, led by the lock glyph and ended by the eye.
class PasswordBox : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label;
    QString hint;
    QString fieldKey;
    QString errorKey;
    TextController* controller = nullptr;  // the caller's
    std::function<void()> onSubmit;
  };
  explicit PasswordBox(Options options, QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* edit() const { return edit_; }
  [[nodiscard]] bool shown() const { return shown_; }
  void setShown(bool shown);
  void setError(const std::optional<QString>& error);
  void setFieldEnabled(bool enabled);

 signals:
  void shownChanged(bool shown);

 private:
  Options o_;
  AuthField* field_;
  QLineEdit* edit_;
  PasswordEye* eye_;
  bool shown_ = false;
};

// "You're offline" with its hint, in place of the mode link after a failed first step.
class OfflineCard : public QWidget {
  Q_OBJECT
 public:
  explicit OfflineCard(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Why the app signed the member out: removed from the organisation, or any other reason (switched off).
class FrontDoorNotice : public QWidget {
  Q_OBJECT
 public:
  explicit FrontDoorNotice(const QString& reason, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The remembered account: its initials (or a person disc), the first name and how it signed in.
class WelcomeBackCard : public QWidget {
  Q_OBJECT
 public:
  explicit WelcomeBackCard(const LastSignIn& sign, QWidget* parent = nullptr);
  // The identity line as shown.
  [[nodiscard]] static QString identityLine(const LastSignIn& sign);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A message a page keeps on show, put in the words of the language on screen each time it is shown.
using ShownWords = std::function<QString(const AppLocalizations&)>;
// The message in the language of `place`; none without one.
[[nodiscard]] std::optional<QString> wordsIn(const ShownWords& words, const QWidget* place);

// A column of widgets with fixed gaps between them, the way the sign-in pages stack their pieces.
[[nodiscard]] QWidget* stacked(const QList<QWidget*>& parts, int gap = 0);
// The widget in the middle of a row.
[[nodiscard]] QWidget* centred(QWidget* w);
// A fixed-height blank.
[[nodiscard]] QWidget* gap(int height);

}  // namespace app
