/*
 * Edits a worker's pay terms: the pay basis with its rates, the date they apply from, a reason and
 * the pay cycle. What is typed is kept as raw text, one string per field, and turned into pence,
 * minutes or counts only when validate(), draft() or a derived hint needs it. There are two ways
 * to update the screen: a choice that changes which controls are shown goes through rebuild(),
 * which replaces the controls, while typing goes through refreshDerived(), which changes only the
 * hints and the cycle's start date. A caller should run validate() before using draft(), since
 * draft() does no checking of its own.
 */
#include "app/features/timesheets/ui/pay_settings_form.h"

#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/money/currency.h"
#include "app/core/money/money.h"
#include "app/core/orgs/org_members.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/pay_sheet_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Writes minutes as decimal hours: 480 gives "8", 450 gives "7.5" and 440 gives "7.33". Two
// decimals are enough to come back unchanged through parseHoursToMinutes: the rounding is off by
// at most 0.005 hours, or 0.3 minutes, and 7.33 * 60 = 439.8 rounds to 440.
QString hoursText(std::optional<int> minutes) {
  if (!minutes) return {};
  if (*minutes % 60 == 0) return QString::number(*minutes / 60);
  // Whole hours have already returned, so the decimals run from .02 to .98 and removing zeros
  // can't leave a bare point at the end.
  QString text = QString::number(*minutes / 60.0, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  return text;
}

// A missing amount becomes empty text, which amountOf() reads back as missing.
QString pounds(std::optional<qint64> pence) { return pence ? penceToDecimalString(*pence) : QString(); }

// Amounts as typed: none when empty or not money.
std::optional<qint64> amountOf(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return parsePounds(trimmed);
}

// Empty, or money of at least 0.
bool badOptionalAmount(const QString& text) {
  if (text.trimmed().isEmpty()) return false;
  const std::optional<qint64> v = amountOf(text);
  // A negative amount parses as money, so the sign needs its own check.
  return !v || *v < 0;
}

// Gives nothing for "" or "2.5", but accepts a sign: "-3" gives -3, so the caller checks the
// range.
std::optional<int> wholeNumber(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? std::optional(n) : std::nullopt;
}

QString dateText(QDate day) {
  return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM yyyy"), uiTexts().localeName());
}

// The style is passed as a function, so the theme's colour is looked up when the text asks for its
// style, not fixed here.
StyledText* label(const QString& text) {
  auto* s = new StyledText(text, [] { return AppType::style(600, 13, AppTheme::colors().muted); });
  return s;
}

StyledText* help(const QString& text) {
  return new StyledText(text, [] { return AppType::style(400, 12.5, AppTheme::colors().faint); });
}

// A white rounded panel with a thin border.
class PlainPanel : public QWidget {
 public:
  PlainPanel() { setAttribute(Qt::WA_StyledBackground, false); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The border pen is 1 wide and centred on the path, so half of it falls outside. With the
    // half-pixel inset, a panel 100 wide has its path from 0.5 to 99.5 and its border from 0 to
    // 100, and no edge is cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, AppTheme::colors().surface);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.drawPath(path);
  }
};

// A tappable line with a calendar glyph, a caption over a date, and a chevron.
QWidget* dateRow(const QString& key, const QString& caption, QDate day, StyledText** valueOut,
                 std::function<void()> onTap) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  row->addWidget(new LumoIcon(LumoGlyph::calendar, 20, AppTheme::colors().accent), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(new StyledText(caption, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); }));
  auto* value = new StyledText(dateText(day), [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  // The value has its own name, apart from the row's, so the shown date can be found separately
  // from the tappable row.
  value->setObjectName(key + QStringLiteral("-date"));
  texts->addWidget(value);
  row->addLayout(texts, 1);
  row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 15, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  // The row's widgets own the value, so the pointer handed out is good only until the row is
  // deleted, which the next rebuild() brings about.
  if (valueOut) *valueOut = value;
  return press;
}

}  // namespace

