/*
 * Builds the sheet for one ended shift from its own copy of that shift and hands back the button
 * that was pressed. showShiftEndedSheet creates the widget and waits; the buttons close it through
 * popSheet with a ShiftEndedAction, which becomes the result. The note is the one part that
 * changes while the sheet is open: editNote sets note_ and redraws it through showNote before the
 * save, then puts the old value back if the save throws. While the clock-out still waits, the note
 * row only displays and the done button stands alone.
 */
#include "app/features/timeclock/ui/shift_ended_sheet.h"

#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Five decimals with a dot, whatever the app language, since QString::number ignores the locale:
// 52.1 becomes "52.10000".
QString coordinate(double v) { return QString::number(v, 'f', 5); }

// The dot of a punch row: filled for the clock-in, a ring for the clock-out.
class PunchDot : public QWidget {
 public:
  explicit PunchDot(bool filled) : filled_(filled) { setFixedSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold = AppTheme::colors().accent;
    if (filled_) {
      p.setPen(Qt::NoPen);
      p.setBrush(gold);
      p.drawEllipse(QRectF(1, 1, 10, 10));
    } else {
      p.setPen(QPen(gold, 2));
      p.setBrush(Qt::NoBrush);
      // The 2 px pen straddles the outline, so an ellipse from 2 to 10 paints out to 1 and 11, the
      // same outer size as the filled dot.
      p.drawEllipse(QRectF(2, 2, 8, 8));
    }
  }

 private:
  bool filled_;
};

