#pragma once
// The option row with a round selection mark, and the pill chip, with which sheets pick one of a
// few options. They hold no choice of their own: the caller rebuilds them.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class PressFeedback;

// An option row: a glyph well, a title and a line, and with `chosen` a round mark.
class GlassChoiceRow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    LumoGlyph glyph = LumoGlyph::tick;
    QString title{};
    QString line{};
    std::function<void()> onTap{};
    std::optional<bool> chosen{};  // none: no mark
    std::optional<QColor> glyphColour{};  // accent when none
    QString key{};
  };
  explicit GlassChoiceRow(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] bool showsMark() const { return o_.chosen.has_value(); }

 private:
  Options o_;
  PressFeedback* press_;
};

// A pill chip; selected it is ink with cream text, and a glyph turns into a tick.
class GlassChoiceChip : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString label{};
    std::optional<LumoGlyph> glyph{};
    bool selected = false;
    std::function<void()> onTap{};
    std::optional<double> minWidth{};
    QString key{};
  };
  explicit GlassChoiceChip(Options options, QWidget* parent = nullptr);
  [[nodiscard]] PressFeedback* press() const { return press_; }
  [[nodiscard]] bool selected() const { return o_.selected; }
  // The caller's new state: fill, border and size ease to it.
  void setSelected(bool selected);
  // The glyph drawn now: the tick when selected, the given glyph otherwise; none without a glyph.
  [[nodiscard]] std::optional<LumoGlyph> shownGlyph() const;

 private:
  class Face;
  Options o_;
  Face* face_;
  PressFeedback* press_;
};

}  // namespace app
