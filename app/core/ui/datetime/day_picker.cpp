/*
 * Lets the user choose one calendar day in a sheet, either on a month grid or by typing it into
 * three boxes. The state is picked_, month_, typing_ and error_: grid taps, arrow keys, typed
 * digits and mode switches change some of it and then call refresh(), which pushes it into the
 * header, grid, error line, link and confirm button. body_ shows either the calendar or the boxes,
 * and the pointers into the half not in use are null, which refresh() relies on. A result leaves
 * through popSheet(): a QDate from confirm(), nothing from Cancel.
 */
#include "app/core/ui/datetime/day_picker.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/calendar_rules.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/motion/cross_fade.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

enum class Mark { now, today, picked };

// One legend entry: the mark the grid draws and its label.
QWidget* legendEntry(Mark mark, const QString& label) {
  // Local classes like this one can't carry Q_OBJECT, so they only override painting and have no
  // signals of their own.
  class Sample : public QWidget {
   public:
    explicit Sample(Mark m) : m_(m) { setFixedSize(10, 10); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const AppColorRoles& c = AppTheme::colors();
      switch (m_) {
        case Mark::picked: fillRounded(p, rect(), 5, c.ink); break;
        case Mark::today: fillRounded(p, QRectF(2.5, 2.5, 5, 5), 2.5, c.accent); break;
        // The ring is inset by 0.75, half its 1.5 stroke: 0.75 + 8.5 + 0.75 fills the 10 wide
        // sample.
        case Mark::now: strokeRounded(p, QRectF(0.75, 0.75, 8.5, 8.5), 4.25, c.accent, 1.5); break;
      }
    }

   private:
    Mark m_;
  };
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new Sample(mark), 0, Qt::AlignVCenter);
  auto* text = new StyledText(label, [] { return AppType::style(500, 12.5, AppTheme::colors().muted, 1.2); });
  text->setNoWrap(true);
  row->addWidget(text, 0, Qt::AlignVCenter);
  return w;
}

// A labelled box of digits.
QWidget* dateBox(const QString& key, const QString& label, int maxDigits, QLineEdit** entry) {
  class Box : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      fillRounded(p, r, 14, AppTheme::colors().surface);
      strokeRounded(p, r, 14, AppTheme::colors().hairline, 1);
    }
  };
  auto* w = new QWidget;
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* caption = new StyledText(label.toUpper(), [] { return AppType::style(600, 11.5, AppTheme::colors().muted, 1.2, 0.6); });
  caption->setNoWrap(true);
  column->addWidget(caption);
  auto* box = new Box;
  box->setFixedHeight(56);
  auto* inner = new QVBoxLayout(box);
  inner->setContentsMargins(8, 0, 8, 0);
  auto* line = new QLineEdit;
  line->setObjectName(key);
  line->setFrame(false);
  line->setAlignment(Qt::AlignCenter);
  line->setMaxLength(maxDigits);
  // The validator keeps out everything but the ASCII digits 0 to 9; with maxDigits 2 the pattern
  // is [0-9]{0,2}, so an empty box is acceptable too. The input hint below merely suggests a digit
  // keyboard and enforces nothing.
  line->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), line));
  line->setInputMethodHints(Qt::ImhDigitsOnly);
  line->setAccessibleName(label);
  line->setFont(AppType::style(600, 20).font);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, AppTheme::colors().inkText);
  pal.setColor(QPalette::Highlight, AppTheme::alpha(AppTheme::colors().accent, 0.3));
  line->setPalette(pal);
  inner->addWidget(line);
  column->addWidget(box);
  *entry = line;
  return w;
}

}  // namespace

QCoro::Task<std::optional<QDate>> showGlassDayPicker(QWidget* context, DayPickerAsk ask) {
  auto* body = new GlassDayPicker(std::move(ask));
  // The sheet is awaited for a QDate, the same type confirm() wraps in its QVariant; change both
  // together.
  co_return co_await showLiquidGlassSheet<QDate>(context, body);
}

