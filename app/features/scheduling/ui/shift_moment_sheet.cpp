/*
 * Holds one day, hour and minute and lets a month grid, a dial and two typing boxes edit the same
 * fields. An input handler changes the fields and then calls refresh(), which pushes them back to
 * the widgets, so the grid, dial, boxes and confirm label agree. Data flows one way there:
 * refresh() reads the fields and never changes them itself. Confirming pops the sheet with the
 * moment as a UTC QDateTime, and showShiftMomentSheet() turns that into wall time for its caller.
 */
#include "app/features/scheduling/ui/shift_moment_sheet.h"

#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/datetime/time_picker_rules.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QTimeZone>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kBoxHeight = 64;
constexpr double kBoxDigits = 32;
// The painted circle and the press wrapper around it share this size, so the two cover the same
// square.
constexpr int kToggle = 52;

// A function, not a constant, so the theme's amber is looked up again at each paint.
QColor lightAmber() { return AppTheme::alpha(AppTheme::colors().amber, 0.16); }

}  // namespace

// The initialisers lean on the order of the fields in the class: ask_ comes first, so the day and
// time are read from the filled ask_ and not from the moved-from parameter, and day_ comes before
// month_. An initial day of 17 March opens the grid on the month of 1 March. The initial moment is
// taken as given, without clamping it to firstDay and lastDay.
ShiftMomentSheet::ShiftMomentSheet(ShiftMomentAsk ask, QWidget* parent)
    : QWidget(parent), ask_(std::move(ask)), day_(ask_.initial.date()),
      month_(QDate(day_.year(), day_.month(), 1)), hour_(ask_.initial.time().hour()),
      minute_(ask_.initial.time().minute()) {
  setObjectName(QStringLiteral("moment-sheet"));
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(new GlassSheetHeader(
      {.title = ask_.title, .subtitle = ask_.subtitle, .closeKey = QStringLiteral("moment-close")}));

  gridBox_ = new QWidget;
  gridBox_->setObjectName(QStringLiteral("moment-grid"));
  paintBehind(gridBox_, [](QPainter& p, QWidget& self) {
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(self.rect()), 18, AppTheme::colors().surface);
  });
  auto* gl = new QVBoxLayout(gridBox_);
  gl->setContentsMargins(10, 10, 10, 10);
  // The grid takes its arrows when it is made: stepping to the months before and after.
  grid_ = new GlassMonthGrid({.arrows = true, .keyPrefix = QStringLiteral("picker-")});
  gl->addWidget(grid_);
  column->addWidget(gridBox_);
  // Starts on hours, in step with onMinutes_ being false. The callback gives the value under the
  // finger and whether the gesture has ended.
  dial_ = new EtaDial(false, hour_, [this](int value, bool done) { pickOnDial(value, done); });
  dial_->setObjectName(QStringLiteral("moment-dial"));
  column->addWidget(dial_, 0, Qt::AlignHCenter);

  // Hours then minutes, left to right, in every language.
  auto* times = new QWidget;
  times->setLayoutDirection(Qt::LeftToRight);
  auto* row = new QHBoxLayout(times);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The flag given to tapBox() names the box: false for hours, true for minutes. The changed text
  // is ignored because typed() reads the fields itself.
  hourBox_ = new EtaTimeBox({.value = hour_,
                             .boxKey = QStringLiteral("moment-hour-box"),
                             .fieldKey = QStringLiteral("moment-hour-field"),
                             .onTap = [this] { tapBox(false); },
                             .onChanged = [this](const QString&) { typed(); },
                             .height = kBoxHeight,
                             .fontSize = kBoxDigits});
  minuteBox_ = new EtaTimeBox({.value = minute_,
                               .boxKey = QStringLiteral("moment-minute-box"),
                               .fieldKey = QStringLiteral("moment-minute-field"),
                               .onTap = [this] { tapBox(true); },
                               .onChanged = [this](const QString&) { typed(); },
                               .height = kBoxHeight,
                               .fontSize = kBoxDigits});
  auto* colon = new StyledText(QStringLiteral(":"), [] { return AppType::style(600, 30, AppTheme::colors().muted, 1.0); });
  colon->setFixedWidth(18);
  colon->setAlignment(Qt::AlignCenter);
  toggle_ = new QWidget;
  toggle_->setFixedSize(kToggle, kToggle);
  // The painter reads showDial_ when it runs, so a change shows after the update() call in
  // refresh(). The half-pixel inset keeps the one-pixel outline inside the widget: a 52 wide
  // square gets a 51 wide circle, and the pen adds half a pixel on either side.
  paintBehind(toggle_, [this](QPainter& p, QWidget& self) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(showDial_ ? lightAmber() : AppTheme::colors().surface);
    p.setPen(QPen(showDial_ ? AppTheme::colors().amber : AppTheme::colors().hairline, 1));
    p.drawEllipse(r);
    LumoIcon::paint(p, r, LumoGlyph::clockPlain, AppTheme::colors().ink, 22);
  });
  togglePress_ = new PressFeedback(toggle_, PressKind::pill);
  togglePress_->setObjectName(QStringLiteral("moment-dial-toggle"));
  togglePress_->setFixedSize(kToggle, kToggle);
  togglePress_->setOnTap([this] { toggleDial(); });
  // Announced as a checkbox because it switches the dial on and off; refresh() keeps the checked
  // state current.
  setAccessibleRole(togglePress_, QAccessible::CheckBox);
  row->addWidget(hourBox_, 1);
  row->addWidget(colon, 0, Qt::AlignVCenter);
  row->addWidget(minuteBox_, 1);
  row->addSpacing(12);
  row->addWidget(togglePress_, 0, Qt::AlignVCenter);
  column->addWidget(times);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->setSpacing(10);
  // Pops without a value, which the awaiting caller receives as no answer.
  buttons->addWidget(new GlassSheetButton({.label = t.commonCancel(),
                                           .onPressed = [this] { popSheet(this); },
                                           .key = QStringLiteral("moment-cancel")}),
                     36);
  // Left empty here because its label and action depend on the chosen moment; refresh() sets both.
  confirm_ = new GlassSheetButton({});
  buttons->addWidget(confirm_, 64);
  column->addLayout(buttons);
  column->addStretch(1);
  // Must come last: it touches the grid, dial, boxes, toggle and confirm button, so they have to
  // exist by now.
  refresh();
}

