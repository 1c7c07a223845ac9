#pragma once
// The one way the app asks for a single calendar day: a sheet (a card on a desktop-size window)
// with a header, one month as a grid, an optional legend, an optional switch to typing the date into
// day, month and year boxes, and Cancel and confirm buttons. Arrow keys step the day, Enter
// confirms. Days are plain calendar days; the callers pass the organisation's days.

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class CrossFadeSwitcher;
class GlassMonthGrid;
class GlassSheetButton;
class StyledText;

struct DayPickerAsk {
  QString eyebrow{};
  QDate first{};
  QDate last{};
  QString title{};  // when titleOf gives none
  QDate today{};    // the organisation's today
  std::optional<QDate> initial{};
  std::optional<QDate> now{};  // where the item sits now: ringed, with a legend; picking it again is no change
  std::function<std::optional<QString>(std::optional<QDate>)> titleOf{};
  std::function<std::optional<QString>(std::optional<QDate>)> subtitleOf{};
  std::function<std::optional<QString>(std::optional<QDate>)> confirmLabelOf{};
  bool brassPick = false;
  bool typeInstead = false;
};

// The picked day, or none when cancelled or dismissed.
QCoro::Task<std::optional<QDate>> showGlassDayPicker(QWidget* context, DayPickerAsk ask);

// The sheet's content.
class GlassDayPicker : public QWidget {
  Q_OBJECT
 public:
  explicit GlassDayPicker(DayPickerAsk ask, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<QDate> picked() const { return picked_; }
  [[nodiscard]] QDate month() const { return month_; }
  [[nodiscard]] bool typing() const { return typing_; }
  [[nodiscard]] std::optional<QString> error() const { return error_; }
  [[nodiscard]] bool canConfirm() const;
  [[nodiscard]] QString confirmLabel() const;
  [[nodiscard]] GlassMonthGrid* grid() const { return grid_; }

  void step(int days);
  void startTyping();
  void backToCalendar();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* buildCalendar();
  QWidget* buildTyped();
  void refresh();
  void typed();
  void confirm();
  DayPickerAsk a_;
  QDate month_;
  std::optional<QDate> picked_;
  bool typing_ = false;
  std::optional<QString> error_;
  bool focusedOnce_ = false;
  QWidget* headerSlot_;
  QWidget* header_ = nullptr;
  QString shownTitle_;
  std::optional<QString> shownSubtitle_;
  std::optional<bool> linkTyping_;
  CrossFadeSwitcher* body_;
  GlassMonthGrid* grid_ = nullptr;
  QLineEdit* dayBox_ = nullptr;
  QLineEdit* monthBox_ = nullptr;
  QLineEdit* yearBox_ = nullptr;
  StyledText* errorLine_ = nullptr;
  QWidget* linkSlot_ = nullptr;
  GlassSheetButton* confirm_ = nullptr;
};

}  // namespace app
