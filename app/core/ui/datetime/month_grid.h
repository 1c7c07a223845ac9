#pragma once
// One calendar month as a grid of tappable days: the calendar of the day picker, each month card
// of the range picker and the moment sheet's calendar. It holds no state of its own; the owner
// passes the month, the bounds and the marks, and hands new ones when they change.

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class PressFeedback;

struct MonthGridOptions {
  QDate month;  // any day of the month to show
  QDate first;  // the first and last day that may be picked; they also bound the arrows
  QDate last;
  QDate today;  // gets the dot
  std::optional<QDate> now;  // gets the ring
  std::optional<QDate> picked;
  std::optional<QDate> rangeStart;
  std::optional<QDate> rangeEnd;
  bool brassPick = false;  // filled days in the accent colour instead of near-black
  bool arrows = false;     // the title between back and next arrows
  QString keyPrefix;       // of the plain title and the day cells
  std::function<void(QDate)> onPick;
  std::function<void(QDate)> onMonth;  // the first day of the month an arrow asks for
};

// What one day cell shows.
struct DayCellLook {
  int day = 0;
  bool offered = false;
  bool isNow = false;
  bool isToday = false;
  bool filled = false;
  bool brass = false;
  bool inBand = false;
  bool bandStartCap = false;
  bool bandEndCap = false;
  bool operator==(const DayCellLook&) const = default;
};

class GlassMonthGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCellHeight = 40;
  explicit GlassMonthGrid(MonthGridOptions options, QWidget* parent = nullptr);
  void setOptions(MonthGridOptions options);
  [[nodiscard]] const MonthGridOptions& options() const { return o_; }

  // The first day of the month shown.
  [[nodiscard]] QDate month() const;
  // The look of a day's cell and its tap target; none for a day of another month.
  [[nodiscard]] std::optional<DayCellLook> lookOf(QDate day) const;
  [[nodiscard]] PressFeedback* cellOf(QDate day) const;
  [[nodiscard]] int rows() const { return rows_; }
  [[nodiscard]] QStringList weekdayLabels() const { return weekdays_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  class Cell;
  class Arrow;
  void rebuild();
  void layOut();
  [[nodiscard]] int titleHeight() const;
  MonthGridOptions o_;
  QString title_;
  QStringList weekdays_;
  int leading_ = 0;
  int rows_ = 0;
  std::vector<Cell*> cells_;  // one per day of the month
  std::vector<PressFeedback*> presses_;
  Arrow* back_ = nullptr;
  Arrow* next_ = nullptr;
  QWidget* titleView_ = nullptr;
};

}  // namespace app
