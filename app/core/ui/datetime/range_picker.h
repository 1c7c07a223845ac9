#pragma once
// Asks for a span of calendar days, first to last, both included: a tall sheet whose header reads
// the span back, a list of month cards on which the span is tapped in two taps, and Cancel and Save.

#include <QCoroTask>
#include <QDate>
#include <QPair>
#include <QWidget>

#include <optional>
#include <vector>

namespace app {

class FrameAddPill;
class GlassMonthGrid;
class GlassSheetButton;
class GlassSheetHeader;

// (start, end), or none when cancelled or dismissed. `first` and `last` bound the days; `start` and
// `end` are the span shown at open; `today` is marked.
QCoro::Task<std::optional<QPair<QDate, QDate>>> showGlassRangePicker(QWidget* context, QString eyebrow, QDate first,
                                                                    QDate end, QDate start, QDate last, QDate today);

class GlassRangePicker : public QWidget {
  Q_OBJECT
 public:
  GlassRangePicker(QString eyebrow, QDate first, QDate end, QDate start, QDate last, QDate today,
                   QWidget* parent = nullptr);

  [[nodiscard]] QDate start() const { return start_; }
  [[nodiscard]] std::optional<QDate> end() const { return end_; }
  [[nodiscard]] QDate from() const { return from_; }
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] GlassSheetButton* saveButton() const { return save_; }
  [[nodiscard]] const std::vector<GlassMonthGrid*>& grids() const { return grids_; }
  void tap(QDate day);
  void showEarlierMonths();

 private:
  QWidget* monthCard(QDate month);
  void refresh();
  QDate first_, last_, today_;
  QDate start_;
  std::optional<QDate> end_;
  QDate from_;
  GlassSheetHeader* header_;
  QWidget* cards_;
  QWidget* earlier_ = nullptr;
  std::vector<GlassMonthGrid*> grids_;
  GlassSheetButton* save_;
};

}  // namespace app