PaySettingsForm::PaySettingsForm(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("pay-settings-form"));
  perFlat_ = o_.perFlatSection;
  // The form adopts the supplied section, so it stays alive, though hidden, while another basis is
  // shown.
  if (perFlat_) perFlat_->setParent(this);
  if (perFlat_) perFlat_->hide();
  if (!o_.today.isValid()) o_.today = QDate::currentDate();
  effectiveFrom_ = o_.today;
  // These are the starting values for a worker without a profile. A profile overrides them below,
  // but its cycle length, type and anchor only where it has them.
  every_ = QStringLiteral("1");
  if (const auto& p = o_.profile) {
    basis_ = p->payBasis();
    hourly_ = pounds(p->hourlyRate());
    dayRate_ = pounds(p->dayRate());
    underRate_ = pounds(p->underRate());
    overRate_ = pounds(p->overRate());
    salary_ = pounds(p->salary());
    dayHours_ = hoursText(p->dayStandardMinutes());
    under_ = p->underPolicy();
    over_ = p->overPolicy();
    net_ = p->netOverUnder();
    if (p->payCycleN()) every_ = QString::number(*p->payCycleN());
    if (p->payCycleType()) cycleType_ = *p->payCycleType();
    if (p->payCycleAnchor()) anchor_ = p->payCycleAnchor()->date();
  }
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Runs last, since it fills column_ from the values set above.
  rebuild();
}

// Accepts a comma or a point as the decimal mark, so "7,5" and "7.5" both give 450. Empty text,
// text that is no number, and hours outside the range above 0 up to 24 give nothing.
std::optional<int> PaySettingsForm::parseHoursToMinutes(const QString& text) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double hours = t.toDouble(&ok);
  if (!ok || !std::isfinite(hours) || hours <= 0 || hours > 24) return std::nullopt;
  return int(std::round(hours * 60));  // std::round takes halves away from zero
}

// The basis in force. While per-flat pay isn't allowed, a stored per-flat choice counts as hourly,
// but basis_ keeps it, so it returns when setAllowPerFlat(true) is called. Code that needs the
// basis should ask here and not read basis_.
PayBasis PaySettingsForm::basis() const {
  return basis_ == PayBasis::perFlat && !o_.allowPerFlat ? PayBasis::hourly : basis_;
}

QString& PaySettingsForm::textOf(Field field) {
  // Casting const away is allowed because this overload runs only on a non-const form. It keeps
  // the mapping from field to string in one place.
  return const_cast<QString&>(std::as_const(*this).textOf(field));
}

const QString& PaySettingsForm::textOf(Field field) const {
  switch (field) {
    case Field::hourly: return hourly_;
    case Field::dayRate: return dayRate_;
    case Field::dayHours: return dayHours_;
    case Field::underRate: return underRate_;
    case Field::overRate: return overRate_;
    case Field::salary: return salary_;
    case Field::every: return every_;
    case Field::reason: return reason_;
  }
  // Reached only with a value outside the enum, as each listed case returns.
  return reason_;
}

// The hourly rate, in pence, that the day rate and the standard day imply. With 12000 pence and 8
// hours it is 12000 * 60 / 480 = 1500. It is worked out in whole pence and minutes, multiplying
// first so that rounding happens once, in the division.
std::optional<qint64> PaySettingsForm::autoRatePence() const {
  const std::optional<qint64> day = parsePounds(dayRate_.trimmed());
  const std::optional<int> minutes = parseHoursToMinutes(dayHours_);
  // The minutes are tested as well because very small hours round down to none: 0.005 hours is 0.3
  // minutes, which becomes 0 and can't be divided by.
  if (!day || *day < 0 || !minutes || *minutes <= 0) return std::nullopt;
  return divRoundHalfUp(*day * 60, *minutes);
}

// The start date of the cycle. Until a date is chosen or comes from the profile, it is the start
// of the period that contains today, so it moves with the cycle type, the "every" count and the
// week start. draft() saves this date even if nobody picked it.
QDate PaySettingsForm::shownAnchor() const {
  if (anchor_) return *anchor_;
  const PayCadence cadence =
      PayCadence::fallback(std::nullopt, cycleType_, std::nullopt, wholeNumber(every_), o_.today, o_.weekStart);
  return cadence.periodContaining(o_.today).start;
}

