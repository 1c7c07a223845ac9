#pragma once
// A date range between a back and a forward arrow. The arrows step by the worker's pay period when a
// cadence is given, else by the range's own length; tapping the range opens the range picker. It
// keeps nothing: every new range goes to the host, which sets it back with setRange.

#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

struct PeriodNavigatorOptions {
  std::optional<QDate> first;    // the earliest day one may reach
  bool expand = false;           // the pill fills the width
  bool compact = false;          // the plain row of desktop-size windows
  std::optional<QString> title;  // of the picker
  std::optional<PayCadence> cadence;
};

class PeriodNavigator : public QWidget {
  Q_OBJECT
 public:
  using OnChanged = std::function<void(QDate start, QDate end)>;

  using Options = PeriodNavigatorOptions;

  PeriodNavigator(QDate start, QDate end, OnChanged onChanged, Options options = {}, QWidget* parent = nullptr);

  void setRange(QDate start, QDate end);
  void setCadence(std::optional<PayCadence> cadence);

  [[nodiscard]] QDate start() const { return start_; }
  [[nodiscard]] QDate end() const { return end_; }
  // Days from start to end, both counted.
  [[nodiscard]] int lengthDays() const;
  // The back arrow has nothing to do.
  [[nodiscard]] bool atFirst() const;
  // -1 back, +1 forward; reports the new range.
  void shift(int direction);
  // "3 Mar – 9 Mar" in the language's format.
  [[nodiscard]] static QString rangeText(QDate start, QDate end);
  // The range one step away: by pay period with a cadence, else by the range's length, never starting
  // before `first` when going back.
  [[nodiscard]] static DateRange stepped(const DateRange& range, int direction, const std::optional<PayCadence>& cadence,
                                         const std::optional<QDate>& first);

  // The range picker alone: from `first` (else 1 January 2020) to the end of next year.
  static QCoro::Task<void> pickRange(QWidget* context, QDate start, QDate end, QString title, std::optional<QDate> first,
                                     OnChanged onPicked);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void pick();

  QDate start_, end_;
  OnChanged onChanged_;
  Options options_;
  QWidget* back_ = nullptr;
  QWidget* label_ = nullptr;
};

}  // namespace app