// Order matters here: picked_ and month_ must be set before buildCalendar() copies them into the
// grid options, and headerSlot_, linkSlot_ and confirm_ must exist before the closing refresh()
// fills them.
GlassDayPicker::GlassDayPicker(DayPickerAsk ask, QWidget* parent) : QWidget(parent), a_(std::move(ask)) {
  setObjectName(QStringLiteral("picker-days"));
  setFocusPolicy(Qt::StrongFocus);
  // A pick always lies inside the bounds: an initial day outside them opens with nothing picked.
  if (a_.initial && dayOffered(*a_.initial, a_.first, a_.last)) picked_ = a_.initial;
  // The month opened is that of `now`, else of `initial`, else of today. With now on 3 March and
  // initial on 10 April the grid opens on March, though 10 April is the pick. An initial day
  // outside the bounds still decides the month when there is no `now`.
  month_ = firstOfMonth(a_.now ? *a_.now : a_.initial ? *a_.initial : a_.today);
  const AppLocalizations& t = AppLocalizations::of(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  headerSlot_ = new QWidget;
  auto* headerLayout = new QVBoxLayout(headerSlot_);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(headerSlot_);
  column->addSpacing(14);
  body_ = new CrossFadeSwitcher(buildCalendar());
  column->addWidget(body_);
  if (a_.typeInstead) {
    column->addSpacing(8);
    linkSlot_ = new QWidget;
    auto* linkLayout = new QVBoxLayout(linkSlot_);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(linkSlot_);
  }
  column->addSpacing(14);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  GlassSheetButton::Options cancel;
  cancel.label = t.commonCancel();
  // Pops without a value, so closing this way yields no day even when one is picked.
  cancel.onPressed = [this] { popSheet(this); };
  cancel.key = QStringLiteral("picker-cancel");
  buttons->addWidget(new GlassSheetButton(cancel), 10);
  GlassSheetButton::Options yes;
  yes.primary = true;
  yes.key = QStringLiteral("picker-confirm");
  // Made without label or action; both depend on the pick, and refresh() supplies them.
  confirm_ = new GlassSheetButton(yes);
  buttons->addWidget(confirm_, 14);
  column->addLayout(buttons);
  refresh();
}

// Builds a new grid from the current state each time the calendar is shown, and points grid_ at
// it. The grid changes neither its month nor its pick by itself: it reports through onPick and
// onMonth, and refresh() passes the new values back with setOptions().
QWidget* GlassDayPicker::buildCalendar() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("grid"));
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  MonthGridOptions o;
  o.month = month_;
  o.first = a_.first;
  o.last = a_.last;
  o.today = a_.today;
  o.now = a_.now;
  o.picked = picked_;
  o.brassPick = a_.brassPick;
  o.arrows = true;
  o.keyPrefix = QStringLiteral("picker-");
  o.onPick = [this](QDate d) {
    picked_ = d;
    refresh();
  };
  o.onMonth = [this](QDate m) {
    month_ = m;
    refresh();
  };
  grid_ = new GlassMonthGrid(o);
  auto* inner = new QWidget;
  auto* innerLayout = new QVBoxLayout(inner);
  innerLayout->setContentsMargins(0, 0, 0, 0);
  innerLayout->setSpacing(10);
  innerLayout->addWidget(grid_);
  // Without a `now` day there is no ring to explain, so the legend is left out.
  if (a_.now) {
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("picker-legend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addStretch(1);
    row->addWidget(legendEntry(Mark::now, t.pickerNow()));
    row->addWidget(legendEntry(Mark::today, t.pickerToday()));
    row->addWidget(legendEntry(Mark::picked, t.pickerNewDay()));
    row->addStretch(1);
    innerLayout->addWidget(legend);
  }
  l->addWidget(new GlassPanel(inner, QMargins(12, 12, 12, 12)));
  return holder;
}

