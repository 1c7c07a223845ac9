#pragma once
// One bonus or one deduction for a worker: a fixed amount or a percent of the gross pay of the dates
// on screen, on one work date inside them, with an optional reason. The sheet checks the entry against
// that pay and hands it back; the caller writes it.
#include "app/core/domain/timesheets/data/pay_records.h"

#include <QCoroTask>
#include <QDate>
#include <QMetaType>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace app {

class FieldErrorLine;
class GlassPlainField;
class GlassSheetButton;
class SegmentRow;
class StyledText;

struct AdjustmentEntry {
  std::optional<qint64> amountPence;         // the amount kind only
  QDate date;
  AdjustmentDirection direction = AdjustmentDirection::bonus;
  AdjustmentKind kind = AdjustmentKind::amount;
  std::optional<qint64> percentBasisPoints;  // the percent kind only: 1250 is 12.5 %
  std::optional<QString> reason;
};

struct AdjustmentAsk {
  AdjustmentDirection direction = AdjustmentDirection::bonus;
  QDate first;
  QDate last;
  qint64 grossPence = 0;    // the base of a percent
  qint64 payLeftPence = 0;  // net pay after the adjustments already made; a deduction stays within it
  QDate initialDay;         // moved into [first, last]
  QDate today;              // the organisation's, marked in the picker
  std::optional<QString> personName{};
};

class AddAdjustmentSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kReasonLimit = 300;
  explicit AddAdjustmentSheet(AdjustmentAsk ask, QWidget* parent = nullptr);

  [[nodiscard]] AdjustmentKind kind() const { return kind_; }
  [[nodiscard]] QDate date() const { return date_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  // A deduction with less than a penny left to take from.
  [[nodiscard]] bool nothingLeft() const;
  void setKind(AdjustmentKind kind);
  void setValueText(const QString& text);
  void setReason(const QString& text);
  void setDate(QDate day);

  // The entry, or none with the error text set and the sheet left open.
  std::optional<AdjustmentEntry> check();
  void save();
  QCoro::Task<void> pickDate();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void rebuildDate();
  void refresh();
  AdjustmentAsk ask_;
  AdjustmentKind kind_ = AdjustmentKind::amount;
  QDate date_;
  std::optional<QString> error_;
  QWidget* kindHolder_ = nullptr;
  StyledText* caption_ = nullptr;
  QWidget* valueBox_ = nullptr;
  StyledText* symbol_ = nullptr;
  StyledText* percentSign_ = nullptr;
  QLineEdit* value_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassPlainField* reason_ = nullptr;
  StyledText* counter_ = nullptr;
  QWidget* dateHolder_ = nullptr;
  GlassSheetButton* save_ = nullptr;
  SegmentRow* kinds_ = nullptr;
  bool focused_ = false;
};

QCoro::Task<std::optional<AdjustmentEntry>> showAddAdjustmentSheet(QWidget* context, AdjustmentAsk ask);

}  // namespace app

Q_DECLARE_METATYPE(app::AdjustmentEntry)