// Returns the first problem found, or nothing when the form can be saved. Only the fields of the
// basis in force are checked, so leftover text under another basis doesn't block saving; the cycle
// length is checked for every basis.
std::optional<QString> PaySettingsForm::validate(const AppLocalizations& t) const {
  switch (basis()) {
    case PayBasis::salary: {
      const std::optional<qint64> s = parsePounds(salary_.trimmed());
      // Unlike the hourly rate, a salary is required, though 0 is accepted.
      if (!s || *s < 0) return t.payInvalidSalary();
      break;
    }
    case PayBasis::perDay: {
      const std::optional<qint64> d = parsePounds(dayRate_.trimmed());
      if (!d || *d < 0) return t.payInvalidDayRate();
      if (!parseHoursToMinutes(dayHours_)) return t.payInvalidHours();
      // Both rates are checked whichever rule is chosen: a typed figure is never dropped unseen.
      if (badOptionalAmount(underRate_) || badOptionalAmount(overRate_)) return t.payInvalidCustomRate();
      break;
    }
    case PayBasis::hourly:
      // A blank hourly rate is accepted; draft() reports it through hourlyRateBlank.
      if (badOptionalAmount(hourly_)) return t.peopleRateInvalid();
      break;
    case PayBasis::perFlat:
      break;
  }
  const std::optional<int> n = wholeNumber(every_);
  if (!n || *n < 1) return t.rateCadenceInvalid();
  return std::nullopt;
}

// Fills in the amounts of the other bases too, not just those of the chosen one. A missing amount
// can mean an empty field or text that isn't money, so the Blank flags say which fields were
// really empty. The hourly flag is set only while hourly is the basis in force, whereas the under
// and over flags ignore the basis.
PayTermsDraft PaySettingsForm::draft() const {
  const QString reason = reason_.trimmed();
  return PayTermsDraft{.basis = basis(),
                       .hourlyRate = amountOf(hourly_),
                       .hourlyRateBlank = basis() == PayBasis::hourly && hourly_.trimmed().isEmpty(),
                       .dayRate = amountOf(dayRate_),
                       .dayStandardMinutes = parseHoursToMinutes(dayHours_),
                       .underPolicy = under_,
                       .underRate = amountOf(underRate_),
                       .underRateBlank = underRate_.trimmed().isEmpty(),
                       .overPolicy = over_,
                       .overRate = amountOf(overRate_),
                       .overRateBlank = overRate_.trimmed().isEmpty(),
                       .netOverUnder = net_,
                       .salary = amountOf(salary_),
                       .cycleType = cycleType_,
                       .cycleN = wholeNumber(every_).value_or(1),
                       .cycleAnchor = shownAnchor(),
                       .effectiveFrom = effectiveFrom_,
                       .reason = reason.isEmpty() ? std::nullopt : std::optional(reason)};
}

// For text set by code, not typed. The fields take their text from the form when they are created,
// so a rebuild is what makes the new text visible.
void PaySettingsForm::setText(Field field, const QString& text) {
  textOf(field) = text;
  rebuild();
}
// The text of the other bases stays in its strings, so switching away and back brings it back.
void PaySettingsForm::setBasis(PayBasis basis) {
  basis_ = basis;
  rebuild();
}
void PaySettingsForm::setAllowPerFlat(bool allow) {
  // An unchanged value must not rebuild, as that would replace the field someone may be typing in.
  if (allow == o_.allowPerFlat) return;
  o_.allowPerFlat = allow;
  rebuild();
}
void PaySettingsForm::setUnder(UnderPolicy policy) {
  under_ = policy;
  rebuild();
}
void PaySettingsForm::setOver(OverPolicy policy) {
  over_ = policy;
  rebuild();
}
void PaySettingsForm::setNet(bool net) {
  net_ = net;
  rebuild();
}
void PaySettingsForm::setCycleType(const QString& cycleType) {
  cycleType_ = cycleType;
  rebuild();
}
// From here on the start date is fixed and no longer follows the cycle length, type or week start.
void PaySettingsForm::setAnchor(QDate day) {
  anchor_ = day;
  rebuild();
}
void PaySettingsForm::setEffectiveFrom(QDate day) {
  effectiveFrom_ = day;
  rebuild();
}

