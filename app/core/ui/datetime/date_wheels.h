#pragma once
// A day picked on three spinning wheels (day, month, year) over one selection band, for days that
// may lie far back: a date of birth, the day to jump to in a long chat. Inline, or in a sheet that
// also offers to remove the stored day.

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QVariantAnimation;

namespace app {

// One wheel: items 40 high that snap under the band, five in sight, labels styled by their
// distance from the selected item. Dragging, the mouse wheel, a click on an item and the arrow
// keys turn it; every item that comes under the band is reported, also while it still spins.
class WheelColumn : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kItemHeight = 40;
  WheelColumn(int count, int selected, std::function<QString(int)> labelOf, std::function<void(int)> onSelected,
              QWidget* parent = nullptr);

  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] int selected() const { return selected_; }
  // The item under the band now (the selected one once the wheel rests).
  [[nodiscard]] int underBand() const;
  [[nodiscard]] QString labelAt(int index) const { return labelOf_(index); }
  void setCount(int count);
  // Moves without animation; reports nothing.
  void jumpTo(int index);
  // Turns to `index` over a short animation, reporting every item that passes under the band.
  void animateTo(int index);
  // The style distance of an item from the selected one, for its label: 0, 1, or 2 for more.
  [[nodiscard]] static int styleBand(int index, int selected);
  void setSelectedForStyle(int selected);
  [[nodiscard]] QSize sizeHint() const override { return {80, 5 * kItemHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void setOffset(double offset);
  void settle();
  [[nodiscard]] double maxOffset() const { return std::max(0, count_ - 1) * double(kItemHeight); }
  int count_;
  int selected_;
  int reported_;
  std::function<QString(int)> labelOf_;
  std::function<void(int)> onSelected_;
  double offset_ = 0;
  QVariantAnimation* run_;
  std::optional<double> dragFrom_;
  double dragOffset_ = 0;
  bool dragged_ = false;
  double pressY_ = 0;
};

struct DateWheelsOptions {
  QDate initial;
  QDate first;
  QDate last;
  std::function<void(QDate)> onChanged;  // after every change, with the picked day
};

class DateWheels : public QWidget {
  Q_OBJECT
 public:
  explicit DateWheels(DateWheelsOptions options, QWidget* parent = nullptr);
  [[nodiscard]] QDate picked() const { return picked_; }
  [[nodiscard]] WheelColumn* dayWheel() const { return days_; }
  [[nodiscard]] WheelColumn* monthWheel() const { return months_; }
  [[nodiscard]] WheelColumn* yearWheel() const { return years_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void changed();
  DateWheelsOptions o_;
  int day_, month_, year_;
  QDate picked_;
  WheelColumn* days_;
  WheelColumn* months_;
  WheelColumn* years_;
};

// What the date wheels sheet answers: the picked day, or the request to remove the stored one.
struct DateWheelsPicked {
  QDate day;
  bool operator==(const DateWheelsPicked&) const = default;
};
struct DateWheelsRemoved {
  bool operator==(const DateWheelsRemoved&) const = default;
};
using DateWheelsResult = std::variant<DateWheelsPicked, DateWheelsRemoved>;

// The wheels in a sheet with a title, a close disc, Cancel (or the remove button when
// `removeLabel` is given) and Done; none when closed without either button.
QCoro::Task<std::optional<DateWheelsResult>> showGlassDateWheels(QWidget* context, QDate first, QDate initial,
                                                                 QDate last, std::optional<QString> removeLabel,
                                                                 QString title);

}  // namespace app
