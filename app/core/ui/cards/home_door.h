#pragma once
// An entry row of a home screen that leads to a feature, with an optional count and a loading look.
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class HomeDoorRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::chevronNext;
    QString title;
    QString line;
    std::function<void()> onTap;
    std::optional<int> count;
    bool loading = false;
  };
  explicit HomeDoorRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool showsChevron() const { return !o_.loading; }
  [[nodiscard]] QSize sizeHint() const override { return {320, 70}; }

 private:
  Options o_;
};

}  // namespace app