// Builds an input tied to one of the form's strings, which gives the starting text and receives
// each change. An empty suffix or a maxLength of 0 leaves that option unset.
QWidget* PaySettingsForm::textField(Field field, const QString& key, UiWords hint, const QString& suffix,
                                    int maxLength) {
  QPointer<PaySettingsForm> self(this);
  GlassPlainField::Options o{.hint = std::move(hint),
                             .fieldKey = key,
                             .keyboard = field == Field::reason ? KeyboardKind::text
                                         : field == Field::every ? KeyboardKind::number
                                                                 : KeyboardKind::decimal,
                             .onChanged =
                                 [self, field](const QString& text) {
                                   // The field calls back later, so the guarded pointer is checked
                                   // before the form is touched.
                                   if (!self) return;
                                   self->textOf(field) = text;
                                   // Typing must not call rebuild(): that would replace this very
                                   // field and lose the focus and cursor.
                                   self->refreshDerived();
                                 },
                             .capitalization = field == Field::reason ? Capitalization::sentences : Capitalization::none,
                             .initial = textOf(field)};
  if (!suffix.isEmpty()) o.suffix = suffix;
  if (maxLength > 0) o.maxLength = maxLength;
  return new GlassPlainField(o);
}

// A captioned amount input with the currency mark in front. It stores its text as typed, like
// textField(), so an unfinished amount such as "12." is kept and not corrected during typing.
QWidget* PaySettingsForm::moneyField(Field field, const QString& key, const QString& caption,
                                     const std::optional<QString>& helpText) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  col->addWidget(label(bareLabel(caption)));
  QPointer<PaySettingsForm> self(this);
  col->addWidget(new GlassPlainField({.hint = storedWords(QStringLiteral("0.00")),
                                      .fieldKey = key,
                                      .keyboard = KeyboardKind::decimal,
                                      .prefix = OrgMoney::affix(),
                                      .onChanged =
                                          [self, field](const QString& text) {
                                            if (!self) return;
                                            self->textOf(field) = text;
                                            self->refreshDerived();
                                          },
                                      .capitalization = Capitalization::none,
                                      .initial = textOf(field)}));
  if (helpText) col->addWidget(help(*helpText));
  return box;
}

// Updates what depends on typed text without replacing a control. The automatic rate hints are
// hidden while the day rate or hours can't give a rate, and the start date is written again
// because a new "every" count can move it.
void PaySettingsForm::refreshDerived() {
  const AppLocalizations& t = uiTexts(this);
  const std::optional<qint64> rate = autoRatePence();
  for (const auto& hint : autoHints_) {
    if (!hint) continue;
    hint->setVisible(rate.has_value());
    if (rate) hint->setText(t.payAutoRateHint(moneyIn(t, *rate)));
  }
  if (anchorText_) anchorText_->setText(dateText(shownAnchor()));
}

