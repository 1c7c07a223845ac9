#pragma once
// Marks that animate when their state changes: the tick box and radio mark, the tappable tick row,
// and the live checklist of password rules under a new password and its repeat.
#include "app/core/ui/fields/text_controller.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class StyledText;

// 0 (off) to 1 (on), eased over the quick duration when the value changes.
class TickAmount : public QObject {
  Q_OBJECT
 public:
  TickAmount(bool on, QWidget* owner);
  void set(bool on);
  [[nodiscard]] double value() const { return value_; }
  [[nodiscard]] bool on() const { return on_; }

 private:
  QWidget* owner_;
  QVariantAnimation* anim_;
  bool on_;
  double value_;
};

class TickBox : public QWidget {
  Q_OBJECT
 public:
  TickBox(bool ticked, double size, bool round = false, QWidget* parent = nullptr);
  void setTicked(bool ticked);
  [[nodiscard]] bool ticked() const { return amount_->on(); }
  [[nodiscard]] QSize sizeHint() const override { return {int(size_), int(size_)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TickAmount* amount_;
  double size_;
  bool round_;
};

class TickRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool ticked = false;
    QString title;
    std::optional<QString> subtitle;
    std::function<void(bool)> onChanged;
    bool radio = false;
    bool strike = false;
    bool compact = false;
    QMargins inset{0, 10, 0, 10};
  };
  explicit TickRow(Options options, QWidget* parent = nullptr);
  void setTicked(bool ticked);
  [[nodiscard]] bool ticked() const { return o_.ticked; }
  [[nodiscard]] TickBox* box() const { return box_; }
  [[nodiscard]] StyledText* titleView() const { return title_; }

 private:
  void tapped();
  Options o_;
  TickBox* box_;
  StyledText* title_;
};

// Met when the password has at least 8 UTF-16 units and the repeat is not empty and equal to it.
struct PasswordRuleState {
  bool length = false;
  bool match = false;
  bool operator==(const PasswordRuleState&) const = default;
};
[[nodiscard]] PasswordRuleState passwordRuleState(const QString& password, const QString& repeat);

class PasswordRules : public QWidget {
  Q_OBJECT
 public:
  PasswordRules(TextController* password, TextController* repeat, QWidget* parent = nullptr);
  [[nodiscard]] static bool allMet(const QString& password, const QString& repeat);
  [[nodiscard]] PasswordRuleState state() const { return state_; }

 private:
  void refresh();
  QPointer<TextController> password_, repeat_;
  PasswordRuleState state_;
  QWidget* length_;
  QWidget* match_;
};

}  // namespace app
