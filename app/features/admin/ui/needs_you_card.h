#pragma once
// The manager home's "Needs you" card: rows of things that wait on a manager, each hidden until
// tomorrow or always from its menu or by a swipe, the all-clear line and the line of hidden rows.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// A glyph centred on a rounded square: the rows' and tools' marks and the question's bell.
class GlyphTile : public QWidget {
  Q_OBJECT
 public:
  GlyphTile(LumoGlyph glyph, int box, double radius, double glyphSize, QColor fill, QColor color,
            QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  LumoGlyph glyph_;
  double radius_;
  double glyphSize_;
  QColor fill_;
  QColor color_;
};

struct NeedsYouItem {
  LumoGlyph glyph = LumoGlyph::tasks;
  QString title;
  int count = 0;  // 0: nothing waits, the card leaves the row out
  std::function<void()> onTap;  // none: the row opens nothing
  std::optional<QString> line;
  bool showCount = true;
  QString rowKey;
};

class NeedsYouCard : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QList<NeedsYouItem> items;  // the rows the hidden-row rule leaves shown, in order
    bool allCountsKnown = false;
    std::function<void(const NeedsYouItem&)> onHide;
    std::function<void(const NeedsYouItem&)> onHideAlways;
    bool anyHiddenAlways = false;
    int hiddenCount = 0;
    std::function<void()> onShowHidden;
  };
  explicit NeedsYouCard(Inputs inputs, QWidget* parent = nullptr);
  // Whether the card shows anything at all.
  [[nodiscard]] bool showsAnything() const { return shows_; }
  // The hide menu of a row: until tomorrow or always.
  void openHideMenu(const NeedsYouItem& row);

 private:
  Inputs in_;
  bool shows_ = false;
};

}  // namespace app
