#pragma once
// The manager home's tools: one pressable tile per area with a glyph, a title, an optional count and
// a short status (three lines at most), laid out in columns that follow the width (rows on a phone,
// tall tiles on a desktop).

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

struct ToolTile {
  LumoGlyph glyph = LumoGlyph::tasks;
  QString title;
  std::function<void()> onTap;
  std::optional<int> count;  // drawn only when greater than 0
  QString countKey;
  bool urgent = false;
  std::optional<QString> status;
  QString statusKey;
};

class ToolRow : public QWidget {
  Q_OBJECT
 public:
  ToolRow(const ToolTile& tile, bool tall, QWidget* parent = nullptr);
};

class ToolGrid : public QWidget {
  Q_OBJECT
 public:
  explicit ToolGrid(QList<ToolTile> tiles, QWidget* parent = nullptr);
  [[nodiscard]] int columns() const;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void rebuild();
  void follow();
  void place(int width);
  // Every tile as tall as the tallest at that grid width.
  [[nodiscard]] int rowHeight(int width) const;
  [[nodiscard]] static double columnWidth(int width, int columns);
  QList<ToolTile> tiles_;
  QList<ToolRow*> rows_;
  bool tall_ = false;
};

}  // namespace app
