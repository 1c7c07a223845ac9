/*
 * Takes one bonus or deduction on a form, checks it and pops it as the sheet's result. The kind,
 * the date and the error live in fields; refresh() redraws what hangs on the kind and the error,
 * rebuildDate() the date row. The typed value and the reason stay in their own inputs until
 * check() reads them. save() pops the entry only when check() accepts it; a refused one leaves the
 * sheet open with the error shown.
 */
#include "app/features/timesheets/ui/add_adjustment_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/money/currency.h"
#include "app/core/money/money.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/fields/chars_left.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_sheet_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The date row and the picker's title and button share this text, so a day reads the same in all
// of them.
QString dayText(QDate day, const AppLocalizations& t) {
  return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
}

// The tall box around the value: accent rim, red while the value is refused.
class ValueBox : public QWidget {
 public:
  // The callback is asked at each paint and nothing is stored, so whoever changes the error must
  // also call update() on the box, as refresh() does.
  explicit ValueBox(std::function<bool()> inError) : inError_(std::move(inError)) {
    setObjectName(QStringLiteral("ded-amount-box"));
    setFixedHeight(68);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The 1.5 wide rim is centred on the path, so 0.75 of it falls outside; the inset of 1 keeps
    // that part from being cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
    p.fillPath(path, AppTheme::colors().surface);
    p.setPen(QPen(inError_() ? AppTheme::colors().danger : AppTheme::colors().accent, 1.5));
    p.drawPath(path);
  }

 private:
  std::function<bool()> inError_;
};

}  // namespace

