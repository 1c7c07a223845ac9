#pragma once
// The pieces of the month calendars: a month header with previous and next buttons, a Monday-first
// grid whose cells show a day's numbers over a bar coloured by meaning, the card of past work left
// undone, and the door that opens a calendar from a day screen. They hold no data: the calendar
// passes its month, dates, the numbers of a day and what a tap does.
#include "app/core/domain/housekeeping/logic/day_plan.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_title.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class MonthHeader : public QWidget {
  Q_OBJECT
 public:
  MonthHeader(QDate month, std::function<void()> onPrevious, std::function<void()> onNext, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Which bar a day cell draws; a day outside the month draws the same bar, faded.
enum class MonthBar { missed, done, ahead, behind };
[[nodiscard]] MonthBar monthBarOf(bool isPast, const MonthStat& stat);

class MonthGrid : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::function<std::optional<MonthStat>(const QDate&)> statFor;
    QList<QDate> days;
    QDate month;
    QDate today;
    std::function<void(const QDate&)> onTapDay;
  };
  explicit MonthGrid(Options options, QWidget* parent = nullptr);
  // "yyyy-MM-dd", the suffix of a cell's keys.
  [[nodiscard]] static QString dayKey(const QDate& date);
  [[nodiscard]] QWidget* cellOf(const QDate& date) const;
  [[nodiscard]] bool narrow() const { return narrow_; }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  class Cell;
  [[nodiscard]] static bool narrowAt(double width);
  [[nodiscard]] static double cellHeight(bool narrow);
  void layOut();
  Options o_;
  QList<Cell*> cells_;
  bool narrow_ = false;
};

// The card of work left undone on past days; with a count, the whole card is one tap target.
class MonthNotDoneCard : public QWidget {
  Q_OBJECT
 public:
  MonthNotDoneCard(LumoGlyph glyph, const QString& title, const QString& line, std::function<void()> onSee,
                   std::optional<int> count = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool counted_;
};

// The 44 square button that opens a calendar as a titled page.
class MonthDoor : public QWidget {
  Q_OBJECT
 public:
  MonthDoor(PageTitle title, std::function<QWidget*()> makeCalendar, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void name();
  QWidget* press_ = nullptr;
};

}  // namespace app