// Clears the column and builds it again from the stored values. Widget state that isn't in a
// member, such as focus, is lost, so a new control needs its value kept in the form.
void PaySettingsForm::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  // The supplied section is brought back under the form and hidden first, so it outlives the
  // clearing below and stays out of sight unless its basis is chosen.
  if (perFlat_) {
    perFlat_->hide();
    perFlat_->setParent(this);
  }
  // The column holds only widgets and spacers, never a nested layout, so handling item->widget()
  // is enough to remove what is shown. A layout added straight to column_ would need its own
  // clearing.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != perFlat_) {
      // Out of the tree at once, so nothing finds the old fields before they go.
      w->hide();
      w->setParent(nullptr);
      // Deletion waits for the event loop because a rebuild often starts inside the callback of
      // one of these controls, which must still exist when that callback returns.
      w->deleteLater();
    }
    delete item;
  }
  // The old hints and date text are about to go, so the references to them are dropped before new
  // ones are collected.
  autoHints_.clear();
  anchorText_ = nullptr;
  // The callbacks below outlive this call and carry this guarded pointer, so a late one does
  // nothing once the form is gone.
  QPointer<PaySettingsForm> self(this);
  const QString symbol = currencySymbol(OrgMoney::code());

  column_->addWidget(new GlassSectionLabel(t.payBasisLabel()));
  column_->addSpacing(8);
  // The bases and names are matched by position, so each push to one list needs its partner in the
  // other, in the same order.
  std::vector<PayBasis> bases{PayBasis::hourly};
  QStringList names{t.payBasisHourly()};
  if (o_.allowPerFlat) {
    bases.push_back(PayBasis::perFlat);
    names << t.payBasisPerFlat();
  }
  bases.push_back(PayBasis::perDay);
  names << t.payBasisPerDay();
  bases.push_back(PayBasis::salary);
  names << t.payBasisSalary();
  column_->addWidget(makeGlassSegmented<PayBasis>(
      bases, names, basis(),
      [](const PayBasis& b) {
        switch (b) {
          case PayBasis::hourly: return QStringLiteral("pay-basis-hourly");
          case PayBasis::perFlat: return QStringLiteral("pay-basis-per-flat");
          case PayBasis::perDay: return QStringLiteral("pay-basis-per-day");
          case PayBasis::salary: return QStringLiteral("pay-basis-salary");
        }
        return QString();
      },
      [self](const PayBasis& b) { if (self) self->setBasis(b); }));
  column_->addSpacing(14);

  switch (basis()) {
    case PayBasis::hourly:
      column_->addWidget(moneyField(Field::hourly, QStringLiteral("pay-hourly"), t.peopleRateLabel(), t.peopleRateHelp()));
      break;
    case PayBasis::perFlat:
      // The section is optional; without one, per-flat pay shows no fields of its own.
      if (perFlat_) {
        column_->addWidget(perFlat_);
        // Needed because the section was hidden at the start of the rebuild.
        perFlat_->show();
      }
      break;
    case PayBasis::salary:
      column_->addWidget(moneyField(Field::salary, QStringLiteral("pay-salary"), t.paySalaryLabel(symbol), std::nullopt));
      break;
    case PayBasis::perDay: {
      column_->addWidget(moneyField(Field::dayRate, QStringLiteral("pay-day-rate"), t.payDayRateLabel(symbol), std::nullopt));
      column_->addSpacing(12);
      column_->addWidget(label(t.payDayHoursLabel()));
      column_->addSpacing(6);
      column_->addWidget(textField(Field::dayHours, QStringLiteral("pay-day-hours"), storedWords(QStringLiteral("8")),
                                   t.payDayHoursUnit(), 0));
      column_->addSpacing(4);
      column_->addWidget(help(t.payDayHoursHelp()));
      // Adds one block of title, choice and, if the rule uses a rate, a custom rate field with its
      // hint. Capturing by reference is fine here because the lambda is called only within this
      // function.
      const auto policy = [&](const QString& title, QWidget* segmented, bool showRate, Field rateField,
                              const QString& rateKey) {
        column_->addSpacing(14);
        column_->addWidget(new StyledText(title, [] { return AppType::style(600, 15, AppTheme::colors().inkText); }));
        column_->addSpacing(8);
        column_->addWidget(segmented);
        // A rule that ignores the difference needs no rate, so its field is left out; text typed
        // earlier stays stored, and validate() still checks it.
        if (!showRate) return;
        column_->addSpacing(10);
        column_->addWidget(moneyField(rateField, rateKey, t.payCustomRateLabel(symbol), std::nullopt));
        // Left empty here; the refreshDerived() call at the end writes the text or hides the hint.
        auto* hint = help({});
        hint->setObjectName(rateKey + QStringLiteral("-auto"));
        autoHints_ << hint;
        column_->addSpacing(4);
        column_->addWidget(hint);
      };
      policy(t.payUnderTitle(),
             makeGlassSegmented<UnderPolicy>(
                 {UnderPolicy::ignore, UnderPolicy::deduct}, {t.payUnderIgnore(), t.payUnderDeduct()}, under_,
                 [](const UnderPolicy& v) {
                   return v == UnderPolicy::ignore ? QStringLiteral("pay-under-ignore") : QStringLiteral("pay-under-deduct");
                 },
                 [self](const UnderPolicy& v) { if (self) self->setUnder(v); }),
             under_ == UnderPolicy::deduct, Field::underRate, QStringLiteral("pay-under-rate"));
      policy(t.payOverTitle(),
             makeGlassSegmented<OverPolicy>(
                 {OverPolicy::ignore, OverPolicy::pay}, {t.payOverIgnore(), t.payOverPay()}, over_,
                 [](const OverPolicy& v) {
                   return v == OverPolicy::ignore ? QStringLiteral("pay-over-ignore") : QStringLiteral("pay-over-pay");
                 },
                 [self](const OverPolicy& v) { if (self) self->setOver(v); }),
             over_ == OverPolicy::pay, Field::overRate, QStringLiteral("pay-over-rate"));
      column_->addSpacing(14);
      auto* net = new PlainPanel;
      net->setObjectName(QStringLiteral("pay-net"));
      auto* netCol = new QVBoxLayout(net);
      netCol->setContentsMargins(0, 0, 0, 0);
      netCol->addWidget(new GlassSwitchRow({.title = t.payNetTitle(),
                                            .line = t.payNetSub(),
                                            .value = net_,
                                            .onChanged = [self](bool v) { if (self) self->setNet(v); },
                                            .tapKey = QStringLiteral("pay-net-switch")}));
      column_->addWidget(net);
      break;
    }
  }

  column_->addSpacing(18);
  auto* from = new PlainPanel;
  from->setObjectName(QStringLiteral("pay-effective-from-panel"));
  auto* fromCol = new QVBoxLayout(from);
  fromCol->setContentsMargins(0, 0, 0, 0);
  // No pointer to the date text is kept, because this date changes only through
  // setEffectiveFrom(), which rebuilds the row.
  fromCol->addWidget(dateRow(QStringLiteral("pay-effective-from"), t.payAppliesFrom(), effectiveFrom_, nullptr,
                             [self] { if (self) (void)self->pickEffectiveFrom(); }));
  column_->addWidget(from);
  column_->addSpacing(4);
  column_->addWidget(help(t.payAppliesFromHelp()));

  column_->addSpacing(18);
  column_->addWidget(new GlassSectionLabel(t.punchReasonOptional()));
  column_->addSpacing(8);
  column_->addWidget(textField(Field::reason, QStringLiteral("pay-reason"), &AppLocalizations::punchReasonOptional,
                               {}, 300));
  column_->addSpacing(4);
  column_->addWidget(help(t.rateReasonHelp()));

  column_->addSpacing(18);
  column_->addWidget(new GlassSectionLabel(t.payCadenceTitle()));
  column_->addSpacing(8);
  auto* cadence = new PlainPanel;
  auto* cadCol = new QVBoxLayout(cadence);
  cadCol->setContentsMargins(0, 0, 0, 0);
  cadCol->setSpacing(0);
  auto* everyRow = new QHBoxLayout;
  everyRow->setContentsMargins(14, 8, 14, 8);
  everyRow->setSpacing(10);
  everyRow->addWidget(new StyledText(t.ratePayEvery(), [] { return AppType::style(600, 15, AppTheme::colors().inkText); }), 1,
                      Qt::AlignVCenter);
  // Three characters allow a count up to 999; validate() refuses 0 and blank.
  QWidget* every = textField(Field::every, QStringLiteral("rate-every"), {}, {}, 3);
  every->setFixedWidth(72);
  everyRow->addWidget(every, 0, Qt::AlignVCenter);
  auto* pillBody = new QWidget;
  auto* pillRow = new QHBoxLayout(pillBody);
  pillRow->setContentsMargins(14, 8, 10, 8);
  pillRow->setSpacing(4);
  // A cycle type other than "days" or "months" is shown as weeks.
  const QString unit = cycleType_ == QLatin1String("days")     ? t.rateDays()
                       : cycleType_ == QLatin1String("months") ? t.rateMonths()
                                                               : t.rateWeeks();
  auto* unitText = new StyledText(unit, [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); });
  unitText->setNoWrap(true);
  pillRow->addWidget(unitText);
  pillRow->addWidget(new LumoIcon(LumoGlyph::chevronDown, 14, AppTheme::colors().deepBrass));
  auto* pill = new PressFeedback(pillBody, PressKind::pill);
  pill->setObjectName(QStringLiteral("rate-cycle"));
  pill->setOnTap([self] { if (self) (void)self->pickCycle(); });
  everyRow->addWidget(pill, 0, Qt::AlignVCenter);
  cadCol->addLayout(everyRow);
  cadCol->addWidget(new GlassRule);
  StyledText* anchorValue = nullptr;
  cadCol->addWidget(dateRow(QStringLiteral("rate-anchor"), t.rateAnchorLabel(), shownAnchor(), &anchorValue,
                            [self] { if (self) (void)self->pickAnchor(); }));
  // Kept so that refreshDerived() can rewrite the start date while the count beside it is being
  // typed.
  anchorText_ = anchorValue;
  column_->addWidget(cadence);
  column_->addSpacing(4);
  column_->addWidget(help(t.rateCadenceExplain()));
  // Has to come last: it fills the hints and the date text created above.
  refreshDerived();
}

