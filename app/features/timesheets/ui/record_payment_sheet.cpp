/*
 * Turns typed text into whole pence and decides at each edit whether that sum may be saved.
 * pence() is the one reading of the field: the message, the button and the result all use it, so
 * they cannot disagree. An edit drops the error of the last attempt and refreshes; save() checks
 * the sum again, since submitting from the field reaches it without the button. A sum that passes
 * leaves through popSheet() as a PaymentEntry.
 */
#include "app/features/timesheets/ui/record_payment_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/money/currency.h"
#include "app/core/money/money.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

RecordPaymentSheet::RecordPaymentSheet(qint64 owedPence, QWidget* parent) : QWidget(parent), owed_(owedPence) {
  setObjectName(QStringLiteral("record-payment-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new GlassSheetHeader({.title = t.balRecord(), .closeKey = QStringLiteral("pay-close")}));
  column->addSpacing(14);
  column->addWidget(new GlassSectionLabel(t.dedAmountLabel(currencySymbol(OrgMoney::code()))));
  column->addSpacing(6);
  QPointer<RecordPaymentSheet> self(this);
  // Starts with the whole sum owed, or empty when that is below one penny. In that case no amount
  // can pass, as the least accepted is 1 and the most is owed_.
  amount_ = new GlassPlainField({.hint = storedWords(QStringLiteral("0.00")),
                                 .fieldKey = QStringLiteral("pay-amount"),
                                 .autofocus = true,
                                 .onSubmitted = [self](const QString&) { if (self) self->save(); },
                                 .keyboard = KeyboardKind::decimal,
                                 .prefix = OrgMoney::affix(),
                                 .onChanged =
                                     [self](const QString&) {
                                       if (!self) return;
                                       self->error_.reset();
                                       self->refresh();
                                     },
                                 .capitalization = Capitalization::none,
                                 .errorKey = QStringLiteral("pay-amount-error"),
                                 .initial = owedPence >= 1 ? penceToDecimalString(owedPence) : QString()});
  column->addWidget(amount_);
  column->addSpacing(14);
  column->addWidget(new GlassSectionLabel(t.punchNoteOptional()));
  column->addSpacing(6);
  note_ = new GlassPlainField({.fieldKey = QStringLiteral("pay-note"), .maxLength = kNoteLimit});
  column->addWidget(note_);
  column->addSpacing(18);
  save_ = new GlassSheetButton({});
  save_->setObjectName(QStringLiteral("pay-save"));
  column->addWidget(save_);
  refresh();
}

std::optional<qint64> RecordPaymentSheet::pence() const {
  const std::optional<qint64> value = parsePounds(amount_->text().trimmed());
  if (!value || *value < 1) return std::nullopt;
  return value;
}

// An error left by save() comes before the live check. Text that is no amount gives no message
// here, so a half-typed sum is not called invalid until a save is tried.
std::optional<QString> RecordPaymentSheet::shownError() const {
  if (error_) return error_;
  const std::optional<qint64> p = pence();
  const AppLocalizations& t = uiTexts(this);
  if (p && *p > owed_) return t.balTooMuch(moneyIn(t, owed_));
  return std::nullopt;
}

void RecordPaymentSheet::setAmountText(const QString& text) { amount_->setText(text); }
void RecordPaymentSheet::setNote(const QString& text) { note_->setText(text); }

void RecordPaymentSheet::refresh() {
  // The field is made before the button, so a change reported during construction would find save_
  // still null.
  if (!amount_ || !save_) return;
  const AppLocalizations& t = uiTexts(this);
  amount_->setError(shownError());
  const std::optional<qint64> p = pence();
  GlassSheetButton::Options o{.label = t.balSaveButton(p ? moneyIn(t, *p) : QStringLiteral("—")),
                              .primary = true,
                              .key = QStringLiteral("pay-save")};
  QPointer<RecordPaymentSheet> self(this);
  // Paying the full debt is allowed: with 5000 owed, 5000 gets a handler and 5001 gets none.
  if (p && *p <= owed_) o.onPressed = [self] { if (self) self->save(); };
  save_->setOptions(o);
}

void RecordPaymentSheet::save() {
  const AppLocalizations& t = uiTexts(this);
  const std::optional<qint64> p = pence();
  if (!p) error_ = t.dedInvalidAmount();
  else if (*p > owed_) error_ = t.balTooMuch(moneyIn(t, owed_));
  // Past this point p holds a value from 1 to owed_, because both other cases have set error_; the
  // *p below relies on that.
  if (error_) {
    refresh();
    return;
  }
  // A note of spaces alone is trimmed to nothing and handed back as no note, not as an empty one.
  const QString note = note_->text().trimmed();
  popSheet(this, QVariant::fromValue(PaymentEntry{.amountPence = *p,
                                                  .note = note.isEmpty() ? std::nullopt : std::optional(note)}));
}

QCoro::Task<std::optional<PaymentEntry>> showRecordPaymentSheet(QWidget* context, qint64 owedPence) {
  auto opening = showLiquidGlassSheet<PaymentEntry>(context, new RecordPaymentSheet(owedPence));
  co_return co_await std::move(opening);
}

}  // namespace app