// Puts the whole chosen moment on the button, so day and time can be checked before confirming. In
// English, Tuesday 5 March at 07:05 gives "Tue 5 Mar, 07:05" inside the translated text.
QString ShiftMomentSheet::confirmLabel() const {
  return uiTexts(this).etaSetTo(
      formatWallPattern(moment(), QStringLiteral("EEE d MMM, HH:mm"), uiTexts(this).localeName()));
}

// The first tap on the inactive box selects it, and a tap on the box already active starts typing.
// From the opening state at 07:05, one tap on minutes makes them active and a second fills the
// fields with "07" and "05". Once typing, a tap on either box just moves the focus there.
void ShiftMomentSheet::tapBox(bool minuteBox) {
  if (minuteBox != onMinutes_ || typing_) {
    onMinutes_ = minuteBox;
  } else {
    // The fields take the values only now: a later dial pick leaves what was typed.
    typing_ = true;
    hourBox_->setFieldText(twoDigits(hour_));
    minuteBox_->setFieldText(twoDigits(minute_));
  }
  refresh();
  // Focus comes after refresh(), which has by then put the boxes in their typing state.
  if (typing_) (onMinutes_ ? minuteBox_ : hourBox_)->field()->setFocus();
}

// Reads both fields on a change in either one, with 23 and 59 as the upper limits and the held
// values passed along beside them.
void ShiftMomentSheet::typed() {
  hour_ = typedClockValue(hourBox_->field()->text(), 23, hour_);
  minute_ = typedClockValue(minuteBox_->field()->text(), 59, minute_);
  refresh();
}

// The active half decides which field takes the value. Dragging over 8 and 9 sets hour_ to each in
// turn; lifting on 9 makes minutes active, so a following pick of 30 sets minute_. A finished
// minute pick stays on minutes, and a tap on the hour box leads back.
void ShiftMomentSheet::pickOnDial(int value, bool done) {
  if (onMinutes_) {
    minute_ = value;
  } else {
    hour_ = value;
    // The dial turns to minutes only once the finger lifts.
    if (done) onMinutes_ = true;
  }
  refresh();
}

// The sheet is told to follow before the swap between grid and dial changes the layout. Typing
// ends here, while the day, hour, minute and active half stay as they were.
void ShiftMomentSheet::toggleDial() {
  SheetEase::followMe(this);
  showDial_ = !showDial_;
  typing_ = false;
  refresh();
}

void ShiftMomentSheet::refresh() {
  const AppLocalizations& t = uiTexts(this);
  gridBox_->setVisible(!showDial_);
  dial_->setVisible(showDial_);
  // The dial shows just the active half: at 07:05 it gets 7 for hours or 5 for minutes.
  dial_->setState(onMinutes_, onMinutes_ ? minute_ : hour_);
  grid_->setOptions({.month = month_,
                     .first = ask_.firstDay,
                     .last = ask_.lastDay,
                     .today = ask_.today,
                     .picked = day_,
                     .arrows = true,
                     .keyPrefix = QStringLiteral("picker-"),
                     .onPick = [this](QDate day) {
                       // Picking a day and turning the page are separate. With 31 March picked,
                       // moving on to April changes month_ to 1 April while day_ remains 31 March,
                       // and that is still what confirm returns.
                       day_ = day;
                       refresh();
                     },
                     .onMonth = [this](QDate first) {
                       month_ = first;
                       refresh();
                     }});
  hourBox_->setState(hour_, !onMinutes_, typing_);
  minuteBox_->setState(minute_, onMinutes_, typing_);
  // The name tells which half the dial sets, and the checked state tells whether the dial is
  // showing.
  togglePress_->setAccessibleName(onMinutes_ ? t.etaMinute() : t.etaHour());
  setAccessibleChecked(togglePress_, showDial_);
  toggle_->update();
  confirm_->setOptions({.label = confirmLabel(),
                        .onPressed = [this] {
                          // The fields are read at the press, not when the button is set up. UTC
                          // has no clock changes, so a time such as 02:30 is valid on any day. The
                          // value must stay a QDateTime, the type showShiftMomentSheet() waits
                          // for.
                          popSheet(this, QVariant::fromValue(QDateTime(day_, QTime(hour_, minute_), QTimeZone::utc())));
                        },
                        .primary = true,
                        .key = QStringLiteral("moment-confirm")});
}

QCoro::Task<std::optional<WallTime>> showShiftMomentSheet(QWidget* context, ShiftMomentAsk ask) {
  auto opening = showLiquidGlassSheet<QDateTime>(context, new ShiftMomentSheet(std::move(ask)));
  const std::optional<QDateTime> picked = co_await std::move(opening);
  // The answer travels as UTC fields, so no device zone can move it.
  if (!picked) co_return std::nullopt;
  co_return WallTime::fieldsOf(*picked);
}

}  // namespace app
