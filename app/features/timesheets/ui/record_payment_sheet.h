#pragma once
// A payment made to a worker outside approval: an amount of at most what they are owed, and a note.
// The sheet hands them back; the caller records the payment.
#include <QCoroTask>
#include <QMetaType>
#include <QWidget>

#include <optional>

namespace app {

class GlassPlainField;
class GlassSheetButton;

struct PaymentEntry {
  qint64 amountPence = 0;
  std::optional<QString> note;
};

class RecordPaymentSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kNoteLimit = 300;
  explicit RecordPaymentSheet(qint64 owedPence, QWidget* parent = nullptr);

  void setAmountText(const QString& text);
  void setNote(const QString& text);
  // What the amount field reads as: none when it is not an amount or is below a penny.
  [[nodiscard]] std::optional<qint64> pence() const;
  [[nodiscard]] std::optional<QString> shownError() const;
  [[nodiscard]] GlassSheetButton* saveButton() const { return save_; }
  void save();

 private:
  void refresh();
  qint64 owed_;
  std::optional<QString> error_;
  GlassPlainField* amount_ = nullptr;
  GlassPlainField* note_ = nullptr;
  GlassSheetButton* save_ = nullptr;
};

QCoro::Task<std::optional<PaymentEntry>> showRecordPaymentSheet(QWidget* context, qint64 owedPence);

}  // namespace app

Q_DECLARE_METATYPE(app::PaymentEntry)