// Offers the three units. The values are the fixed strings the form stores and compares, while the
// labels are translated. Closing the menu without a choice changes nothing.
QCoro::Task<void> PaySettingsForm::pickCycle() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PaySettingsForm> self(this);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("days"), .label = t.rateDays()},
      {.value = QStringLiteral("weeks"), .label = t.rateWeeks()},
      {.value = QStringLiteral("months"), .label = t.rateMonths()},
  };
  auto asking = showSheetMenu<QString>(this, std::move(entries), t.payCadenceTitle());
  const std::optional<QString> chosen = co_await std::move(asking);
  // The form may be destroyed while the menu is open, so nothing of it is touched after the wait
  // before this check.
  if (self && chosen) self->setCycleType(*chosen);
}

namespace {
// Days can be picked from the start of 2020 to the end of next year; in 2025 that means up to 31
// December 2026. The upper limit follows the system date, while the day marked as today comes from
// the form.
DayPickerAsk payDayAsk(const QString& eyebrow, const QString& title, QDate today, QDate initial) {
  return DayPickerAsk{.eyebrow = eyebrow,
                      .first = QDate(2020, 1, 1),
                      .last = QDate(QDate::currentDate().year() + 1, 12, 31),
                      .title = title,
                      .today = today,
                      .initial = initial};
}
}  // namespace