// Builds one punch row: the dot, then a column with label and time on a shared baseline and the
// place below them. The key names the row and is the stem for the names of its texts, so
// "shift-ended-in" also gives "shift-ended-in-time" and "shift-ended-in-place". The row is
// returned without a parent, so the caller has to hand it to an owner.
QWidget* punchRow(const QString& label, const QString& time, const QString& place, bool filled, const QString& key) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(16, 14, 16, 14);
  h->setSpacing(12);
  h->addWidget(new PunchDot(filled), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* name = new StyledText(label, [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  auto* at = new StyledText(time, [] {
    TextStyle s = AppType::style(600, 16, AppTheme::colors().inkText, 1.2);
    s.tabularFigures = true;
    return s;
  });
  at->setObjectName(key + QStringLiteral("-time"));
  at->setNoWrap(true);
  // The label takes the spare width and the time keeps its own, so a long label gives way before
  // the time does.
  top->addWidget(name, 1, Qt::AlignBaseline);
  top->addWidget(at, 0, Qt::AlignBaseline);
  col->addLayout(top);
  auto* where = new QHBoxLayout;
  where->setSpacing(6);
  where->addWidget(new LumoIcon(LumoGlyph::pin, 14, AppTheme::colors().faint), 0, Qt::AlignTop);
  auto* placeText = new StyledText(place, [] { return AppType::style(400, 13, AppTheme::colors().softInk, 1.35); });
  placeText->setObjectName(key + QStringLiteral("-place"));
  placeText->setMaxLines(2);
  where->addWidget(placeText, 1);
  col->addLayout(where);
  h->addLayout(col, 1);
  return row;
}

}  // namespace

// Tries the sources in order: a skipped location wins over any stored address, a non-empty address
// wins over coordinates, and a dash stands in when either coordinate is absent. With no address,
// latitude 52.1 and longitude 4.3 give "52.10000, 4.30000". The skip is asked of the shift and not
// of one punch, so it gives both rows the same words.
QString ShiftEndedSheet::placeOf(const Shift& shift, const std::optional<QString>& address,
                                 std::optional<double> latitude, std::optional<double> longitude) {
  if (shift.locationSkipped()) return AppLocalizations::of().shiftNoLocation();
  if (address && !address->isEmpty()) return *address;
  if (!latitude || !longitude) return QStringLiteral("—");
  return coordinate(*latitude) + QStringLiteral(", ") + coordinate(*longitude);
}

// The container is kept by reference and has to outlive the sheet. The shift parameter is moved
// from in the initialiser list, so the body must read shift_ and not shift.
ShiftEndedSheet::ShiftEndedSheet(pobi::ProviderContainer& container, Shift shift, bool waits, bool offerEdit,
                                 QWidget* parent)
    : QWidget(parent), container_(container), shift_(std::move(shift)), waits_(waits) {
  setObjectName(QStringLiteral("shift-ended-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  // An empty note counts as no note. note_ is therefore either absent or has text, which showNote
  // and the comparison in editNote rely on.
  if (shift_.note() && !shift_.note()->isEmpty()) note_ = shift_.note();
  const QString locale = t.localeName();

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 4, 20, 20);
  v->setSpacing(14);
  v->addWidget(new GlassSheetHeader(
      {.title = t.shiftEndedTitle(),
       .subtitle = formatWallPattern(shift_.localClockInAt(), QStringLiteral("EEE d MMM"), locale)}));

  // The worked total and its words, wrapping onto two lines when short of room.
  auto* totalRow = new QWidget;
  auto* th = new QHBoxLayout(totalRow);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(10);
  total_ = new StyledText(totalText(), [] {
    TextStyle s = AppType::style(700, 44, AppTheme::colors().inkText, 1.0, -1.2);
    s.tabularFigures = true;
    return s;
  });
  total_->setObjectName(QStringLiteral("shift-ended-total"));
  total_->setShrinkToFit(true);
  auto* hours = new StyledText(t.shiftTotalHoursLabel(), [] { return AppType::style(500, 15, AppTheme::colors().muted); });
  th->addWidget(total_, 0, Qt::AlignBottom);
  th->addWidget(hours, 1, Qt::AlignBottom);
  v->addWidget(totalRow);

  // The clock-out time may be absent; its row then shows a dash in place of the time.
  const std::optional<WallTime> out = shift_.localClockOutAt();
  v->addWidget(new FrameListCard(
      {.rows = {punchRow(t.shiftClockedInRow(), formatWallSkeleton(shift_.localClockInAt(), QStringLiteral("jm"), locale),
                         placeOf(shift_, shift_.clockInAddress(), shift_.clockInLat(), shift_.clockInLng()), true,
                         QStringLiteral("shift-ended-in")),
                punchRow(t.shiftClockedOutRow(),
                         out ? formatWallSkeleton(*out, QStringLiteral("jm"), locale) : QStringLiteral("—"),
                         placeOf(shift_, shift_.clockOutAddress(), shift_.clockOutLat(), shift_.clockOutLng()), false,
                         QStringLiteral("shift-ended-out"))}}));

  noteText_ = new StyledText(QString(), [] { return AppType::style(500, 15, AppTheme::colors().inkText); });
  noteText_->setObjectName(QStringLiteral("shift-ended-note-text"));
  noteText_->setNoWrap(true);
  noteText_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  // The tap handlers below capture this guarded pointer and not the bare this, so a tap that
  // arrives after the sheet is destroyed does nothing.
  QPointer<ShiftEndedSheet> self(this);
  // While the clock-out waits, the row gets an empty handler. editNote tests waits_ as well,
  // because it is public and can be called without the row.
  v->addWidget(new FrameListCard(
      {.rows = {new FrameRow({.title = t.shiftNoteTitle(),
                              .leading = new FrameGlyphWell(LumoGlyph::noteEdit),
                              .trailing = noteText_,
                              .onTap = waits_ ? std::function<void()>() : [self] { if (self) self->editNote(); },
                              .key = QStringLiteral("shift-ended-note")})}}));
  // Fills the label that was created empty above, so it has to come after noteText_ is set.
  showNote();

  if (waits_) {
    auto* waiting = new StyledText(t.syncPending(1), [] { return AppType::style(500, 13, AppTheme::colors().muted); });
    waiting->setObjectName(QStringLiteral("shift-ended-waiting"));
    waiting->setAlignment(Qt::AlignCenter);
    v->addWidget(waiting);
  }

  // Takes up the spare height, which keeps the buttons at the bottom when the sheet is taller than
  // its content.
  v->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  if (!waits_ && offerEdit) {
    buttons->addWidget(new GlassSheetButton({.label = t.commonEdit(),
                                             .onPressed = [self] { if (self) popSheet(self, QVariant::fromValue(ShiftEndedAction::edit)); },
                                             .key = QStringLiteral("shift-ended-edit")}),
                       10);
  }
  // Shares the row with the edit button 13 to 10, so done is the wider one; without the edit
  // button it fills the row.
  buttons->addWidget(new GlassSheetButton({.label = t.commonDone(),
                                           .onPressed = [self] { if (self) popSheet(self, QVariant::fromValue(ShiftEndedAction::done)); },
                                           .primary = true,
                                           .key = QStringLiteral("shift-ended-done")}),
                     13);
  v->addLayout(buttons);
}

// Passes the pause fields along with both punch times, so the figure is made from the whole shift
// record. The constructor writes it into the label once; shift_ does not change after that, so
// nothing refreshes it.
QString ShiftEndedSheet::totalText() const {
  const qint64 minutes =
      shiftDurationMinutes(shift_.clockInAt(), shift_.clockOutAt(), shift_.pausedAt(), shift_.pausedSeconds());
  return formatDuration(AppLocalizations::of(this), minutes);
}

// Draws from note_ alone, so it has to run after each change to note_. An absent note shows the
// left-blank words in the faint colour.
void ShiftEndedSheet::showNote() {
  const AppLocalizations& t = AppLocalizations::of(this);
  noteText_->setText(note_ ? *note_ : t.shiftNoteLeftBlank());
  // Both lambdas capture nothing and so convert to the same function pointer type, which is what
  // lets the conditional choose between them. A capture in either one would stop this from
  // compiling.
  noteText_->setStyle(note_ ? [] { return AppType::style(500, 15, AppTheme::colors().inkText); }
                            : [] { return AppType::style(500, 15, AppTheme::colors().faint); });
}

// Works in the order prompt, compare, show, save. The sheet can be destroyed during either wait,
// so self is tested after each one before a member is touched again.
QCoro::Task<void> ShiftEndedSheet::editNote() {
  if (waits_) co_return;
  QPointer<ShiftEndedSheet> self(this);
  const AppLocalizations& t = AppLocalizations::of(this);
  auto asking = showSheetPrompt(this, {.title = t.shiftNoteTitle(),
                                       .label = t.shiftNoteHint(),
                                       .initial = note_.value_or(QString()),
                                       .minLines = 3,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("shift-note-field"),
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> answer = co_await std::move(asking);
  if (!answer || !self) co_return;
  // A dismissed prompt has already returned above, so an empty answer here means that the member
  // cleared the field: it removes the note.
  const std::optional<QString> next = answer->isEmpty() ? std::nullopt : answer;
  // Unchanged text ends here without a save. This includes a shift with no note whose field was
  // left empty, as both sides are then absent.
  if (next == note_) co_return;
  // Kept for the way back: note_ is overwritten before the save has succeeded.
  const std::optional<QString> before = note_;
  note_ = next;
  showNote();
  // Holds the error beyond the handler, because isPayRefusal and isLockedPeriodError both examine
  // it further down.
  std::exception_ptr failure;
  try {
    auto saving = TimesheetRepository(container_.read(supabaseClientProvider)).setEmployeeNote(shift_.id(), next);
    co_await std::move(saving);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  AppHaptics::failure();
  // Errors that isPayRefusal recognises are left out of crash reporting. This stands before the
  // test of self, so a save that fails after the sheet has closed is still reported.
  if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("shift ended note"), failure);
  if (!self) co_return;
  // Puts back the note as it was before the edit, so the row does not go on showing text that was
  // not saved.
  note_ = before;
  showNote();
  AppFeedback::error(this, isLockedPeriodError(failure) ? t.tsLockedPeriodError() : t.tsNoteSaveFailed());
}

QCoro::Task<std::optional<ShiftEndedAction>> showShiftEndedSheet(QWidget* context, pobi::ProviderContainer& container,
                                                                 Shift shift, bool waits, bool offerEdit) {
  // The template argument names the type that both buttons wrap in their QVariant, so the two have
  // to change together.
  auto showing = showLiquidGlassSheet<ShiftEndedAction>(
      context, new ShiftEndedSheet(container, std::move(shift), waits, offerEdit));
  co_return co_await std::move(showing);
}

}  // namespace app