AddAdjustmentSheet::AddAdjustmentSheet(AdjustmentAsk ask, QWidget* parent) : QWidget(parent), ask_(std::move(ask)) {
  setObjectName(QStringLiteral("add-adjustment-sheet"));
  // A first day outside the range moves to its nearest end: with the 1st to the 7th on screen, the
  // 9th becomes the 7th. std::clamp needs first to be no later than last, so the caller must pass
  // an ordered range.
  date_ = std::clamp(ask_.initialDay, ask_.first, ask_.last);
  const AppLocalizations& t = uiTexts(this);
  const bool bonus = ask_.direction == AdjustmentDirection::bonus;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  const QColor tone = bonus ? AppTheme::colors().confirmGreen : AppTheme::colors().danger;
  head->addWidget(new PayGlyphTile(bonus ? LumoGlyph::plusCircle : LumoGlyph::minusCircle, 40, 20, 12,
                                [bonus] { return bonus ? AppTheme::colors().confirmWell : AppTheme::colors().dangerWell; },
                                [tone] { return tone; }),
                  0, Qt::AlignTop);
  head->addWidget(new GlassSheetHeader({.title = bonus ? t.adjAddBonus() : t.dedAdd(),
                                        .subtitle = ask_.personName,
                                        .closeKey = QStringLiteral("ded-close")}),
                  1);
  column->addLayout(head);
  column->addSpacing(14);

  // The callbacks below hold a QPointer instead of this, which turns null once the sheet is
  // destroyed, so a late call does nothing.
  QPointer<AddAdjustmentSheet> self(this);
  // The order of the two kinds matters: refresh() selects by position, 0 for the amount and 1 for
  // the percent.
  kinds_ = makeGlassSegmented<AdjustmentKind>(
      {AdjustmentKind::amount, AdjustmentKind::percent}, {t.dedKindAmount(), t.dedKindPercent()}, kind_,
      [](const AdjustmentKind& k) {
        return k == AdjustmentKind::amount ? QStringLiteral("ded-kind-amount") : QStringLiteral("ded-kind-percent");
      },
      [self](const AdjustmentKind& k) { if (self) self->setKind(k); });
  column->addWidget(kinds_);

  // Decided once, here: the ask does not change while the sheet lives, so the notice never needs
  // to come or go later.
  if (nothingLeft()) {
    column->addSpacing(10);
    auto* none = new StyledText(t.dedNothingLeft(), [] { return AppType::style(600, 14, AppTheme::colors().danger); });
    none->setObjectName(QStringLiteral("ded-nothing-left"));
    column->addWidget(none);
  }
  column->addSpacing(16);
  // Created empty; the refresh() that ends the constructor gives it the text for the current kind.
  caption_ = new StyledText({}, [] { return AppType::style(600, 13, AppTheme::colors().muted); });
  caption_->setObjectName(QStringLiteral("ded-caption"));
  column->addWidget(caption_);
  column->addSpacing(6);

  valueBox_ = new ValueBox([self] { return self && self->error_.has_value(); });
  auto* valueRow = new QHBoxLayout(valueBox_);
  valueRow->setContentsMargins(18, 0, 18, 0);
  valueRow->setSpacing(8);
  // The currency symbol leads the value and the percent sign further down trails it. Both are
  // always in the row, and refresh() shows the one that fits the kind.
  symbol_ = new StyledText(currencySymbol(OrgMoney::code()),
                           [] { return AppType::style(500, 28, AppTheme::colors().faint); });
  symbol_->setNoWrap(true);
  valueRow->addWidget(symbol_, 0, Qt::AlignVCenter);
  value_ = new QLineEdit;
  value_->setObjectName(QStringLiteral("ded-value"));
  value_->setFrame(false);
  value_->setFont(AppType::style(600, 30).font);
  value_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  QPalette pal = value_->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, AppTheme::colors().inkText);
  pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
  value_->setPalette(pal);
  alignByLayout(value_);
  // textEdited comes from the user's typing and not from setText(), which is why setValueText()
  // clears the error itself. Without an error there is nothing to redraw, so ordinary typing skips
  // refresh().
  connect(value_, &QLineEdit::textEdited, this, [this] {
    if (error_) {
      error_.reset();
      refresh();
    }
  });
  // Return reaches save() without passing the button, so save() has to test nothingLeft() on its
  // own.
  connect(value_, &QLineEdit::returnPressed, this, &AddAdjustmentSheet::save);
  valueRow->addWidget(value_, 1, Qt::AlignVCenter);
  percentSign_ = new StyledText(QStringLiteral("%"), [] { return AppType::style(500, 28, AppTheme::colors().faint); });
  percentSign_->setNoWrap(true);
  valueRow->addWidget(percentSign_, 0, Qt::AlignVCenter);
  column->addWidget(valueBox_);
  errorLine_ = new FieldErrorLine({}, QStringLiteral("ded-error"));
  errorLine_->setObjectName(QStringLiteral("ded-error"));
  column->addWidget(errorLine_);
  column->addSpacing(14);

  reason_ = new GlassPlainField({.hint = &AppLocalizations::punchReasonOptional,
                                 .fieldKey = QStringLiteral("ded-reason"),
                                 .maxLength = kReasonLimit,
                                 .capitalization = Capitalization::sentences});
  column->addWidget(reason_);
  counter_ = new StyledText({}, [] { return AppType::style(400, 12, AppTheme::colors().faint); });
  counter_->setObjectName(QStringLiteral("ded-reason-count"));
  counter_->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
  column->addSpacing(4);
  column->addWidget(counter_);
  // Counted with userCharacterCount(), since QString::size() counts UTF-16 units and would give 2
  // for many a single emoji.
  connect(reason_, &GlassEntry::edited, this, [this] {
    counter_->setText(QStringLiteral("%1/%2").arg(userCharacterCount(reason_->text())).arg(kReasonLimit));
  });
  counter_->setText(QStringLiteral("0/%1").arg(kReasonLimit));
  column->addSpacing(10);

  // A fixed holder keeps the date's place in the column, so rebuildDate() can swap the row inside
  // it without knowing its position.
  dateHolder_ = new QWidget;
  auto* dateSlot = new QVBoxLayout(dateHolder_);
  dateSlot->setContentsMargins(0, 0, 0, 0);
  column->addWidget(dateHolder_);
  column->addSpacing(18);

  save_ = new GlassSheetButton({});
  save_->setObjectName(QStringLiteral("ded-save"));
  column->addWidget(save_);
  // These two come last because they use widgets made above, such as dateHolder_, kinds_,
  // errorLine_ and save_, which are null until then.
  rebuildDate();
  refresh();
}