QCoro::Task<void> PaySettingsForm::pickAnchor() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PaySettingsForm> self(this);
  // The picker opens on the date now shown, even if it was only worked out. Confirming it stores
  // it, and from then on it stays fixed.
  auto picking = showGlassDayPicker(this, payDayAsk(t.payCadenceTitle(), t.rateAnchorLabel(), o_.today, shownAnchor()));
  const std::optional<QDate> day = co_await std::move(picking);
  if (self && day) self->setAnchor(*day);
}

QCoro::Task<void> PaySettingsForm::pickEffectiveFrom() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<PaySettingsForm> self(this);
  auto picking = showGlassDayPicker(this, payDayAsk(t.payBasisLabel(), t.payAppliesFrom(), o_.today, effectiveFrom_));
  const std::optional<QDate> day = co_await std::move(picking);
  // As with the other pickers, a closed picker or a vanished form leaves the date as it was.
  if (self && day) self->setEffectiveFrom(*day);
}

// Ignores days outside 1 to 7 and a day already in use. The week start affects only the worked-out
// start date, so refreshing the texts is enough and the fields keep their focus. A chosen start
// date doesn't move.
void PaySettingsForm::setWeekStart(int weekStart) {
  if (weekStart < 1 || weekStart > 7 || weekStart == o_.weekStart) return;
  o_.weekStart = weekStart;
  refreshDerived();
}

// Gives the form the organisation's week start, at once if it is already known and otherwise when
// it arrives. The value is applied once; later changes to the setting aren't followed.
void followOrgWeekStart(PaySettingsForm* form, pobi::ProviderContainer& container) {
  if (!form) return;
  const auto known = container.read(orgWeekStartProvider);
  if (const int* day = known.valueOrNull()) {
    form->setWeekStart(*day);
    return;
  }
  (void)[](QPointer<PaySettingsForm> f, pobi::ProviderContainer* c) -> QCoro::Task<void> {
    // The form and container come in as parameters, not captures, because parameters are kept in
    // the coroutine while the lambda object is gone after the first wait. After that wait only the
    // guarded form pointer is used.
    try {
      const int day = co_await c->future(orgWeekStartProvider);
      if (f) f->setWeekStart(day);
    } catch (...) {
      // Unreadable settings leave the Monday week.
    }
  }(QPointer<PaySettingsForm>(form), &container);
}

}  // namespace app