// Builds the boxes and points dayBox_, monthBox_, yearBox_ and errorLine_ at them. The boxes start
// empty; startTyping() fills them.
QWidget* GlassDayPicker::buildTyped() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(dateBox(QStringLiteral("picker-date-day"), t.pickerTypeDay(), 2, &dayBox_), 1);
  row->addWidget(dateBox(QStringLiteral("picker-date-month"), t.pickerTypeMonth(), 2, &monthBox_), 1);
  row->addWidget(dateBox(QStringLiteral("picker-date-year"), t.pickerTypeYear(), 4, &yearBox_), 2);
  column->addLayout(row);
  errorLine_ = new StyledText(QString(), [] { return AppType::style(500, 13.5, AppTheme::colors().danger, 1.35); });
  errorLine_->setObjectName(QStringLiteral("picker-date-error"));
  errorLine_->hide();
  column->addSpacing(10);
  column->addWidget(errorLine_);
  // The days read always day, month, year, so the boxes stand in that order in either direction.
  inner->setLayoutDirection(Qt::LeftToRight);
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("typed"));
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new GlassPanel(inner, QMargins(14, 14, 14, 14)));
  // textEdited fires for the user's edits but not for setText(), so filling the boxes from code
  // neither moves the focus nor runs typed(). Two digits move on to the month: "12" jumps at once,
  // while "5" waits for the user to go on. Selecting the month's text lets the next digit replace
  // it.
  connect(dayBox_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.size() >= 2) {
      monthBox_->setFocus();
      monthBox_->selectAll();
    }
    typed();
  });
  connect(monthBox_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.size() >= 2) {
      yearBox_->setFocus();
      yearBox_->selectAll();
    }
    typed();
  });
  connect(yearBox_, &QLineEdit::textEdited, this, [this] { typed(); });
  return holder;
}

// Swaps the calendar for the boxes, filled with the picked day or else today. Filling in today is
// no pick: picked_ stays empty until an edit makes typed() accept a date.
void GlassDayPicker::startTyping() {
  if (typing_) return;
  const QDate from = picked_ ? *picked_ : a_.today;
  typing_ = true;
  error_.reset();
  body_->switchTo(buildTyped());
  // The grid belongs to the body being switched out; with grid_ null, refresh() leaves it alone.
  grid_ = nullptr;
  dayBox_->setText(QString::number(from.day()));
  monthBox_->setText(QString::number(from.month()));
  yearBox_->setText(QString::number(from.year()));
  SheetEase::followMe(this);
  refresh();
  QPointer<GlassDayPicker> self(this);
  // The focus comes 260 ms later, and by then the user may have gone back to the calendar, which
  // clears typing_ and dayBox_; hence the checks before touching the box.
  QTimer::singleShot(260, this, [self] {
    if (!self || !self->typing_ || !self->dayBox_) return;
    self->dayBox_->setFocus();
    self->dayBox_->selectAll();
  });
}

// Returns to the grid with the last accepted day kept as the pick. The box pointers and errorLine_
// are cleared before refresh() runs, so it doesn't write to the body being switched out, and a
// leftover error is dropped with them.
void GlassDayPicker::backToCalendar() {
  if (!typing_) return;
  if (QWidget* f = focusWidget()) f->clearFocus();
  SheetEase::followMe(this);
  typing_ = false;
  error_.reset();
  dayBox_ = monthBox_ = yearBox_ = nullptr;
  errorLine_ = nullptr;
  body_->switchTo(buildCalendar());
  // Takes the keyboard focus back from the boxes, so the arrow keys and Enter reach
  // keyPressEvent() again.
  setFocus();
  refresh();
}

// Checks all three boxes together after each edit. Unless the date is accepted, picked_ keeps the
// last accepted day, and a message in error_ blocks confirming it. An accepted 5 11 2023 also
// turns month_ to November 2023, where the calendar then opens.
void GlassDayPicker::typed() {
  const TypedDate check = checkTypedDate(dayBox_->text(), monthBox_->text(), yearBox_->text(), a_.first, a_.last);
  error_ = typedDateMessage(check, a_.first, a_.last, AppLocalizations::of(this));
  if (check.state == TypedDate::State::accepted) {
    picked_ = check.date;
    month_ = firstOfMonth(check.date);
  }
  refresh();
}

// Moves the pick by `days` within the bounds; when steppedDay() gives none, nothing changes.
// month_ follows the pick, so a step that lands on 1 February turns the grid from January to
// February.
void GlassDayPicker::step(int days) {
  if (typing_) return;
  const std::optional<QDate> next = steppedDay(picked_, a_.initial, a_.today, days, a_.first, a_.last);
  if (!next) return;
  picked_ = next;
  month_ = firstOfMonth(*next);
  refresh();
}

// Picking the `now` day counts as no change and can't be confirmed. While typing, an error blocks
// too, since picked_ may then differ from what the boxes show.
bool GlassDayPicker::canConfirm() const {
  if (!picked_ || (a_.now && *picked_ == *a_.now)) return false;
  return !(typing_ && error_);
}