// A bonus takes nothing away, so it passes whatever is left. For a deduction, zero and a negative
// sum both count as nothing left, while a single penny still opens the form.
bool AddAdjustmentSheet::nothingLeft() const {
  return ask_.direction == AdjustmentDirection::deduction && ask_.payLeftPence < 1;
}

// Only the first show takes the focus; when the sheet is hidden and shown again, the cursor stays
// where the user had put it.
void AddAdjustmentSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!focused_) {
    focused_ = true;
    value_->setFocus();
  }
}

// The typed text survives the switch and gets the other meaning: "12.5" entered as money is then
// read as 12.5 %. The old error spoke of the other kind, so it goes.
void AddAdjustmentSheet::setKind(AdjustmentKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  error_.reset();
  refresh();
}

void AddAdjustmentSheet::setValueText(const QString& text) {
  value_->setText(text);
  if (error_) {
    error_.reset();
    refresh();
  }
}

void AddAdjustmentSheet::setReason(const QString& text) { reason_->setText(text); }

// Held to the same range as the first day, so date_ stays inside it whoever calls.
void AddAdjustmentSheet::setDate(QDate day) {
  date_ = std::clamp(day, ask_.first, ask_.last);
  rebuildDate();
}

// Replaces the whole row to show a new day. Deleting a layout item leaves its widget alive, so the
// widget is removed separately, and with deleteLater() because the row's own tap may have led
// here.
void AddAdjustmentSheet::rebuildDate() {
  const AppLocalizations& t = uiTexts(this);
  QLayout* slot = dateHolder_->layout();
  while (QLayoutItem* item = slot->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  QPointer<AddAdjustmentSheet> self(this);
  slot->addWidget(new GlassDoorRow({.glyph = LumoGlyph::calendar,
                                    .title = t.dedDateLabel(),
                                    .value = dayText(date_, t),
                                    .valueSet = true,
                                    .onTap = [self] { if (self) (void)self->pickDate(); },
                                    .tapKey = QStringLiteral("ded-date")}));
}

// Derives the display from kind_ and error_ and can be called at any time after construction. Any
// change to either field needs this call, or the rim, the caption and the error line show the
// earlier state.
void AddAdjustmentSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  const bool amount = kind_ == AdjustmentKind::amount;
  kinds_->setSelected(amount ? 0 : 1);
  caption_->setText(amount ? bareLabel(t.dedAmountLabel(currencySymbol(OrgMoney::code()))) : t.dedPercentLabel());
  symbol_->setVisible(amount);
  percentSign_->setVisible(!amount);
  value_->setPlaceholderText(amount ? QString() : QStringLiteral("0"));
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setVisible(error_.has_value());
  valueBox_->update();
  const bool bonus = ask_.direction == AdjustmentDirection::bonus;
  GlassSheetButton::Options o{.label = bonus ? t.adjBonusSave() : t.dedSave(),
                              .primary = true,
                              .glyph = bonus ? LumoGlyph::tick : LumoGlyph::minusCircle,
                              .key = QStringLiteral("ded-save")};
  QPointer<AddAdjustmentSheet> self(this);
  // The options are made afresh on each call, so a deduction with nothing left gets a button with
  // no press handler.
  if (!nothingLeft()) o.onPressed = [self] { if (self) self->save(); };
  save_->setOptions(o);
}

