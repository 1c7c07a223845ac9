#pragma once
// The small doors of the sign-in pages: the text link, the account chip, the legal line, the
// identity-provider row and marks, and the password's show-or-hide eye.

#include "app/core/auth/sign_in_ways.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PressFeedback;

enum class DoorAlign { start, end, centre };

// A text button: weight 600, size 15, in the given colour; disabled without an action.
class AuthTextDoor : public QAbstractButton {
  Q_OBJECT
 public:
  AuthTextDoor(const QString& label, std::function<void()> action, QColor color, int minHeight = 44,
               DoorAlign align = DoorAlign::start, QWidget* parent = nullptr);
  void setAction(std::function<void()> action);
  void setColor(QColor color);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  [[nodiscard]] QMargins padding() const;
  std::function<void()> action_;
  QColor color_;
  int minHeight_;
  DoorAlign align_;
};

// A white 40-high pill naming the account on the page: the phone or person glyph, the text (left to
// right for a number) and, with an action, "· Change".
class AuthIdentityChip : public QWidget {
  Q_OBJECT
 public:
  AuthIdentityChip(const QString& text, bool isPhone, std::function<void()> onChange = {}, QWidget* parent = nullptr);
  void setChangeEnabled(bool enabled);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QString text_;
  bool isPhone_;
  AuthTextDoor* change_ = nullptr;
};

// "By continuing you agree to our Terms and Privacy Policy." with the two documents as links.
class LegalLine : public QWidget {
  Q_OBJECT
 public:
  explicit LegalLine(QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  // Opens one of the two documents as a sign-in page.
  void openTerms();
  void openPrivacy();

 private:
  class Text;
  Text* text_;
};

// A rule, a short text, a rule.
class OrLine : public QWidget {
  Q_OBJECT
 public:
  explicit OrLine(const QString& text, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {240, 20}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// The Apple and Google discs; takes no space while both doors are off.
class SocialRow : public QWidget {
  Q_OBJECT
 public:
  SocialRow(std::function<void()> onApple, std::function<void()> onGoogle, bool enabled, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
};

// The Google mark in a white disc, or the Apple glyph; drawn on a provider's button or a light card.
class ProviderMark : public QWidget {
  Q_OBJECT
 public:
  ProviderMark(bool google, bool onButton, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool google_;
  bool onButton_;
};

// The show-or-hide eye of a password field: eyeOff while shown, eye while hidden.
class PasswordEye : public QAbstractButton {
  Q_OBJECT
 public:
  PasswordEye(bool shown, std::function<void()> onTap, QWidget* parent = nullptr);
  void setShown(bool shown);
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool shown_;
};

}  // namespace app
