#pragma once
// The small shared pieces of the stock screens: the foot bar, the large number card and the white pill.

#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/glyphs/lumo_icon.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

// A bar across the page's bottom: an optional line above the child, both as wide as the page's
// column.
class StockFoot : public QWidget {
  Q_OBJECT
 public:
  explicit StockFoot(QWidget* child, std::optional<QString> line = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A white card with a large number and, beside it, its label; the key names the number.
class StockHero : public QWidget {
  Q_OBJECT
 public:
  StockHero(int number, const QString& label, const QString& key, QWidget* parent = nullptr);
};

// A white stadium pill 40 high: an accent glyph and a label.
class StockWhitePill : public QWidget {
  Q_OBJECT
 public:
  StockWhitePill(LumoGlyph glyph, const QString& label, std::function<void()> action, const QString& key,
                 QWidget* parent = nullptr);
};

// A round 44 target with the vertical "more" glyph; its tooltip names what it opens.
class StockRowMenu : public QWidget {
  Q_OBJECT
 public:
  StockRowMenu(const QString& tooltip, std::function<void()> action, const QString& key, QWidget* parent = nullptr);
};

// The drag handle of a stock list's row: while the row is dragged, a lifted copy of it follows the
// pointer (the shared card drag look).
class StockDragHandle : public ReorderHandle {
  Q_OBJECT
 public:
  StockDragHandle(QWidget* row, const QString& key, const QString& name, std::function<void(int)> step,
                  std::function<void(QPoint)> drop, QWidget* parent = nullptr);
  ~StockDragHandle() override;
  // The row the lifted copy shows, when it is made after its handle.
  void setRow(QWidget* row) { row_ = row; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void dropProxy();
  QPointer<QWidget> row_;
  QPointer<QWidget> proxy_;
  QPointer<class QVariantAnimation> lift_;
  QPoint pressAt_;
  QPoint grabOffset_;
};

// The period's title and its two days ("d MMM – d MMM") between arrows that move it by its length;
// the back arrow is off when the period starts on `earliest`.
class StockPeriodRow : public QWidget {
  Q_OBJECT
 public:
  StockPeriodRow(const QString& title, QDate from, QDate to, std::optional<QDate> earliest,
                 std::function<void(QDate, QDate)> onRange, const QString& keyPrefix, QWidget* parent = nullptr);
};

// The worker home's row into the stock places, with how current their counts are.
class StockCountCard : public QWidget {
  Q_OBJECT
 public:
  explicit StockCountCard(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] const QString& line() const { return line_; }

 private:
  void render();
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* row_ = nullptr;
  QString line_;
};

}  // namespace app