// The tests run in a fixed order and the first that fails sets the error: a readable value, then
// the percent's ceiling, then the pay that is left.
std::optional<AdjustmentEntry> AddAdjustmentSheet::check() {
  const AppLocalizations& t = uiTexts(this);
  const bool amount = kind_ == AdjustmentKind::amount;
  QString text = value_->text().trimmed();
  // A typed percent sign is dropped before parsing, so "12.5%" and "12.5" both come out as 1250.
  text.remove(QLatin1Char('%'));
  // Hundredths either way: pence, or hundredths of a percent.
  const std::optional<qint64> value = parsePounds(text);
  // Sets the error, redraws and yields an empty result, so each test can leave check() in one
  // statement.
  const auto refuse = [&](const QString& why) {
    error_ = why;
    refresh();
    return std::nullopt;
  };
  // Unreadable text, zero and negative values are refused alike; the least that passes is 1, a
  // penny or 0.01 %.
  if (!value || *value < 1) return refuse(amount ? t.dedInvalidAmount() : t.dedInvalidPercent());
  // 10000 is exactly 100 % and passes, 10001 does not. The ceiling holds for bonuses too; an
  // amount has none at this point.
  if (!amount && *value > 10000) return refuse(t.dedInvalidPercent());
  if (ask_.direction == AdjustmentDirection::deduction) {
    // Multiplying before dividing leaves one rounding at the end: 12.5 % of 8000 pence is 1250 *
    // 8000 / 10000 = 1000 pence. That passes with 1000 left and is refused with 999.
    const qint64 pence = amount ? *value : divRoundHalfUp(*value * ask_.grossPence, 10000);
    if (pence > ask_.payLeftPence) return refuse(t.dedExceeds(moneyIn(t, ask_.payLeftPence)));
  }
  const QString reason = reason_->text().trimmed();
  // Exactly one of the two value fields is filled. A percent is handed on as a percent; the pence
  // worked out above serve the check alone.
  return AdjustmentEntry{.amountPence = amount ? value : std::nullopt,
                         .date = date_,
                         .direction = ask_.direction,
                         .kind = kind_,
                         .percentBasisPoints = amount ? std::nullopt : value,
                         .reason = reason.isEmpty() ? std::nullopt : std::optional(reason)};
}

void AddAdjustmentSheet::save() {
  if (nothingLeft()) return;
  const std::optional<AdjustmentEntry> entry = check();
  // Passing the entry through a QVariant relies on the Q_DECLARE_METATYPE at the end of the
  // header.
  if (entry) popSheet(this, QVariant::fromValue(*entry));
}

// The sheet may be closed while the picker is open, so after the wait self is tested before any
// member is touched. Leaving the picker without a day keeps the old date.
QCoro::Task<void> AddAdjustmentSheet::pickDate() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<AddAdjustmentSheet> self(this);
  DayPickerAsk ask{.eyebrow = t.dedPickDateEyebrow(),
                   .first = ask_.first,
                   .last = ask_.last,
                   .title = dayText(date_, t),
                   .today = ask_.today,
                   .initial = date_};
  ask.titleOf = [&t](std::optional<QDate> d) -> std::optional<QString> {
    if (!d) return std::nullopt;
    return dayText(*d, t);
  };
  ask.confirmLabelOf = [&t](std::optional<QDate> d) -> std::optional<QString> {
    if (!d) return std::nullopt;
    return t.pickerSetTime(dayText(*d, t));
  };
  auto picking = showGlassDayPicker(this, std::move(ask));
  const std::optional<QDate> day = co_await std::move(picking);
  if (!self || !day) co_return;
  self->setDate(*day);
}

// The ask is taken by value because a coroutine may outlive the caller's statement; it is then
// moved into the new sheet.
QCoro::Task<std::optional<AdjustmentEntry>> showAddAdjustmentSheet(QWidget* context, AdjustmentAsk ask) {
  auto opening = showLiquidGlassSheet<AdjustmentEntry>(context, new AddAdjustmentSheet(std::move(ask)));
  co_return co_await std::move(opening);
}

}  // namespace app
