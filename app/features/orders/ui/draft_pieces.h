#pragma once
// Small pieces of the order request screens that other forms borrow: the glyph well and the door row.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PressFeedback;

// A warm square holding a brass glyph.
class DraftWell : public QWidget {
  Q_OBJECT
 public:
  DraftWell(LumoGlyph glyph, double size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double size_;
};

// A form row: the well, the title (marked optional), then an embedded field or the value, a hint, and
// a chevron when it takes taps.
class DraftDoorRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::tag;
    QString title{};
    bool optional = false;
    std::optional<QString> value{};
    std::optional<QString> hint{};
    std::function<void()> onTap{};
    QWidget* trailing = nullptr;
    QString key{};
    QWidget* field = nullptr;
    int minHeight = 62;
  };
  explicit DraftDoorRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  PressFeedback* press_ = nullptr;
};

}  // namespace app