// The caller's label wins, even with no day picked; when it returns none, the default applies. The
// condition for "pick a day" matches the first one in canConfirm(). In English the pattern writes
// 3 March 2026 as "Tue 3 Mar".
QString GlassDayPicker::confirmLabel() const {
  if (a_.confirmLabelOf)
    if (const auto label = a_.confirmLabelOf(picked_)) return *label;
  const AppLocalizations& t = AppLocalizations::of(this);
  if (!picked_ || (a_.now && *picked_ == *a_.now)) return t.pickerPickDay();
  return t.pickerMoveTo(formatWallPattern(WallTime(*picked_), QStringLiteral("EEE d MMM"), t.localeName()));
}

// Checks again because Enter comes here directly, without passing the button.
void GlassDayPicker::confirm() {
  if (canConfirm()) popSheet(this, QVariant::fromValue(*picked_));
}

// Brings every widget in line with the state; call it after any change to picked_, month_, typing_
// or error_. It may run often, so the header and the link are rebuilt only when what they show has
// changed.
void GlassDayPicker::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  // Header: rebuilt, as its title and subtitle follow the pick.
  GlassSheetHeader::Options h;
  h.eyebrow = a_.eyebrow;
  h.title = a_.title;
  if (a_.titleOf)
    if (const auto title = a_.titleOf(picked_)) h.title = *title;
  if (a_.subtitleOf) h.subtitle = a_.subtitleOf(picked_);
  // The eyebrow isn't compared, as it comes from a_ and stays the same. The old header is hidden
  // at once because deleteLater() removes it only later, and until then both would take up room in
  // the slot.
  if (!header_ || h.title != shownTitle_ || h.subtitle != shownSubtitle_) {
    if (header_) {
      header_->hide();
      header_->deleteLater();
    }
    header_ = new GlassSheetHeader(h);
    headerSlot_->layout()->addWidget(header_);
    shownTitle_ = h.title;
    shownSubtitle_ = h.subtitle;
  }

  if (grid_) {
    MonthGridOptions o = grid_->options();
    o.month = month_;
    o.picked = picked_;
    grid_->setOptions(o);
  }
  if (errorLine_) {
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
  }
  // linkTyping_ starts empty, which differs from both true and false, so the first refresh()
  // always builds the link.
  if (linkSlot_ && linkTyping_ != typing_) {
    linkTyping_ = typing_;
    while (QLayoutItem* item = linkSlot_->layout()->takeAt(0)) {
      if (item->widget()) {
        item->widget()->hide();
        // Must be deferred: a tap on this very link leads here through startTyping() or
        // backToCalendar(), so its handler is still running. Deleting the item below frees only
        // the layout entry, not the widget.
        item->widget()->deleteLater();
      }
      delete item;
    }
    auto* link = typing_ ? new GlassLinkRow(LumoGlyph::calendar, t.pickerBackToCalendar(), [this] { backToCalendar(); },
                                            QStringLiteral("picker-back-calendar"))
                         : new GlassLinkRow(LumoGlyph::pencil, t.pickerTypeDate(), [this] { startTyping(); },
                                            QStringLiteral("picker-type-date"));
    linkSlot_->layout()->addWidget(link);
    linkSlot_->layout()->setAlignment(link, Qt::AlignLeading);
  }
  GlassSheetButton::Options yes = confirm_->options();
  yes.label = confirmLabel();
  // An empty function takes the action away while the pick can't be confirmed.
  yes.onPressed = canConfirm() ? std::function<void()>([this] { confirm(); }) : std::function<void()>();
  confirm_->setOptions(yes);
}

void GlassDayPicker::keyPressEvent(QKeyEvent* e) {
  // Keys with modifiers go to the base class. The keypad flag is let through, as the Enter key of
  // the number pad carries it.
  if (e->modifiers() & ~Qt::KeypadModifier) return QWidget::keyPressEvent(e);
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // While typing, Enter is consumed without confirming.
    if (!typing_) confirm();
    return;
  }
  if (const auto days = arrowKeyStep(e->key(), layoutDirection()); days && !typing_) {
    step(*days);
    return;
  }
  QWidget::keyPressEvent(e);
}

void GlassDayPicker::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show takes the focus; a later one leaves it where the user put it. The zero
  // timer waits for the event loop, after the current show handling has finished.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  QPointer<GlassDayPicker> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && !self->typing_) self->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace app
