#pragma once
// The rows and cards of the profile and manage-account screens: a row with a glyph well, a title,
// a line and something at its end; a white card of such rows with hairlines between them; and the
// titled card of the account screen, with an optional action and a danger look.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class PressFeedback;

class AccountRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString key;
    LumoGlyph glyph = LumoGlyph::person;
    QWidget* leading = nullptr;   // in place of the glyph well; taken over
    QString title;
    std::optional<QString> subtitle;
    QWidget* trailing = nullptr;  // taken over; none: a chevron when tappable
    std::function<void()> onTap;  // none: not tappable
  };
  explicit AccountRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool tappable() const { return tappable_; }
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  bool tappable_;
  PressFeedback* press_ = nullptr;
};

// Rows stacked in a white rounded card with hairlines between them.
class RowsCard : public QWidget {
  Q_OBJECT
 public:
  explicit RowsCard(std::vector<QWidget*> rows, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class AccountCard : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString key;
    QString title;
    QString body;
    QWidget* action = nullptr;
    std::vector<QWidget*> rows;
    bool danger = false;
  };
  explicit AccountCard(Options options, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool danger_;
};

// "Connected" with a light tick, or a white pill with the label; nothing for an empty label.
[[nodiscard]] QWidget* wayTrailing(bool connected, const QString& label, const QString& connectedLabel);

}  // namespace app
