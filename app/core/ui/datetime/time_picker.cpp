/*
 * Holds the chosen time as a 24-hour hour_ and a minute_, whatever clock is displayed, and runs
 * two sheets: the dial and the typed entry. In the dial sheet each callback changes the hour, the
 * minute or the mode and then calls refresh, which rewrites the boxes, the period switch, the dial
 * and the confirm label. The typed entry keeps its own text and hands back a time only when it is
 * valid. That result returns to the dial sheet through setTime, and the final time leaves through
 * popSheet.
 */
#include "app/core/ui/datetime/time_picker.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/time_dial.h"
#include "app/core/ui/datetime/time_picker_rules.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace app {

QCoro::Task<std::optional<QTime>> showGlassTimePicker(QWidget* context, QString eyebrow, QTime initial, QString title,
                                                      std::optional<QString> subtitle) {
  auto* body = new GlassTimePicker(std::move(eyebrow), initial, std::move(title), std::move(subtitle));
  co_return co_await showLiquidGlassSheet<QTime>(context, body);
}

// The callbacks use members that are assigned further down, which works because they run only on a
// tap. The closing refresh comes last since it needs the boxes, the dial and the confirm button,
// and it supplies the texts they were built without.
GlassTimePicker::GlassTimePicker(QString eyebrow, QTime initial, QString title, std::optional<QString> subtitle,
                                 QWidget* parent)
    : QWidget(parent), clock24_(uses24HourClock()), hour_(initial.hour()), minute_(initial.minute()) {
  setObjectName(QStringLiteral("picker-time"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  GlassSheetHeader::Options h;
  h.eyebrow = eyebrow;
  h.title = title;
  h.subtitle = subtitle;
  column->addWidget(new GlassSheetHeader(h));
  column->addSpacing(16);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  hourBox_ = new TimeBox(QStringLiteral("time-hour"), [this] {
    minuteMode_ = false;
    refresh();
  });
  minuteBox_ = new TimeBox(QStringLiteral("time-minute"), [this] {
    minuteMode_ = true;
    refresh();
  });
  auto* colon = new StyledText(QStringLiteral(":"), [] { return AppType::style(600, 40, AppTheme::colors().muted, 1.0); });
  colon->setFixedWidth(22);
  colon->setAlignment(Qt::AlignCenter);
  row->addWidget(hourBox_, 1);
  row->addWidget(colon, 0, Qt::AlignVCenter);
  row->addWidget(minuteBox_, 1);
  if (!clock24_) {
    row->addSpacing(8);
    // The switch doesn't move by itself: the callback turns the period into a new hour_, and
    // refresh then derives the switch's position from that hour.
    period_ = new DayPeriodSwitch(amPmNames(t.localeName()), [this](bool pm) {
      hour_ = hourAfterDayPeriod(hour_, pm);
      refresh();
    });
    row->addWidget(period_, 0, Qt::AlignVCenter);
  }
  // Hours then minutes, left to right, in every language.
  auto* timeRow = new QWidget;
  timeRow->setLayoutDirection(Qt::LeftToRight);
  timeRow->setLayout(row);
  column->addWidget(timeRow);
  column->addSpacing(10);
  auto* hint = new StyledText(t.pickerHourThenMinutes(), [] { return AppType::style(500, 13, AppTheme::colors().muted); });
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  column->addSpacing(12);
  dial_ = new TimeDial(
      clock24_,
      [this](int value) {
        // The dial's value is combined with the period in force before the tap, so picking another
        // hour on a 12-hour clock needs pm() read while hour_ is still the old one. Moving to
        // minute mode afterwards makes refresh replace the hour entries with minutes.
        hour_ = hourFromDial(value, clock24_, pm());
        minuteMode_ = true;
        refresh();
      },
      [this](int value) {
        minute_ = value;
        refresh();
      });
  dial_->setLayoutDirection(Qt::LeftToRight);
  column->addWidget(dial_, 0, Qt::AlignHCenter);
  column->addSpacing(6);
  auto* link = new GlassLinkRow(LumoGlyph::keyboard, t.pickerTypeTime(), [this] { typeTime(); }, QStringLiteral("time-type"));
  column->addWidget(link, 0, Qt::AlignLeading);
  column->addSpacing(10);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  GlassSheetButton::Options cancel;
  cancel.label = t.commonCancel();
  cancel.onPressed = [this] { popSheet(this); };
  cancel.key = QStringLiteral("time-cancel");
  buttons->addWidget(new GlassSheetButton(cancel), 10);
  GlassSheetButton::Options set;
  set.primary = true;
  set.key = QStringLiteral("time-confirm");
  // hour_ and minute_ are read at the press, so this handler stays valid while refresh changes
  // only the label.
  set.onPressed = [this] { popSheet(this, QVariant::fromValue(QTime(hour_, minute_))); };
  set_ = new GlassSheetButton(set);
  buttons->addWidget(set_, 14);
  column->addLayout(buttons);
  refresh();
}

// An invalid time is dropped, since its hour and minute would both be -1. The mode is kept, so the
// box that was active stays active.
void GlassTimePicker::setTime(QTime time) {
  if (!time.isValid()) return;
  hour_ = time.hour();
  minute_ = time.minute();
  refresh();
}

// The picker may be destroyed while the entry sheet is open, and a coroutine doesn't keep its
// object alive. self lives in the coroutine's own frame and turns null in that case, so no member
// may be touched after the await before it is checked. A cancelled entry gives no time and changes
// nothing.
QCoro::Task<void> GlassTimePicker::typeTime() {
  QPointer<GlassTimePicker> self(this);
  const QTime now(hour_, minute_);
  const std::optional<QTime> typed = co_await showTimeEntry(this, now);
  if (self && typed) self->setTime(*typed);
}

void GlassTimePicker::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  hourBox_->setText(hourBoxText(hour_, clock24_));
  hourBox_->setActive(!minuteMode_);
  // Pads to two digits in base 10, so 7 shows as 07.
  minuteBox_->setText(QStringLiteral("%1").arg(minute_, 2, 10, QLatin1Char('0')));
  minuteBox_->setActive(minuteMode_);
  // The switch is built only for a 12-hour clock.
  if (period_) period_->setPm(pm());
  dial_->setTime(minuteMode_, hour_, minute_);
  // Starts from the button's current options so that its key, primary look and handler survive the
  // new label.
  GlassSheetButton::Options set = set_->options();
  set.label = t.pickerSetTime(formatPickedTime(hour_, minute_, clock24_, t.localeName()));
  set_->setOptions(set);
}

// ---- typing a time

namespace {

// The typed form of the time. The two text boxes and pm_ are its only state: value reads them
// afresh each time, check uses the result to give or take away the OK handler, and submit uses it
// to close the sheet.
class TimeEntry : public QWidget {
 public:
  // Hours 12 to 23 count as PM, so noon opens with PM selected.
  TimeEntry(QTime initial, bool clock24) : clock24_(clock24), pm_(initial.hour() > 11) {
    setObjectName(QStringLiteral("time-entry"));
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    GlassSheetHeader::Options h;
    h.title = t.pickerTypeTime();
    column->addWidget(new GlassSheetHeader(h));
    column->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    hour_ = box(QStringLiteral("time-entry-hour"), hourBoxText(initial.hour(), clock24));
    minute_ = box(QStringLiteral("time-entry-minute"), QStringLiteral("%1").arg(initial.minute(), 2, 10, QLatin1Char('0')));
    row->addWidget(hour_, 1);
    row->addWidget(minute_, 1);
    if (!clock24_) {
      period_ = new DayPeriodSwitch(amPmNames(t.localeName()), [this](bool pm) {
        pm_ = pm;
        // The switch only reports taps, so its new position has to be set here. check follows
        // because each change of input refreshes the OK handler.
        period_->setPm(pm);
        check();
      });
      period_->setPm(pm_);
      row->addWidget(period_);
    }
    auto* boxes = new QWidget;
    boxes->setLayoutDirection(Qt::LeftToRight);
    boxes->setLayout(row);
    column->addWidget(boxes);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    GlassSheetButton::Options cancel;
    cancel.label = t.commonCancel();
    cancel.onPressed = [this] { popSheet(this); };
    cancel.key = QStringLiteral("time-entry-cancel");
    buttons->addWidget(new GlassSheetButton(cancel), 10);
    GlassSheetButton::Options ok;
    ok.label = t.commonOk();
    ok.primary = true;
    ok.key = QStringLiteral("time-entry-ok");
    ok_ = new GlassSheetButton(ok);
    buttons->addWidget(ok_, 14);
    column->addLayout(buttons);
    connect(hour_, &QLineEdit::textEdited, this, [this](const QString& text) {
      // Two digits complete the hour, so typing moves on to the minutes with their text selected,
      // ready to be replaced. A single digit stays put, as a second may follow. textEdited fires
      // for the user's edits only, not for text set by code.
      if (text.size() >= 2) {
        minute_->setFocus();
        minute_->selectAll();
      }
      check();
    });
    connect(minute_, &QLineEdit::textEdited, this, [this] { check(); });
    connect(hour_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(minute_, &QLineEdit::returnPressed, this, [this] { submit(); });
    // Gives OK its first handler, as the signals above fire only on later input.
    check();
  }

  // Returns no time for an empty box, because toInt fails on it, or for a number out of range. On
  // a 12-hour clock only 1 to 12 are accepted, so 0 and 13 are refused there.
  [[nodiscard]] std::optional<QTime> value() const {
    bool hOk = false, mOk = false;
    const int h = hour_->text().toInt(&hOk);
    const int m = minute_->text().toInt(&mOk);
    if (!hOk || !mOk || m < 0 || m > 59) return std::nullopt;
    if (clock24_) {
      if (h < 0 || h > 23) return std::nullopt;
      return QTime(h, m);
    }
    if (h < 1 || h > 12) return std::nullopt;
    // The remainder turns 12 into 0 before the period is added: 12 AM gives 0, 12 PM gives 12 and
    // 3 PM gives 15.
    return QTime(h % 12 + (pm_ ? 12 : 0), m);
  }

 protected:
  // Focus is set on showing, once the box can receive it, and selecting the text lets the first
  // digit typed replace the old hour.
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    hour_->setFocus();
    hour_->selectAll();
  }

 private:
  QLineEdit* box(const QString& key, const QString& text) {
    auto* line = new QLineEdit(text);
    line->setObjectName(key);
    line->setAlignment(Qt::AlignCenter);
    line->setMaxLength(2);
    // The pattern also accepts an empty box, so the user can clear it before retyping. It limits
    // the characters, not the range; 99 passes here and is refused by value.
    line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), line));
    line->setFont(AppType::style(600, 30).font);
    line->setMinimumHeight(64);
    return line;
  }
  void check() {
    GlassSheetButton::Options ok = ok_->options();
    ok.onPressed = value() ? std::function<void()>([this] { submit(); }) : std::function<void()>();
    ok_->setOptions(ok);
  }
  void submit() {
    // The check is repeated because Return arrives here directly, without passing through the OK
    // button, and may do so with an empty or out-of-range box. The sheet then stays open.
    if (const auto v = value()) popSheet(this, QVariant::fromValue(*v));
  }
  bool clock24_;
  bool pm_;
  QLineEdit* hour_;
  QLineEdit* minute_;
  DayPeriodSwitch* period_ = nullptr;
  GlassSheetButton* ok_;
};

}  // namespace

QCoro::Task<std::optional<QTime>> showTimeEntry(QWidget* context, QTime initial) {
  auto* body = new TimeEntry(initial, uses24HourClock());
  co_return co_await showLiquidGlassSheet<QTime>(context, body);
}

}  // namespace app
