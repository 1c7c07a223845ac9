/*
 * Shows one day of housekeeping and maintenance as a scrolling column of person cards with their
 * flats or jobs. render() takes the data to the screen: it watches the providers, chooses fresh or
 * last complete data, applies the search or need-both filter, writes a BoardCardFeed per
 * housekeeper and lays the sections out. Housekeeper cards are built from their feeds in steps,
 * first down to the view, then from a timer; handyman cards are built at once. Rows rebuild when
 * the key of what they show changes. Taps return through actions_ to coroutines that open sheets.
 */
#include "app/features/housekeeping/ui/admin_live_board_screen.h"

#include "app/core/widgets/ratings/day_rate_link.h"
#include "app/features/housekeeping/ui/board_links.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/logic/elapsed_label.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/widgets/housekeeping/widgets/flat_proofs.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/follow_today.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/stale_veil.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/pause_lines.h"
#include "app/core/ui/workday/pauses_sheet.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/features/housekeeping/logic/board_order.h"
#include "app/features/housekeeping/logic/board_search.h"
#include "app/features/housekeeping/ui/day_builder_link.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>
#include <limits>

namespace app {

namespace {

namespace L = FlatWorkLook;
// Read through a function, so each use takes the colour the theme holds at that moment; a constant
// would keep whatever the first read gave.
QColor kLbAmber() { return AppTheme::colors().accent; }
QColor kLbRed() { return AppTheme::colors().danger; }
const QString kLbDot = QStringLiteral(" \u00b7 ");
constexpr int kLbHighlightMs = 3200;

// Finished wins over the day: a finished flat on a past day keeps the finished colour, while one
// that was left running or never begun turns red once its day is over. Only on today's and later
// boards do the running and not-started colours appear.
QColor lbStatusColour(Progress p, bool isPast) {
  if (p == Progress::finished) return L::boardFinished();
  if (isPast) return kLbRed();
  return p == Progress::inProgress ? kLbAmber() : L::boardNotStarted();
}

QString lbClock(const pobi::Instant& at, const QString& zone, const AppLocalizations& t) {
  return formatViewerInstant(at, t.localeName(), zone, QStringLiteral("HH:mm"));
}

pobi::Instant lbNowUtc() { return pobi::Instant::now(); }

// Cuts off the seconds rather than rounding: 44 min 59 s counts as 44, so a comparison with a
// usual time of 45 minutes turns only at the full minute.
qint64 lbWholeMinutes(std::chrono::microseconds d) { return std::chrono::duration_cast<std::chrono::minutes>(d).count(); }

// A job's progress on the flats' scale.
Progress lbProgressOf(JobProgress p) {
  switch (p) {
    case JobProgress::notStarted: return Progress::notStarted;
    case JobProgress::inProgress: return Progress::inProgress;
    case JobProgress::finished: return Progress::finished;
  }
  // Reached only by a value outside the enum, which then counts as not started.
  return Progress::notStarted;
}

// The status circle at the start of a row: a tick when finished, a ring and dot while under way, a
// dashed ring before the start.
void lbPaintCircle(QPainter& p, const QRectF& circle, Progress progress, bool flagged, const QColor& status) {
  if (progress == Progress::finished) {
    fillRounded(p, circle, 11, flagged ? AppTheme::colors().dangerWell : L::boardDoneDisc());
    LumoIcon::paint(p, circle, LumoGlyph::tickBold, L::boardMutedName(), 12);
  } else if (progress == Progress::inProgress) {
    p.setPen(QPen(status, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen width, since Qt centres a stroke on its path; without it half of the 2
    // pixel ring would fall outside the circle's box.
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    fillRounded(p, QRectF(circle.center() - QPointF(4, 4), QSizeF(8, 8)), 4, status);
  } else {
    QPen pen(status, 1.5);
    // Qt measures dashes in pen widths, so the wanted pixels are divided by the pen's 1.5: a dash
    // of 3 pixels and a gap of 2.
    pen.setDashPattern({3 / 1.5, 2 / 1.5});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
  }
}

// The frame every row shares: the muted or hover wash, the hairline on top and, while under way or
// flagged, the bar on the leading edge.
void lbPaintRowFrame(QPainter& p, const QWidget& row, Progress progress, bool flagged, bool hover, const QColor& status) {
  const QRectF all(row.rect());
  const bool finished = progress == Progress::finished;
  const bool rtl = row.layoutDirection() == Qt::RightToLeft;
  // A finished row without a flag keeps its muted wash under the pointer too; the hover tint shows
  // only on the other rows.
  if (finished && !flagged) p.fillRect(all, L::chipIdle());
  else if (hover) p.fillRect(all, AppTheme::hoverTint());
  p.fillRect(QRectF(all.left(), all.top(), all.width(), 1), finished ? AppTheme::colors().strongHairline : AppTheme::colors().hairline);
  // A flag takes the bar's colour over from the status, so a flagged row gets a red bar whether it
  // is running, finished or not started.
  if (progress == Progress::inProgress || flagged)
    p.fillRect(rtl ? QRectF(all.right() - 3, all.top(), 3, all.height()) : QRectF(all.left(), all.top(), 3, all.height()),
               flagged ? AppTheme::colors().danger : status);
}

// Margins of a row's body, which starts past the status circle on the leading side.
QMargins lbBodyMargins(const QWidget* row, int top, int bottom) {
  // The 46 on the leading side is the circle's 14 offset and 22 width plus a gap of 10. The sides
  // are swapped by hand here, so callers must ask again when the layout direction changes, as the
  // rows do in changeEvent.
  return row->layoutDirection() == Qt::RightToLeft ? QMargins(14, top, 46, bottom) : QMargins(46, top, 14, bottom);
}

// A small pill button under a finished row.
class LbRowPill : public QWidget {
 public:
  // onTap is called without a check, so it must hold a function. A given border also makes the
  // outline thicker, which marks the one action that is still to be done.
  LbRowPill(LumoGlyph glyph, QColor glyphColour, const QString& label, std::function<void()> onTap,
          std::optional<QColor> border = std::nullopt)
      : glyph_(glyph), colour_(std::move(glyphColour)), label_(label), onTap_(std::move(onTap)), border_(border) {
    setFixedHeight(30);
    // The 48 covers what paintEvent takes around the label: 34 on the glyph's side, 12 at the
    // other end and the 0.75 inset on both sides, 47.5 in all. Changing the text insets there
    // means changing this number too.
    setFixedWidth(int(textWidth(style(), label) + 48));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    fillRounded(p, r, r.height() / 2, hover_ ? mixColors(AppTheme::colors().surface, kLbAmber(), 0.06) : AppTheme::colors().surface);
    strokeRounded(p, r, r.height() / 2, border_.value_or(AppTheme::colors().hairline), border_ ? 1.3 : 1.0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The painter does not mirror coordinates for right to left, so the glyph's box is worked out
    // from the right edge in that case, and the text insets below trade places with it.
    const QRectF g = rtl ? QRectF(r.right() - 30, r.top(), 18, r.height()) : QRectF(r.left() + 12, r.top(), 18, r.height());
    LumoIcon::paint(p, g, glyph_, colour_, 14, std::nullopt, layoutDirection());
    const TextStyle s = style();
    p.setFont(fontFor(s, label_));
    p.setPen(s.color);
    const QRectF text = rtl ? r.adjusted(12, 0, -34, 0) : r.adjusted(34, 0, -12, 0);
    // The side is already chosen by hand; AlignAbsolute keeps Qt from swapping left and right a
    // second time in a right-to-left layout.
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, label_);
    paintFocusRing(p, this, QRectF(rect()), height() / 2.0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The test lets a user cancel by dragging off the pill.
    if (rect().contains(e->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) return onTap_();
    QWidget::keyPressEvent(e);
  }
  void enterEvent(QEnterEvent*) override { hover_ = true, update(); }
  void leaveEvent(QEvent*) override { hover_ = false, update(); }

 private:
  static TextStyle style() { return AppType::style(600, 13, AppTheme::colors().inkText); }
  LumoGlyph glyph_;
  QColor colour_;
  QString label_;
  std::function<void()> onTap_;
  std::optional<QColor> border_;
  bool hover_ = false;
};

// Empties a layout with its nested layouts. Widgets are hidden at once but deleted only when
// control is back in the event loop, because the call may come from a tap handler of one of those
// very widgets. Hiding keeps them from showing over the new content until then. Deleting the item
// also frees spacers and the nested layout objects.
void lbClearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    if (QLayout* inner = item->layout()) lbClearLayout(inner);
    delete item;
  }
}

// The first match of the query in the text, or none.
std::optional<std::pair<int, int>> lbMatchOf(const QString& text, const QString& query) {
  // An empty query would match at position 0 with length 0, so it is turned away first.
  if (query.isEmpty()) return std::nullopt;
  // Only the text is lowered here. The query must arrive trimmed and in lower case, as render()
  // prepares it; a capital letter in it would never match.
  const int at = int(text.toLower().indexOf(query));
  if (at < 0) return std::nullopt;
  return std::make_pair(at, int(query.size()));
}

// Draws a line of text with its first match of the query on an amber wash; elided to the width.
void lbDrawTinted(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text, const QString& query, bool rtl) {
  const QFont font = fontFor(style, text);
  const QFontMetricsF fm(font);
  // The match is looked up in the shortened text, not the full one, so the wash cannot land beyond
  // what is drawn. A match that the ellipsis cut away gets no wash.
  const QString shown = fm.elidedText(text, Qt::ElideRight, box.width());
  // The wash is placed by the width of the text before the match: for "Flat 12" and the query "12"
  // the match is at 5 with length 2, so it starts after the width of "Flat ". That sum holds from
  // the left edge only, so right-to-left lines are drawn without it.
  if (const auto m = lbMatchOf(shown, query); m && !rtl) {
    const double x0 = fm.horizontalAdvance(shown.left(m->first));
    const double w = fm.horizontalAdvance(shown.mid(m->first, m->second));
    fillRounded(p, QRectF(box.left() + x0 - 1, box.top() + 1, w + 2, box.height() - 2), 3, AppTheme::alpha(kLbAmber(), 0.16));
  }
  p.setFont(font);
  p.setPen(style.color);
  p.drawText(box, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, shown);
}

}  // namespace

// ---- last seen

QString lastSeenLine(const AppLocalizations& t, QDate day, const QList<Shift>& shifts, const Profile* profile,
                     QDate today, const QString& zone) {
  // Without a profile there is nobody to match shifts against and the list stays empty, which
  // leads to the not-seen texts below.
  QList<Shift> mine;
  if (profile)
    for (const Shift& s : shifts)
      if (s.workerId() == profile->id()) mine.append(s);
  const auto timeOf = [&](const pobi::Instant& at) {
    return formatWallPattern(OrgClock::inZone(at, zone), QStringLiteral("HH:mm"), t.localeName());
  };
  QString line;
  // A past day is told from that day's shifts alone; the profile's last-seen moment says nothing
  // about it, as the person may have been back since.
  if (day < today) {
    std::optional<pobi::Instant> last;
    for (const Shift& s : mine) {
      // A shift without a clock-out counts by its clock-in. With shifts of 08:00 to 12:00 and one
      // begun at 13:00 that was never ended, the line says 13:00.
      const pobi::Instant at = s.clockOutAt().value_or(s.clockInAt());
      if (!last || *last < at) last = at;
    }
    return last ? t.boardLastSeen(timeOf(*last)) : t.boardNotSeenThatDay();
  }
  if (!profile || !profile->lastSeenAt()) line = t.boardNotSeenToday();
  else {
    const pobi::Instant seen = *profile->lastSeenAt();
    // Counted on the clock the time is written in: the organisation's date may already be a day on.
    const qint64 days = OrgClock::inZone(seen, zone).date().daysTo(orgDateNow(zone));
    // Zero or less is today: a stamp slightly ahead of this device's clock gives a negative count
    // and must not end up in the dated text. One day back reads as yesterday, and two or more get
    // the date as well as the time.
    if (days <= 0) line = t.boardLastSeen(timeOf(seen));
    else if (days == 1) line = t.boardLastSeenYesterday(timeOf(seen));
    else
      line = t.boardLastSeenOn(formatWallPattern(OrgClock::inZone(seen, zone), QStringLiteral("d MMM"), t.localeName()),
                               timeOf(seen));
  }
  // Only added when the board shows today itself. A later day passes the past-day branch and gets
  // the last-seen line, but a shift running now says nothing about that day.
  if (day == today && std::any_of(mine.begin(), mine.end(), [](const Shift& s) { return s.status() == ShiftStatus::active; }))
    line += kLbDot + t.homeOnTheClock();
  return line;
}

// ---- flat row

BoardFlatRow::BoardFlatRow(BoardFlatInput input, const Actions* actions, QWidget* parent)
    : QWidget(parent), in_(std::move(input)), actions_(actions) {
  setObjectName(QStringLiteral("board-flat-") + in_.flat.id);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Only the buttons, pauses and signatures under the row are child widgets. The name, status,
  // flag and times are painted by paintEvent, and build() reserves room for them through the
  // layout's top margin.
  extras_ = new QWidget(this);
  auto* col = new QVBoxLayout(extras_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(46, 0, 14, 0);
  l->setSpacing(0);
  l->addWidget(extras_);
  build();
}

// Joins what the row shows into one text, which setInput compares to decide whether to rebuild. A
// new field that is painted or built into the row has to be added here as well, or a change in it
// alone would leave the old content standing.
QString BoardFlatRow::keyOf() const {
  const AssignmentFlat& f = in_.flat;
  const auto stamp = [](const std::optional<pobi::Instant>& at) { return at ? QString::number(at->epochMicros()) : QString(); };
  // Running times move every minute, so the minute is part of what a running row shows; so does a
  // pause still running.
  const bool pauseRuns = std::any_of(in_.pauses.begin(), in_.pauses.end(), [](const WorkPause& p) { return !p.resumedAt; });
  // The minute is 0 for a row at rest, so the minute timer's renders leave it untouched. A running
  // flat gets a new key each minute, which rebuilds it and moves its elapsed time on.
  const qint64 minute = f.progress == Progress::inProgress || pauseRuns ? QDateTime::currentSecsSinceEpoch() / 60 : 0;
  QStringList pauseKeys;
  // A pause without a length gets -1, which keeps it apart from a pause of zero seconds; the
  // resumed stamp changes the key when the pause ends.
  for (const WorkPause& p : in_.pauses) pauseKeys << p.id + stamp(p.resumedAt) + QString::number(p.seconds.value_or(-1));
  const QString pausesKey = pauseKeys.join(QLatin1Char(','));
  return QStringList{QString::number(int(f.progress)), stamp(f.startedAt), stamp(f.finishedAt), stamp(f.pausedAt),
                     QString::number(f.pausedSeconds), QString::number(f.checklistTicked), QString::number(f.checklistIssues),
                     QString::number(f.checklistTotal), f.workerNote.value_or(QString()), f.flatId.value_or(QString()),
                     f.check ? stamp(f.check->checkedAt) + stamp(f.check->fixedAt) + QString::number(int(f.check->verdict)) : QString(),
                     QString::number(f.proofCount), QString::number(int(f.occupancy)), in_.zone, QString::number(in_.isPast),
                     in_.query, QString::number(in_.usualMinutes.value_or(-1)), QString::number(in_.canCheck),
                     in_.signedByOther.value_or(QString()), QString::number(minute),
                     f.flat ? f.flat->name() : f.buildingLabel.value_or(QString()), pausesKey}
      .join(QLatin1Char('|'));
}

// The input is stored before the keys are compared, so a tap passes on the newest flat even when
// nothing is rebuilt. Returns whether the row was built again.
bool BoardFlatRow::setInput(BoardFlatInput input) {
  in_ = std::move(input);
  if (keyOf() == shownKey_) return false;
  build();
  return true;
}

QString BoardFlatRow::statusText() const {
  const AppLocalizations& t = uiTexts(this);
  switch (in_.flat.progress) {
    // A finished row has no label, as the tick in its circle already tells it; paintEvent then
    // gives the label no width and the name gets the room.
    case Progress::finished: return {};
    case Progress::notStarted: return t.progressNotStarted();
    case Progress::inProgress: return in_.flat.pausedAt ? t.progressPaused() : t.progressInProgress();
  }
  return {};
}

// Finished pauses count from a full minute, the same limit from which timesText mentions them, so
// 45 seconds in total do not make the line tappable. A pause under way counts from its first
// second.
bool BoardFlatRow::hasPauses() const {
  const AssignmentFlat& f = in_.flat;
  return f.pausedSeconds >= 60 || (f.progress == Progress::inProgress && f.pausedAt.has_value());
}

QString BoardFlatRow::flagText() const {
  const AppLocalizations& t = uiTexts(this);
  const AssignmentFlat& f = in_.flat;
  // An open check comes before the general attention badge, and the row shows one of the two.
  // faceHeight, paintEvent and the tap test all rely on there being at most one flag line.
  if (f.checkOpen()) return (t.flatCheckedLabel() + kLbDot + t.flatCheckRemarkCount(f.check->remarkCount())).toUpper();
  if (f.needsAttention()) return t.badgeNeedsAttention().toUpper();
  return {};
}

// Builds the line under the name from the state of the flat. An unfinished flat gives, in this
// order, never finished on a past day, paused since, or under way; a finished one gives start and
// end, the time taken and the pauses. It is empty only when the flat was not started, which is why
// faceHeight can go by startedAt.
QString BoardFlatRow::timesText() const {
  const AppLocalizations& t = uiTexts(this);
  const AssignmentFlat& f = in_.flat;
  if (!f.startedAt) return {};
  const pobi::Instant now = lbNowUtc();
  qint64 pausedSecs = f.pausedSeconds;
  // pausedSeconds leaves out the pause still running, so that part is added from its start until
  // now, held at zero in case the stamp lies ahead of this clock. With 40 seconds stored and 30
  // running the sum is 70, and the suffix appears.
  if (f.pausedAt) pausedSecs += std::max<qint64>(0, (now.epochMicros() - f.pausedAt->epochMicros()) / 1'000'000);
  const QString pausedSuffix = pausedSecs >= 60 ? t.shiftPausedTotal(elapsedLabel(t, std::chrono::seconds(pausedSecs))) : QString();
  const auto withPaused = [&](QString s) { return pausedSuffix.isEmpty() ? s : s + kLbDot + pausedSuffix; };
  if (f.progress != Progress::finished || !f.finishedAt) {
    // On a past day the elapsed time would go on counting up to now, so only the start is named.
    if (in_.isPast) return t.boardStartedNeverFinished(lbClock(*f.startedAt, in_.zone, t));
    const auto worked = f.activeElapsed(now).value_or(std::chrono::microseconds(0));
    if (f.progress == Progress::inProgress && f.pausedAt)
      return t.boardPausedSoFar(lbClock(*f.pausedAt, in_.zone, t), elapsedLabel(t, worked));
    return withPaused(t.boardInSoFar(lbClock(*f.startedAt, in_.zone, t), elapsedLabel(t, worked)));
  }
  QString out = lbClock(*f.startedAt, in_.zone, t) + QStringLiteral(" \u2192 ") + lbClock(*f.finishedAt, in_.zone, t);
  if (const auto took = f.duration()) {
    const qint64 minutes = lbWholeMinutes(*took);
    // The usual time is named only when it was exceeded: 65 minutes against a usual 50 shows both,
    // 50 against 50 shows the time alone.
    if (in_.usualMinutes && *in_.usualMinutes < minutes)
      out += kLbDot + t.boardTookUsual(formatDuration(t, minutes, true), formatDuration(t, *in_.usualMinutes, true));
    else out += kLbDot + formatDuration(t, minutes, true);
  }
  return withPaused(out);
}

// Height of the painted part: 12 above the name line of 22, then 18 each for a flag line and a
// times line, and 6 below. A started flat with a flag comes to 76, a plain unstarted one to 40.
// The same steps are used in paintEvent and in the tap test, so the three have to change together.
int BoardFlatRow::faceHeight() const {
  int h = 12 + 22;
  if (!flagText().isEmpty()) h += 18;
  if (in_.flat.startedAt) h += 18;
  return h + 6;
}

// Rebuilds the widgets under the painted lines and sets the margins that make room for those
// lines. Called from the constructor and from setInput when the key changed; paintEvent covers the
// rest from in_.
void BoardFlatRow::build() {
  ++builds_;
  // Taken at the start of the build, so the next setInput compares against the content about to be
  // made.
  shownKey_ = keyOf();
  const AppLocalizations& t = uiTexts(this);
  const AssignmentFlat& f = in_.flat;
  lbClearLayout(extras_->layout());
  auto* col = static_cast<QVBoxLayout*>(extras_->layout());
  const bool finished = f.progress == Progress::finished;
  if (!in_.pauses.isEmpty()) {
    auto* lines = new PauseLines(in_.pauses, in_.zone);
    lines->setObjectName(QStringLiteral("board-pause-lines-") + f.id);
    col->addWidget(lines);
    if (!finished) col->addSpacing(4);
  }
  if (finished) {
    // The rate link has a line of its own, so the actions keep their room on a phone.
    auto* rateLine = new QHBoxLayout;
    rateLine->setContentsMargins(0, 0, 0, 0);
    rateLine->addWidget(new DayRateLink({.day = in_.day,
                                        .orgId = f.orgId,
                                        .title = f.placeName(t),
                                        .workDate = f.finishedAt,
                                        .target = {.assignmentFlatId = f.id, .workerId = in_.housekeeperId},
                                        .key = QStringLiteral("rate-flat-") + f.id,
                                        .providers = in_.providers}));
    rateLine->addStretch(1);
    col->addLayout(rateLine);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The handlers capture this copy. A reference into in_ would change under them when setInput
    // stores the next input without a rebuild.
    const AssignmentFlat flat = f;
    if (f.proofCount > 0 && actions_->photos) {
      auto* photos = new LbRowPill(LumoGlyph::photos, kLbAmber(), t.boardPhotos(), [this, flat] { actions_->photos(flat); });
      photos->setObjectName(QStringLiteral("board-photos-") + f.id);
      actions->addWidget(photos);
    }
    // The two pills exclude each other: without a check, a viewer who may sign gets the outlined
    // action; with one, the plain pill opens that check, also for a viewer who may not sign.
    if (in_.canCheck && !f.check) {
      auto* pill = new LbRowPill(LumoGlyph::tickRing, kLbAmber(), t.boardCheckAction(), [this, flat] { actions_->check(flat); }, kLbAmber());
      pill->setObjectName(QStringLiteral("board-check-") + f.id);
      actions->addWidget(pill);
    }
    if (f.check) {
      auto* link = new LbRowPill(LumoGlyph::tickBold, kLbAmber(), t.flatCheckedLabel(), [this, flat] { actions_->check(flat); });
      link->setObjectName(QStringLiteral("board-checked-") + f.id);
      actions->addWidget(link);
    }
    actions->addStretch(1);
    auto* reopen = new LbRowPill(LumoGlyph::reopen, AppTheme::colors().darkGrey, t.jobReopen(), [this, flat] { actions_->reopen(flat); });
    reopen->setObjectName(QStringLiteral("board-reopen-") + f.id);
    actions->addWidget(reopen);
    col->addLayout(actions);
    if (f.check) {
      auto* signature = new SignatureLine({.verb = t.checkSignedLabel(), .at = f.check->checkedAt.toDateTime(), .glyph = LumoGlyph::tickAll});
      signature->setObjectName(QStringLiteral("board-check-signature-") + f.id);
      col->addWidget(signature);
    }
    // Set by render() only when someone other than the round's housekeeper finished the flat. The
    // finish time may be missing, and the line is then made without one.
    if (in_.signedByOther)
      col->addWidget(new SignatureLine({.verb = t.signatureFinished(), .name = in_.signedByOther,
                                        .at = f.finishedAt ? std::optional<QDateTime>(f.finishedAt->toDateTime()) : std::nullopt,
                                        .glyph = LumoGlyph::personRing}));
    col->addSpacing(4);
  }
  // Hidden when the row has neither actions nor pauses, so the empty holder takes no height from
  // the column.
  extras_->setVisible(finished || !in_.pauses.isEmpty());
  // Parts that are empty leave double spaces in the joined text; simplified() closes them, so a
  // screen reader gets one clean line.
  setAccessibleName(QStringList{f.placeName(t), statusText(), flagText(), timesText()}.join(QLatin1Char(' ')).simplified());
  // The top margin pushes the child widgets below the painted lines. It depends on the flag and
  // times lines, so it has to be set again on each build.
  layout()->setContentsMargins(lbBodyMargins(this, faceHeight(), finished || !in_.pauses.isEmpty() ? 10 : 4));
  updateGeometry();
  update();
}

// Paints the lines above the child widgets in left-to-right coordinates and sends each box through
// mirror for right to left. The first line is filled from both ends: the status label takes its
// width at the far end, then the name gets what the tag leaves over.
void BoardFlatRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppLocalizations& t = uiTexts(this);
  const AssignmentFlat& f = in_.flat;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const bool finished = f.progress == Progress::finished;
  const bool flagged = f.needsAttention() || f.checkOpen();
  // A finished flat that needs someone keeps the strong name style, so it does not fade away among
  // the finished ones.
  const bool muted = finished && !flagged;
  const QColor status = lbStatusColour(f.progress, in_.isPast);
  const QRectF all(rect());
  lbPaintRowFrame(p, *this, f.progress, flagged, hover_, status);
  // Flips a box across the row: in a row 400 wide, the circle at 14 with width 22 ends at 36 and
  // moves to 400 - 36 = 364.
  const auto mirror = [&](QRectF r) { return rtl ? QRectF(all.width() - r.right(), r.top(), r.width(), r.height()) : r; };
  lbPaintCircle(p, mirror(QRectF(14, 12, 22, 22)), f.progress, flagged, status);
  // The status label at the end of the first line.
  const QString label = statusText();
  const TextStyle labelStyle = AppType::style(600, 13, status);
  const double labelW = label.isEmpty() ? 0 : textWidth(labelStyle, label) + 8;
  if (!label.isEmpty()) {
    p.setFont(fontFor(labelStyle, label));
    p.setPen(labelStyle.color);
    p.drawText(mirror(QRectF(all.width() - 14 - labelW, 12, labelW, 22)), Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute, label);
  }
  // The name line: building glyph, place name, occupancy tag.
  double x = 46;
  const double right = all.width() - 14 - labelW;
  // A place that stands for a building part rather than a flat gets the building glyph, and the
  // name starts 22 further in to clear it.
  if (f.buildingOptionId && !f.flatId) {
    LumoIcon::paint(p, mirror(QRectF(x, 12, 18, 22)), LumoGlyph::building, AppTheme::colors().muted, 15);
    x += 22;
  }
  const TextStyle nameStyle = muted ? AppType::style(500, 15, L::boardMutedName()) : AppType::style(600, 15, AppTheme::colors().inkText);
  QString tag;
  double tagW = 0;
  const TextStyle tagStyle = AppType::style(500, 12, muted ? L::boardFinished() : AppTheme::colors().softInk);
  // The occupancy tag belongs to flats only; with a building option the tag width stays 0 and the
  // name may use that room.
  if (!f.buildingOptionId) {
    tag = OccupancyX::label(f.occupancy, t);
    tagW = textWidth(tagStyle, tag) + 16;
  }
  const QString name = f.placeName(t);
  // The name is cut before the tag is. In a row 400 wide with a label of 80 and a tag of 60, the
  // name gets at most 400 - 14 - 80 - 46 - (60 + 8) = 192. On a very narrow row the limit is held
  // at 0, since a negative width would make a broken box.
  const double nameW = std::min(textWidth(nameStyle, name) + 2, std::max(0.0, right - x - (tagW > 0 ? tagW + 8 : 0)));
  lbDrawTinted(p, mirror(QRectF(x, 12, nameW, 22)), nameStyle, name, in_.query, rtl);
  if (tagW > 0) {
    const QRectF tagBox = mirror(QRectF(x + nameW + 8, 14, tagW, 18));
    strokeRounded(p, tagBox.adjusted(0.5, 0.5, -0.5, -0.5), 9, muted ? AppTheme::colors().hairline : AppTheme::colors().strongHairline, 1);
    p.setFont(fontFor(tagStyle, tag));
    p.setPen(tagStyle.color);
    p.drawText(tagBox, Qt::AlignCenter, tag);
  }
  double y = 34;
  const QString flag = flagText();
  if (!flag.isEmpty()) {
    const TextStyle s = AppType::style(700, 11, kLbRed(), 1.2, 0.8);
    p.setFont(fontFor(s, flag));
    p.setPen(s.color);
    p.drawText(mirror(QRectF(46, y, all.width() - 60, 18)), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, flag);
    y += 18;
  }
  if (f.startedAt) {
    const auto worked = f.activeElapsed(lbNowUtc());
    // Over means that the worked minutes, with seconds cut off, have reached the type's usual
    // minutes. Without a usual time, or without a worked time, the row is not marked.
    const bool over = in_.usualMinutes && worked && lbWholeMinutes(*worked) >= *in_.usualMinutes;
    const bool pastRunning = in_.isPast && f.progress == Progress::inProgress;
    double tx = 46;
    // The timer glyph is left out where the row already stands out, by a flag or by a run left
    // open on a past day. When it is drawn, the text moves 18 to the side to clear it.
    if (over && !flagged && !pastRunning) {
      LumoIcon::paint(p, mirror(QRectF(tx, y, 16, 18)), LumoGlyph::timer, kLbRed(), 13);
      tx += 18;
    }
    const QColor colour = over || pastRunning ? kLbRed() : finished ? L::boardFinished() : L::trailingGrey();
    const TextStyle s = AppType::style(over || flagged ? 600 : 400, 13, colour);
    const QFont font = fontFor(s, timesText());
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF fm(font);
    p.drawText(mirror(QRectF(tx, y, all.width() - tx - 14, 18)), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
               fm.elidedText(timesText(), Qt::ElideRight, all.width() - tx - 14));
  }
  paintFocusRing(p, this, all.adjusted(2, 2, -2, -2), 8);
}

void BoardFlatRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
  // The times line opens the flat's pauses when it has any; the rest of the row opens the flat.
  const int timesTop = 34 + (flagText().isEmpty() ? 0 : 18);
  // The times line sits directly under the name line, or 18 lower when there is a flag line. A
  // started flat without a flag takes taps for its pauses from 34 to just under 52, one with a
  // flag from 52 to just under 70.
  const double y = e->position().y();
  if (in_.flat.startedAt && hasPauses() && actions_->pauses && y >= timesTop && y < timesTop + 18)
    return actions_->pauses(in_.flat);
  if (actions_->open) actions_->open(in_.flat);
}

void BoardFlatRow::keyPressEvent(QKeyEvent* e) {
  // Other keys go to the base class, which leaves them unaccepted, so they travel on to the
  // parents and F5 still reaches the screen while a row has the focus.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && actions_->open) return actions_->open(in_.flat);
  QWidget::keyPressEvent(e);
}
void BoardFlatRow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange) {
    const QMargins m = layout()->contentsMargins();
    // Only the sides trade places; top and bottom hold the heights worked out in build() and are
    // carried over unchanged.
    layout()->setContentsMargins(lbBodyMargins(this, m.top(), m.bottom()));
  }
}
void BoardFlatRow::focusInEvent(QFocusEvent* e) { QWidget::focusInEvent(e), update(); }
void BoardFlatRow::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e), update(); }
void BoardFlatRow::enterEvent(QEnterEvent*) { hover_ = true, update(); }
void BoardFlatRow::leaveEvent(QEvent*) { hover_ = false, update(); }

// ---- job row

namespace {

// A small outlined pill of a job row: the steps done, the proofs taken.
class LbJobChip : public QWidget {
 public:
  LbJobChip(LumoGlyph glyph, QString label, bool muted) : glyph_(glyph), label_(std::move(label)), muted_(muted) {
    setAccessibleName(label_);
    setFixedHeight(24);
  }
  // The 40 beside the label is the 30 on the glyph's side and the 10 at the other end that
  // paintEvent takes off. Rounding the text width up keeps a fraction of a pixel from clipping the
  // last letter.
  [[nodiscard]] QSize sizeHint() const override { return {int(std::ceil(textWidth(style(), label_))) + 40, 24}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    strokeRounded(p, r, r.height() / 2, muted_ ? AppTheme::colors().hairline : AppTheme::colors().strongHairline, 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF g = rtl ? QRectF(r.right() - 26, r.top(), 16, r.height()) : QRectF(r.left() + 10, r.top(), 16, r.height());
    LumoIcon::paint(p, g, glyph_, muted_ ? L::boardFinished() : kLbAmber(), 12, std::nullopt, layoutDirection());
    const TextStyle s = style();
    p.setFont(fontFor(s, label_));
    p.setPen(s.color);
    p.drawText(rtl ? r.adjusted(10, 0, -30, 0) : r.adjusted(30, 0, -10, 0), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
               label_);
  }

 private:
  [[nodiscard]] TextStyle style() const {
    return AppType::style(500, 12, muted_ ? L::boardFinished() : AppTheme::colors().softInk);
  }
  LumoGlyph glyph_;
  QString label_;
  bool muted_;
};

}  // namespace

BoardJobRow::BoardJobRow(BoardJobInput input, std::function<void(const MaintenanceJob&)> open, QWidget* parent)
    : QWidget(parent), in_(std::move(input)), open_(std::move(open)) {
  // Unlike a flat row, this row is made of child widgets in its own layout; paintEvent adds only
  // the frame, the circle and the focus ring. The layout's margins are set in build(), where the
  // direction is read.
  setObjectName(QStringLiteral("board-job-") + in_.job.id);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* l = new QVBoxLayout(this);
  l->setSpacing(3);
  build();
}

void BoardJobRow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The whole margin can be set again here, since top and bottom are fixed at 12 and 10 for a job
  // row and do not depend on its content.
  if (e->type() == QEvent::LayoutDirectionChange) layout()->setContentsMargins(lbBodyMargins(this, 12, 10));
}

// Works like the key of a flat row: the texts, counts and stamps the job shows, joined for
// setInput to compare. Steps and proofs enter as counts, so swapping one done step for another
// does not rebuild the row.
QString BoardJobRow::keyOf() const {
  const MaintenanceJob& j = in_.job;
  const auto stamp = [](const std::optional<pobi::Instant>& at) { return at ? QString::number(at->epochMicros()) : QString(); };
  // The minute is part of the key only while the job is under way, which lets the once-a-minute
  // render move its elapsed time and leave resting rows alone.
  const qint64 minute = j.progress == JobProgress::inProgress ? QDateTime::currentSecsSinceEpoch() / 60 : 0;
  int done = 0;
  for (const JobChecklistItem& step : j.steps) done += step.isDone() ? 1 : 0;
  return QStringList{QString::number(int(j.progress)), stamp(j.startedAt), stamp(j.finishedAt), stamp(j.pausedAt),
                     QString::number(j.pausedSeconds), QString::number(j.needsAttention()), j.adminNote.value_or(QString()),
                     j.flatName.value_or(QString()), j.buildingLabel.value_or(QString()), QString::number(done),
                     QString::number(j.steps.size()), QString::number(j.proofPhotos().size()), in_.zone,
                     QString::number(in_.isPast), QString::number(minute)}
      .join(QLatin1Char('|'));
}

// Stores the job before comparing, so that a tap opens the newest one even if no rebuild was
// needed. Returns true when the row was built again.
bool BoardJobRow::setInput(BoardJobInput input) {
  in_ = std::move(input);
  if (keyOf() == shownKey_) return false;
  build();
  return true;
}

QString BoardJobRow::statusText() const {
  const AppLocalizations& t = uiTexts(this);
  switch (in_.job.progress) {
    case JobProgress::finished: return {};
    case JobProgress::notStarted: return t.progressNotStarted();
    case JobProgress::inProgress: return in_.job.isPaused() ? t.progressPaused() : t.progressInProgress();
  }
  return {};
}

QString BoardJobRow::timesText() const {
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob& j = in_.job;
  if (!j.startedAt) return {};
  const QString start = lbClock(*j.startedAt, in_.zone, t);
  // A job marked finished without a finish stamp shows its start alone rather than an arrow to
  // nothing.
  if (j.progress == JobProgress::finished)
    return j.finishedAt ? start + QStringLiteral(" \u2192 ") + lbClock(*j.finishedAt, in_.zone, t) : start;
  // Tested before the pause: a job left paused on a past day reads as never finished, and no time
  // is counted up to now for it.
  if (in_.isPast) return t.boardStartedNeverFinished(start);
  const std::chrono::microseconds worked = std::chrono::seconds(j.activeElapsedSeconds(lbNowUtc()).value_or(0));
  // Reads pausedAt without a test, so isPaused() has to imply that the stamp is set.
  if (j.isPaused()) return t.boardPausedSoFar(lbClock(*j.pausedAt, in_.zone, t), elapsedLabel(t, worked));
  return t.boardInSoFar(start, elapsedLabel(t, worked));
}

// Shortens the admin's note to one line: its first line that is not blank, with the number of
// further such lines. A note of "Fix tap", a blank line, "Paint door" and "Change bulb" gives "Fix
// tap" and 2 more. A note that is missing or blank gives an empty text, and build() then leaves
// the line out.
QString BoardJobRow::workText() const {
  QStringList lines;
  for (const QString& line : in_.job.adminNote.value_or(QString()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
  if (lines.isEmpty()) return {};
  if (lines.size() == 1) return lines.first();
  return uiTexts(this).boardJobMore(lines.first(), lines.size() - 1);
}

void BoardJobRow::build() {
  ++builds_;
  shownKey_ = keyOf();
  const AppLocalizations& t = uiTexts(this);
  const MaintenanceJob& j = in_.job;
  auto* col = static_cast<QVBoxLayout*>(layout());
  // Takes the nested name line, chips and rate link down with everything else, so the build starts
  // from an empty column and nothing from the previous state remains.
  lbClearLayout(col);
  col->setContentsMargins(lbBodyMargins(this, 12, 10));
  const Progress progress = lbProgressOf(j.progress);
  const bool flagged = j.needsAttention();
  const bool finished = progress == Progress::finished;
  const bool muted = finished && !flagged;
  const QColor status = lbStatusColour(progress, in_.isPast);

  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(8);
  const QString place = j.placeName(t);
  // The style is handed over as a function that captures plain values, not the row or its job, so
  // it does not reach back into data that a later setInput replaces.
  auto* name = new StyledText(place, [muted] {
    return muted ? AppType::style(500, 15, L::boardMutedName()) : AppType::style(600, 15, AppTheme::colors().inkText);
  });
  name->setObjectName(QStringLiteral("board-job-name-") + j.id);
  nameLine->addWidget(name, 1);
  if (const QString label = statusText(); !label.isEmpty()) {
    auto* state = new StyledText(label, [status] { return AppType::style(600, 13, status); });
    state->setObjectName(QStringLiteral("board-job-") + j.id + QStringLiteral("-status"));
    state->setNoWrap(true);
    // Held at the top, so the label stays beside the first line when a long place name wraps.
    nameLine->addWidget(state, 0, Qt::AlignTop);
  }
  col->addLayout(nameLine);
  if (flagged) {
    auto* flag = new StyledText(t.badgeNeedsAttention().toUpper(), [] { return AppType::style(700, 11, kLbRed(), 1.2, 0.8); });
    flag->setObjectName(QStringLiteral("board-attention-") + j.id);
    col->addWidget(flag);
  }
  if (const QString work = workText(); !work.isEmpty()) {
    auto* line = new StyledText(work, [muted] {
      return AppType::style(500, 13, muted ? L::boardFinished() : AppTheme::colors().softInk);
    });
    line->setObjectName(QStringLiteral("board-job-work-") + j.id);
    line->setNoWrap(true);
    col->addWidget(line);
  }
  if (const QString times = timesText(); !times.isEmpty()) {
    // A job left open on a past day is red, in step with its status label; otherwise the finished
    // grey or the trailing grey is used.
    const bool pastRunning = in_.isPast && j.progress == JobProgress::inProgress;
    const QColor colour = pastRunning ? kLbRed() : finished ? L::boardFinished() : L::trailingGrey();
    auto* line = new StyledText(times, [colour] { return AppType::style(400, 13, colour); });
    line->setObjectName(QStringLiteral("board-job-times-") + j.id);
    col->addWidget(line);
  }
  const int proofs = int(j.proofPhotos().size());
  // The chip line is made only if at least one chip goes into it; an empty line would still add
  // spacing under the text.
  if (!j.steps.isEmpty() || proofs > 0) {
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->setContentsMargins(0, 3, 0, 0);
    if (!j.steps.isEmpty()) {
      const int done = int(std::count_if(j.steps.begin(), j.steps.end(), [](const JobChecklistItem& s) { return s.isDone(); }));
      auto* steps = new LbJobChip(LumoGlyph::tickBold, t.boardStepsDone(done, j.steps.size()), muted);
      steps->setObjectName(QStringLiteral("board-job-steps-") + j.id);
      chips->addWidget(steps);
    }
    if (proofs > 0) {
      auto* proof = new LbJobChip(LumoGlyph::photos, t.jobProofCount(proofs), muted);
      proof->setObjectName(QStringLiteral("board-job-proof-") + j.id);
      chips->addWidget(proof);
    }
    chips->addStretch(1);
    col->addLayout(chips);
  }
  if (finished) {
    // Offered on finished jobs only. Both the job and its handyman are named as the target, so the
    // rating belongs to that person's work on that job.
    auto* link = new DayRateLink({.day = j.workDate,
                                  .orgId = j.orgId,
                                  .title = j.placeName(t),
                                  .workDate = j.finishedAt,
                                  .target = {.maintenanceJobId = j.id, .workerId = j.handymanId},
                                  .key = QStringLiteral("rate-job-") + j.id,
                                  .providers = in_.providers});
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 2, 0, 0);
    line->addWidget(link);
    line->addStretch(1);
    col->addLayout(line);
  }
  setAccessibleName(QStringList{place, statusText(), flagged ? t.badgeNeedsAttention() : QString(), workText(), timesText()}
                        .join(QLatin1Char(' '))
                        .simplified());
  updateGeometry();
  update();
}

void BoardJobRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Progress progress = lbProgressOf(in_.job.progress);
  const bool flagged = in_.job.needsAttention();
  const QColor status = lbStatusColour(progress, in_.isPast);
  lbPaintRowFrame(p, *this, progress, flagged, hover_, status);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The same place as in a flat row: 14 from the leading edge with a width of 22, so in right to
  // left its left side is at width - 36.
  const QRectF circle(rtl ? width() - 36 : 14, 12, 22, 22);
  lbPaintCircle(p, circle, progress, flagged, status);
  paintFocusRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}

void BoardJobRow::mouseReleaseEvent(QMouseEvent* e) {
  // Only a left release still inside the row opens the job, and a row made without an open
  // function ignores it.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && open_) open_(in_.job);
}

void BoardJobRow::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && open_) return open_(in_.job);
  QWidget::keyPressEvent(e);
}
void BoardJobRow::focusInEvent(QFocusEvent* e) { QWidget::focusInEvent(e), update(); }
void BoardJobRow::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e), update(); }
void BoardJobRow::enterEvent(QEnterEvent*) { hover_ = true, update(); }
void BoardJobRow::leaveEvent(QEvent*) { hover_ = false, update(); }

// ---- person card

struct PersonCardInput {
  QString personId;
  QString name;
  std::optional<Profile> profile;
  QString lastSeen;
  std::optional<DayConfirmation> confirmation;
  QString zone;
  // The normalised query, in lower case, used by the rows to mark matches.
  QString query;
  bool highlighted = false;
  int done = 0;
  int total = 0;
  // Flats in the round that need someone. Above zero it keeps a housekeeper's finished card from
  // collapsing and replaces the finished label in the head.
  int needHuman = 0;
  // Finished flats that have no check yet; both faces of the card show the number when it is above
  // zero.
  int toCheck = 0;
  // Shows the card as the short line of a person who is done. It differs from open, which folds
  // only the rows of the full card and leaves its head and bar in place.
  bool compact = false;
  bool open = true;
  // A handyman's card: its rows are jobs.
  bool jobs = false;
};

// One person's card with two faces, a short line and a full card, of which setInput shows one. The
// card does not make its rows itself: feedRows fills the row maps and the rows() layout from
// outside. onExpand runs on a tap on the short line, onToggle from the chevron of the full card.
class BoardPersonCard : public QWidget {
  Q_OBJECT
 public:
  BoardPersonCard(const QString& personId, std::function<void()> onExpand, std::function<void()> onToggle,
                  bool handyman = false)
      : onExpand_(std::move(onExpand)), onToggle_(std::move(onToggle)) {
    setObjectName((handyman ? QStringLiteral("board-handyman-") : QStringLiteral("board-card-")) + personId);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(0);
    // Gets its layout only when buildHead runs for the first time; the full face is laid out here,
    // with its head filled later.
    compact_ = new QWidget;
    l->addWidget(compact_);
    full_ = new QWidget;
    auto* f = new QVBoxLayout(full_);
    f->setContentsMargins(0, 14, 0, 6);
    f->setSpacing(10);
    head_ = new QWidget;
    new QHBoxLayout(head_);
    head_->layout()->setContentsMargins(14, 0, 10, 0);
    static_cast<QHBoxLayout*>(head_->layout())->setSpacing(10);
    f->addWidget(head_);
    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("board-bar-") + personId);
    bar_->setFixedHeight(5);
    paintBehind(bar_, [this](QPainter& p, QWidget& self) {
      const QRectF r = QRectF(self.rect()).adjusted(14, 0, -14, 0);
      fillRounded(p, r, 2.5, AppTheme::colors().sand);
      // Without work or progress only the track is drawn, and the division below is never reached
      // with a total of zero.
      if (in_.total <= 0 || in_.done <= 0) return;
      // The share of the work done, 3 of 4 filling 75 percent of the track, held at the full
      // width.
      const double w = r.width() * std::min(1.0, double(in_.done) / in_.total);
      const bool rtl = self.layoutDirection() == Qt::RightToLeft;
      fillRounded(p, QRectF(rtl ? r.right() - w : r.left(), r.top(), w, r.height()), 2.5, kLbAmber());
    });
    f->addWidget(bar_);
    rowsBox_ = new QWidget;
    auto* rows = new QVBoxLayout(rowsBox_);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(0);
    // Starts open; the first setInput sets the fold the person's card really has.
    fold_ = new FoldBody(true, rowsBox_);
    f->addWidget(fold_);
    l->addWidget(full_);
    paintBehind(this, [this](QPainter& p, QWidget& self) {
      // The highlight ring lies on this outer frame and the card 2 pixels inside it, so switching
      // the highlight on or off does not move or resize the content.
      const QRectF frame = QRectF(self.rect()).adjusted(1, 1, -1, -1);
      const QRectF card = frame.adjusted(2, 2, -2, -2);
      if (in_.compact) fillRounded(p, card, 16, L::chipIdle());
      else {
        fillRounded(p, card, 16, AppTheme::colors().surface);
        strokeRounded(p, card, 16, AppTheme::colors().hairline, 1);
      }
      if (in_.highlighted) strokeRounded(p, frame, 18, kLbAmber(), 2);
    });
  }

  void setInput(PersonCardInput in) {
    // The head is rebuilt only if something it shows differs, or on the first call, when in_ still
    // holds its defaults and could equal the new input by chance. Rows are compared on their own,
    // so a changed flat that leaves the counts alone does not touch the head.
    const bool headChanged = !built_ || in.name != in_.name || in.lastSeen != in_.lastSeen || in.query != in_.query ||
                             confirmedAt(in) != confirmedAt(in_) || in.zone != in_.zone ||
                             in.done != in_.done || in.total != in_.total || in.needHuman != in_.needHuman ||
                             in.toCheck != in_.toCheck || in.compact != in_.compact || in.open != in_.open ||
                             in.highlighted != in_.highlighted;
    // Stored even if the head stays as it is, so that input() and the painters read the current
    // values.
    in_ = std::move(in);
    if (!headChanged) return;
    built_ = true;
    setProperty("highlighted", in_.highlighted);
    if (in_.highlighted) setAccessibleDescription(QStringLiteral("board-person-highlighted"));
    buildHead();
    // Exactly one of the two faces is visible. Their content was renewed just before, so the face
    // that appears already shows the new state.
    compact_->setVisible(in_.compact);
    full_->setVisible(!in_.compact);
    fold_->setOpen(in_.open);
    bar_->update();
    update();
  }
  [[nodiscard]] const PersonCardInput& input() const { return in_; }
  [[nodiscard]] QVBoxLayout* rows() const { return static_cast<QVBoxLayout*>(rowsBox_->layout()); }
  // Filled and emptied by feedRows, keyed by the id of the flat on the round or of the job. A card
  // uses one of the two maps, depending on whose card it is.
  QHash<QString, BoardFlatRow*> flatRows;
  QHash<QString, BoardJobRow*> jobRows;
  // The order the rows were last laid out in; feedRows compares against it and skips the layout
  // work when it is unchanged.
  QStringList rowOrder;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Only the short face reacts as a whole. On the full card a tap is left to the rows and the
    // chevron, and a release elsewhere does nothing.
    if (in_.compact && rect().contains(e->position().toPoint())) onExpand_();
  }

 private:
  // Reduces an optional confirmation to its time, with a null time for none, so that setInput can
  // notice a new or withdrawn confirmation with one comparison.
  static QDateTime confirmedAt(const PersonCardInput& in) {
    return in.confirmation ? in.confirmation->confirmedAt : QDateTime();
  }
  // Fills the face that in_.compact asks for. Both faces are emptied first, so the one being left
  // keeps no stale widgets or duplicate object names that could be found later.
  void buildHead() {
    const AppLocalizations& t = uiTexts(this);
    lbClearLayout(head_->layout());
    // The short face has no layout before the first call; it is made here once and reused from
    // then on.
    lbClearLayout(compact_->layout() ? compact_->layout() : new QHBoxLayout(compact_));
    if (in_.compact) {
      auto* row = static_cast<QHBoxLayout*>(compact_->layout());
      row->setContentsMargins(14, 10, 14, 10);
      row->setSpacing(10);
      compact_->setObjectName(QStringLiteral("board-collapsed-") + in_.personId);
      compact_->setCursor(Qt::PointingHandCursor);
      row->addWidget(new PersonAvatar({.fill = dark_glass::kGold, .ink = dark_glass::kInk, .profile = in_.profile,
                                       .name = in_.name, .radius = 17}));
      auto* words = new QVBoxLayout;
      words->setSpacing(1);
      words->addWidget(new StyledText(in_.name, [] { return AppType::style(500, 15, AppTheme::colors().inkText); }));
      QString line = in_.jobs ? t.boardAllJobsFinished(in_.total) : t.boardAllFlatsFinished(in_.total);
      // A short card may still have flats waiting for a check: being finished is enough to
      // collapse it, and this keeps the number in sight.
      if (in_.toCheck > 0) line += kLbDot + t.flatCheckToCheckCount(in_.toCheck);
      words->addWidget(new StyledText(line, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
      row->addLayout(words, 1);
      row->addWidget(new LumoIcon(LumoGlyph::chevronDown, 16, AppTheme::colors().faint));
      setAccessibleName(in_.name + QLatin1Char(' ') + line);
      return;
    }
    auto* row = static_cast<QHBoxLayout*>(head_->layout());
    row->addWidget(new PersonAvatar({.fill = dark_glass::kGold, .ink = dark_glass::kInk, .profile = in_.profile,
                                     .name = in_.name, .radius = 20}),
                   0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* name = new StyledText(in_.name, [] { return AppType::style(600, 16, AppTheme::colors().inkText); });
    name->setNoWrap(true);
    words->addWidget(name);
    auto* seen = new StyledText(in_.lastSeen, [] { return AppType::style(400, 12, AppTheme::colors().muted); });
    seen->setObjectName(QStringLiteral("board-last-seen-") + in_.personId);
    words->addWidget(seen);
    // Whether the housekeeper has opened and confirmed today's round.
    auto* chip = new SeenChip(in_.confirmation, in_.zone);
    chip->setObjectName(QStringLiteral("board-seen-") + in_.personId);
    words->addWidget(chip);
    row->addLayout(words, 1);
    auto* counts = new QVBoxLayout;
    counts->setSpacing(1);
    auto* done = new StyledText(QStringLiteral("%1/%2").arg(in_.done).arg(in_.total), [] { return AppType::style(600, 20, AppTheme::colors().inkText); });
    done->setObjectName(QStringLiteral("board-done-") + in_.personId);
    done->setAlignment(Qt::AlignRight);
    counts->addWidget(done);
    if (in_.toCheck > 0) {
      auto* check = new StyledText(t.flatCheckToCheckCount(in_.toCheck), [] { return AppType::style(600, 12, kLbAmber()); });
      check->setObjectName(QStringLiteral("board-head-to-check-") + in_.personId);
      check->setAlignment(Qt::AlignRight);
      counts->addWidget(check);
    }
    // The two labels share one place. With finished flats that still need someone the red count
    // wins, so the head does not call the person done. The total is tested too, as 0 of 0 would
    // otherwise read as finished.
    if (in_.needHuman > 0) {
      auto* attention = new StyledText(t.boardNeedAttentionCount(in_.needHuman), [] { return AppType::style(600, 12, kLbRed()); });
      attention->setObjectName(QStringLiteral("board-head-attention-") + in_.personId);
      attention->setAlignment(Qt::AlignRight);
      counts->addWidget(attention);
    } else if (in_.done >= in_.total && in_.total > 0) {
      auto* fin = new StyledText(t.boardFinishedLabel(), [] { return AppType::style(500, 12, AppTheme::colors().muted); });
      fin->setAlignment(Qt::AlignRight);
      counts->addWidget(fin);
    }
    row->addLayout(counts);
    auto* chevron = new FoldChevron(in_.open, onToggle_);
    chevron->setObjectName(QStringLiteral("fold-board-") + in_.personId);
    row->addWidget(chevron, 0, Qt::AlignTop);
    setAccessibleName(in_.name + QLatin1Char(' ') + in_.lastSeen);
  }

  std::function<void()> onExpand_;
  std::function<void()> onToggle_;
  PersonCardInput in_;
  bool built_ = false;
  QWidget* compact_;
  QWidget* full_;
  QWidget* head_;
  QWidget* bar_;
  QWidget* rowsBox_;
  FoldBody* fold_;
};

namespace {

// Holds one card without a layout of its own and keeps its height per width: the column then
// measures a card's rows again only when that card changed, not every card on every change.
class LbCardSlot : public QWidget {
 public:
  explicit LbCardSlot(QWidget* card) : card_(card) {
    // Becoming the parent makes the holder the card's owner. From here on the holder is what goes
    // into a column and what has to be deleted; the card goes with it.
    card->setParent(this);
    setAttribute(Qt::WA_StaticContents);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Answers from the remembered heights and measures the card only for a width not seen since it
  // last changed. Layouts ask this many times in one pass, and each real answer walks through all
  // rows of the card.
  [[nodiscard]] int heightForWidth(int w) const override {
    if (const auto it = heights_.constFind(w); it != heights_.constEnd()) return *it;
    // Dragging a window edge brings a new width at each step, so the table is emptied at four
    // entries instead of growing without limit.
    if (heights_.size() >= 4) heights_.clear();
    return *heights_.insert(w, card_->heightForWidth(w));
  }
  [[nodiscard]] QSize sizeHint() const override {
    // Before the first layout the holder has no width; the card's own preferred width stands in
    // for it.
    const int w = width() > 0 ? width() : card_->sizeHint().width();
    return {w, heightForWidth(w)};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  bool event(QEvent* e) override {
    // The card's layout changed (it tells the holder, which has no layout): measure it again.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) {
      // The old heights have to go before the geometry is asked for again, or the column would be
      // told the height the card had before the change. The card is then resized directly, because
      // there is no layout here to do it.
      heights_.clear();
      updateGeometry();
      if (width() > 0) card_->setGeometry(QRect(0, 0, width(), heightForWidth(width())));
    }
    return QWidget::event(e);
  }
  // While the column above has not grown yet it squeezes its cards a pixel or so for a turn; the card
  // keeps its own height then, since laying out all its rows twice costs more than that pixel.
  void resizeEvent(QResizeEvent*) override {
    card_->setGeometry(QRect(0, 0, width(), std::max(height(), heightForWidth(width()))));
  }

 private:
  QWidget* card_;
  mutable QHash<int, int> heights_;
};

}  // namespace

// What a card was last fed: its round as shown, what else it depends on, and what it shows.
struct BoardCardFeed {
  // Compared with the next round to see whether the card can be skipped.
  DailyAssignment round;
  // What the card shows or depends on apart from its round, joined into one text by render().
  QString context;
  PersonCardInput input;
  QList<BoardFlatInput> rows;  // in the card's order
  // False until render() has filled the feed for the first time; without it a new feed could pass
  // as unchanged and its card would stay empty.
  bool fed = false;
};

namespace {

// A row is made once and fed afterwards; only the rows whose content changed build again.
template <typename Row, typename Input, typename IdOf, typename Make>
void feedRows(BoardPersonCard* card, QHash<QString, Row*>& made, const QList<Input>& rows, IdOf idOf, Make make) {
  // Brings the card's rows in line with the list in three passes: feed or make a row per entry,
  // drop the rows whose entry is gone, then put the rest in order. Existing rows stay the same
  // widgets, so focus and hover survive a refresh.
  QStringList rowOrder;
  QSet<QString> rowSeen;
  for (const Input& in : rows) {
    const QString id = idOf(in);
    rowOrder << id;
    rowSeen.insert(id);
    // A row that exists decides for itself whether the new input means a rebuild. A new row has no
    // parent yet; it gets one below, since a new id makes the order differ.
    if (Row* row = made.value(id)) row->setInput(in);
    else made.insert(id, make(in));
  }
  for (auto it = made.begin(); it != made.end();) {
    // erase() returns the next valid entry, so the loop steps forward only when it keeps a row.
    if (rowSeen.contains(it.key())) {
      ++it;
      continue;
    }
    (*it)->hide(), (*it)->deleteLater();
    it = made.erase(it);
  }
  // Each row is taken out and put back at its index, which also places new rows. With the order
  // unchanged the layout is not touched at all, the usual case when only times move on.
  if (rowOrder != card->rowOrder) {
    card->rowOrder = rowOrder;
    for (int i = 0; i < rowOrder.size(); ++i) {
      Row* row = made.value(rowOrder[i]);
      card->rows()->removeWidget(row);
      card->rows()->insertWidget(i, row);
    }
  }
}

// The actions pointer is passed through to the rows and not copied, so the struct behind it has to
// outlive them; the screen hands in its own member.
void feedCard(BoardPersonCard* card, const BoardCardFeed& feed, const BoardFlatRow::Actions* actions) {
  card->setInput(feed.input);
  feedRows(card, card->flatRows, feed.rows, [](const BoardFlatInput& in) { return in.flat.id; },
           [actions](const BoardFlatInput& in) { return new BoardFlatRow(in, actions); });
}

// The same for a handyman's card and its job rows.
void feedJobCard(BoardPersonCard* card, const PersonCardInput& input, const QList<BoardJobInput>& rows,
                 const std::function<void(const MaintenanceJob&)>& open) {
  card->setInput(input);
  // Capturing the function by reference is enough, as a row is made before feedRows returns and
  // then keeps its own copy.
  feedRows(card, card->jobRows, rows, [](const BoardJobInput& in) { return in.job.id; },
           [&open](const BoardJobInput& in) { return new BoardJobRow(in, open); });
}

}  // namespace

// ---- screen

namespace {

// Ranks a handyman's day for the order of the cards. One finished job with the others untouched
// already counts as in progress, because the person has begun.
BoardUrgency lbUrgencyOfJobs(const QList<MaintenanceJob>& jobs) {
  // Has to come first: with no jobs the next test would compare 0 with 0 and call the day
  // finished.
  if (jobs.isEmpty()) return BoardUrgency::notStarted;
  const auto finished = std::count_if(jobs.begin(), jobs.end(), [](const MaintenanceJob& j) { return j.progress == JobProgress::finished; });
  if (finished >= jobs.size()) return BoardUrgency::finished;
  for (const MaintenanceJob& j : jobs)
    if (j.progress != JobProgress::notStarted) return BoardUrgency::inProgress;
  return BoardUrgency::notStarted;
}

// The same ranking for a housekeeper's round: an empty round is not started, one with all flats
// done is finished, and anything moved in between is in progress.
BoardUrgency lbUrgencyOf(const DailyAssignment& round) {
  if (round.flats.isEmpty()) return BoardUrgency::notStarted;
  if (round.finishedCount() >= round.flats.size()) return BoardUrgency::finished;
  for (const AssignmentFlat& f : round.flats)
    if (f.progress != Progress::notStarted) return BoardUrgency::inProgress;
  return BoardUrgency::notStarted;
}

// A rough height of a card before it is built, to know how many fill the view.
int lbEstimatedHeight(const BoardCardFeed& feed) {
  // Collapsed and folded cards have a fixed estimate. An open card takes 110 for its head and 46
  // per row, with 18 more for a times line and 44 for a finished row's actions: one finished flat
  // and one untouched give 110 + 108 + 46 = 264. It need not be exact, as it only decides how many
  // cards to build at once.
  if (feed.input.compact) return 64;
  if (!feed.input.open) return 110;
  int h = 110;
  for (const BoardFlatInput& row : feed.rows)
    h += 46 + (row.flat.startedAt ? 18 : 0) + (row.flat.progress == Progress::finished ? 44 : 0);
  return h;
}

// A person's card: opening it notes it as opened and unfolds it when folded, then the board builds
// again; its fold button folds and unfolds it.
BoardPersonCard* lbPersonCard(const QString& pid, pobi::ProviderContainer& providers, std::function<void()> noteOpened,
                              std::function<void()> rebuild, bool handyman) {
  // The handlers outlive this call, so they keep a pointer to the container and copies of the
  // rest; the container has to outlive the card.
  pobi::ProviderContainer* c = &providers;
  return new BoardPersonCard(
      pid,
      [c, pid, noteOpened, rebuild] {
        // Noted as opened before the rebuild, since render() reads that note to decide whether the
        // card may collapse. The fold is toggled only when the person is folded, otherwise
        // expanding the short line would close the card.
        noteOpened();
        if (c->read(cardFoldsProvider(QStringLiteral("board"))).contains(pid))
          c->notifier(cardFoldsProvider(QStringLiteral("board"))).toggle(pid);
        rebuild();
      },
      [c, pid] { c->notifier(cardFoldsProvider(QStringLiteral("board"))).toggle(pid); }, handyman);
}

}  // namespace

AdminLiveBoardScreen::AdminLiveBoardScreen(pobi::ProviderContainer& providers, std::optional<QDate> day,
                                           std::optional<QString> focusPersonId, std::optional<QString> focusAssignmentId,
                                           QWidget* parent)
    : QWidget(parent), providers_(providers), shownDay_(day), pendingFocusId_(std::move(focusPersonId)),
      focusAssignmentId_(std::move(focusAssignmentId)) {
  setObjectName(QStringLiteral("live-board"));
  // Each handler gets the flat as a copy held by the row and pushes the page with a title
  // function, so the title can be made again in another language.
  actions_.open = [this](const AssignmentFlat& f) {
    (void)pushPage(this, new AssignmentFlatScreen(providers_, f.id), [f](const AppLocalizations& t) { return f.placeName(t); });
  };
  actions_.check = [this](const AssignmentFlat& f) {
    // The flat does not say whose card it is on, so the built cards are searched for its row. A
    // row can only be tapped on a built card, so waiting cards need no look.
    for (const BoardPersonCard* card : std::as_const(cards_))
      if (card->flatRows.contains(f.id)) {
        // The coroutine starts at once and goes on by itself when the handle is dropped; the
        // variable only holds the unused return value. The other handlers start their tasks the
        // same way.
        [[maybe_unused]] auto run = check(f, card->input().personId);
        return;
      }
  };
  actions_.photos = [this](const AssignmentFlat& f) { [[maybe_unused]] auto run = openPhotos(f); };
  actions_.reopen = [this](const AssignmentFlat& f) {
    const ProfilesById people = orgProfilesNow(*watch_);
    // The name is looked up at the tap, from the profiles loaded at that time. A round without a
    // housekeeper, or a person not found, gives the sheet no name.
    const Profile* who = f.housekeeperId ? people.find(*f.housekeeperId) : nullptr;
    [[maybe_unused]] auto run = reopen(f, who ? who->name() : std::nullopt);
  };
  actions_.pauses = [this](const AssignmentFlat& f) {
    const auto me = providers_.read(profileProvider);
    // The profile value is optional twice: it may not have loaded, and it may have loaded as
    // nobody. Both give a null viewer, and viewerZoneOf then chooses the zone without one.
    const Profile* viewer = me.valueOrNull() && me.valueOrNull()->has_value() ? &**me.valueOrNull() : nullptr;
    [[maybe_unused]] auto run = showPausesSheet(this, providers_, f.id, viewerZoneOf(viewer));
  };
  openJob_ = [this](const MaintenanceJob& j) {
    // The job page is supplied from outside this screen; if no maker is registered a tap on a job
    // does nothing.
    if (boardJobScreenMaker())
      (void)pushPage(this, boardJobScreenMaker()(providers_, j.id), [j](const AppLocalizations& t) { return j.placeName(t); });
  };

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("board-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget;
  column_ = new QVBoxLayout(page);
  column_->setContentsMargins(16, 12, 16, 28);
  column_->setSpacing(12);
  // The page is wrapped to limit its width, so the scroll area's widget is this wrapper. reveal()
  // maps positions into it, not into the page inside.
  scroll_->setWidget(new PageWidth(page, std::nullopt, true));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(scroll_);

  // The day on top of the column on a phone; the day and the refresh button in the title bar on a
  // desktop.
  topRow_ = new QWidget;
  topRow_->setObjectName(QStringLiteral("board-top-row"));
  new QHBoxLayout(topRow_);
  topRow_->layout()->setContentsMargins(0, 0, 0, 0);
  chrome_ = new QWidget;
  chrome_->setObjectName(QStringLiteral("board-chrome"));
  auto* top = new QHBoxLayout(chrome_);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(8);
  pill_ = new ClockDatePill({});
  top->addWidget(pill_, 1, Qt::AlignVCenter);
  // The board reloads only when asked or when the live feed says so.
  chromeRefresh_ = new BoardRefreshButton(providers_);
  // Shown only in the title bar form; applyForm switches it together with the spacer at the end.
  chromeRefresh_->hide();
  top->addWidget(chromeRefresh_, 0, Qt::AlignVCenter);
  // The bar keeps 16 after its last action; a spacer, since a layout's margins do not swap sides in
  // right to left.
  auto* end = new QWidget;
  end->setObjectName(QStringLiteral("board-chrome-end"));
  end->setFixedWidth(16);
  end->hide();
  top->addWidget(end);
  // The chrome starts in the phone's top row and is moved as one piece when applyForm finds a
  // desktop.
  topRow_->layout()->addWidget(chrome_);
  column_->addWidget(topRow_);
  summary_ = new BoardSummaryCard({});
  column_->addWidget(summary_);
  {
    const AppLocalizations& t = uiTexts(this);
    reportLink_ = new BoardLinkRow({.title = t.reportOpen(),
                                    .subtitle = t.reportOpenSub(),
                                    .onTap =
                                        [this] {
                                          // The report belongs to the day shown; before the
                                          // organisation's day is known the device's date stands
                                          // in. Nothing happens when no opener is registered.
                                          if (dayReportOpener())
                                            dayReportOpener()(this, providers_, shownDay_.value_or(QDate::currentDate()));
                                        },
                                    .key = QStringLiteral("board-day-report")});
    column_->addWidget(reportLink_);
  }
  search_ = new BoardSearchField({.onChanged = [this](const QString& text) { setQuery(text); },
                                  .onClear = [this] { setQuery(QString()); },
                                  .fieldKey = QStringLiteral("board-search")});
  column_->addWidget(search_);
  // Takes the skeletons, the error and the empty day, one at a time through showPlaceholder, while
  // the body below is hidden.
  placeholder_ = new QWidget;
  new QVBoxLayout(placeholder_);
  placeholder_->layout()->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(placeholder_);
  auto* body = new QWidget;
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 0, 0);
  b->setSpacing(0);
  // Holds the line above the sections: the need-both filter, the fold-all action or the notice
  // that nothing matches. layoutBody refills it.
  lead_ = new QWidget;
  new QVBoxLayout(lead_);
  lead_->layout()->setContentsMargins(4, 0, 4, 0);
  b->addWidget(lead_);
  auto* heading = new QWidget;
  heading->setObjectName(QStringLiteral("board-cleaning-heading"));
  new QHBoxLayout(heading);
  heading->layout()->setContentsMargins(6, 14, 6, 10);
  cleaningHeading_ = heading;
  b->addWidget(heading);
  cardsBox_ = new QWidget;
  auto* cards = new QVBoxLayout(cardsBox_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(12);
  b->addWidget(cardsBox_);
  maintHeading_ = new QWidget;
  maintHeading_->setObjectName(QStringLiteral("board-maintenance-heading"));
  new QHBoxLayout(maintHeading_);
  maintHeading_->layout()->setContentsMargins(6, 14, 6, 10);
  maintHeading_->hide();
  b->addWidget(maintHeading_);
  maintBox_ = new QWidget;
  maintBox_->setObjectName(QStringLiteral("board-maintenance"));
  auto* handymen = new QVBoxLayout(maintBox_);
  handymen->setContentsMargins(0, 0, 0, 0);
  handymen->setSpacing(12);
  maintBox_->hide();
  b->addWidget(maintBox_);
  footer_ = new StyledText(QString(), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  footer_->setObjectName(QStringLiteral("board-search-footer"));
  static_cast<StyledText*>(footer_)->setAlignment(Qt::AlignHCenter);
  b->addSpacing(12);
  b->addWidget(footer_);
  // The veil covers the lead line, the sections and the footer. The day, the summary and the
  // search are outside it and stay clear while older data is shown.
  veil_ = new StaleVeil(body, false, false);
  column_->addWidget(veil_);
  // These holders paint nothing themselves: when they grow or shrink only what they uncover is
  // painted, so a card that changes out of view repaints nothing in view.
  for (QWidget* w : {static_cast<QWidget*>(cardsBox_), body, static_cast<QWidget*>(veil_), page, scroll_->widget()})
    w->setAttribute(Qt::WA_StaticContents);
  column_->addStretch(1);

  // Running times and last-seen lines move on once a minute; nothing is read again.
  repaintTimer_.setInterval(60'000);
  // A hidden screen skips the turn. The rebuild works on data already held: the new minute changes
  // the context of running rounds and the keys of running rows, and the others are left alone.
  connect(&repaintTimer_, &QTimer::timeout, this, [this] { if (isVisible()) watch_->rebuildNow(); });
  repaintTimer_.start();
  // Cards out of view are built a few at a time between frames, and at once when scrolled to.
  buildTimer_.setSingleShot(true);
  buildTimer_.setInterval(0);
  connect(&buildTimer_, &QTimer::timeout, this, [this] {
    // Each turn has no height limit but a budget of 6 ms, then gives control back so input and
    // painting can run. scheduleBuild starts the next turn until no card is waiting.
    buildCards(std::numeric_limits<int>::max(), 6);
    scheduleBuild();
  });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // Starts within two pages of the end of what has been built: with a page of 800 and a maximum
    // of 3000 that is from position 1400. Building there lets the column grow before the user
    // reaches its end.
    if (value + 2 * bar->pageStep() >= bar->maximum() && cardsWaiting() > 0)
      buildCards(std::numeric_limits<int>::max(), 8);
  });
  followToday_ = followOrgToday(providers_, orgTodayProvider, [this](QDate next) { setShownDay(next); },
                                [this] { return shownDay_; });
  // Puts the chrome in its place before the first render, so the pill and the bar are filled where
  // they will be shown.
  applyForm();
  // Made last, since the first render touches every widget created above, and the handlers that
  // call rebuildNow() need the scope to exist.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

AdminLiveBoardScreen::~AdminLiveBoardScreen() = default;

void AdminLiveBoardScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyForm();
}

void AdminLiveBoardScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyForm();
}

// Moves the chrome between the phone's top row and the desktop title bar. It runs on each show and
// resize and returns at once while the form is the same. The pill and the refresh button are moved
// and not made again, so render() can keep writing to the same widgets.
void AdminLiveBoardScreen::applyForm() {
  const bool desktop = pobi::Desktop::of(this);
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  if (desktop) {
    // Taken out of the row's layout first, because the new bar takes the widget over through its
    // actions.
    topRow_->layout()->removeWidget(chrome_);
    pill_->setFixedWidth(280);
    chrome_->findChild<QWidget*>(QStringLiteral("board-chrome-end"))->show();
    chromeRefresh_->show();
    auto* bar = new PobiGlassAppBar({.title = &AppLocalizations::tileBoard, .actions = {chrome_}});
    bar->setObjectName(QStringLiteral("board-app-bar"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
    bar_ = bar;
    topRow_->hide();
  } else {
    if (bar_) {
      // The chrome is a descendant of the bar at this point. Without being released first it would
      // be deleted with the bar, and pill_ and chromeRefresh_ would point at freed widgets.
      chrome_->setParent(nullptr);
      delete bar_;
      bar_ = nullptr;
    }
    // Undoes the fixed width of the desktop form; setFixedWidth sets both limits, so both have to
    // be opened again.
    pill_->setMinimumWidth(0);
    pill_->setMaximumWidth(QWIDGETSIZE_MAX);
    chrome_->findChild<QWidget*>(QStringLiteral("board-chrome-end"))->hide();
    chromeRefresh_->hide();
    topRow_->layout()->addWidget(chrome_);
    // Losing its parent hid the chrome, so it must be shown explicitly after it is back in the
    // row.
    chrome_->show();
    topRow_->show();
  }
}

void AdminLiveBoardScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) return refresh();
  QWidget::keyPressEvent(e);
}

void AdminLiveBoardScreen::setShownDay(QDate day) {
  // Choosing the day already shown does not render again.
  if (shownDay_ == day) return;
  shownDay_ = day;
  watch_->rebuildNow();
}

void AdminLiveBoardScreen::shiftDay(int days) {
  // Does nothing until render() has settled on a day, as there is no date to step from.
  if (shownDay_) setShownDay(shownDay_->addDays(days));
}

// Used by typing and by the clear button alike; the field is set to the same text so that both
// stay in step. The raw text is kept, and render() trims and lowers it for matching.
void AdminLiveBoardScreen::setQuery(const QString& text) {
  query_ = text;
  search_->setText(text);
  // Search and the need-both filter exclude each other, so typing something drops the filter for
  // good. Blank text is not a search and leaves it on.
  if (!text.trimmed().isEmpty()) bothDay_.reset();
  watch_->rebuildNow();
}

// Makes a new button on each call; the one in the chrome is part of this screen and cannot be in a
// second bar.
std::vector<QWidget*> AdminLiveBoardScreen::titleActions() { return {new BoardRefreshButton(providers_)}; }

void AdminLiveBoardScreen::refresh() {
  // Without a day there is no key for the day's providers, so there is nothing to reload.
  if (!shownDay_) return;
  providers_.invalidate(dayAssignmentsProvider(*shownDay_));
  providers_.invalidate(flatDayStatusesProvider(*shownDay_));
  providers_.invalidate(maintenanceDayProvider(*shownDay_));
  providers_.invalidate(dayWorkPausesProvider(*shownDay_));
}

// Finds a row on the cards built so far. A flat on a card that is still waiting gives null, as
// does an unknown id.
BoardFlatRow* AdminLiveBoardScreen::flatRow(const QString& id) const {
  for (const BoardPersonCard* card : cards_)
    if (BoardFlatRow* row = card->flatRows.value(id)) return row;
  return nullptr;
}

BoardPersonCard* AdminLiveBoardScreen::personCard(const QString& personId) const { return cards_.value(personId); }

BoardJobRow* AdminLiveBoardScreen::jobRow(const QString& jobId) const {
  for (const BoardPersonCard* card : jobCards_)
    if (BoardJobRow* row = card->jobRows.value(jobId)) return row;
  return nullptr;
}

QWidget* AdminLiveBoardScreen::handymanCard(const QString& personId) const { return jobCards_.value(personId); }

int AdminLiveBoardScreen::cardsWaiting() const {
  // Counts people in the order whose card has not been made; the feed exists already, only the
  // widgets are missing.
  return int(std::count_if(cardOrder_.begin(), cardOrder_.end(),
                           [this](const QString& id) { return !cards_.contains(id); }));
}

// Makes the card of one housekeeper from the feed render() prepared. Calling it for a card that
// exists, or for someone without a feed, does nothing, so the callers need not check.
void AdminLiveBoardScreen::buildCard(const QString& pid) {
  if (cards_.contains(pid) || !feeds_.contains(pid)) return;
  auto* card = lbPersonCard(
      pid, providers_, [this, pid] { openedCards_.insert(pid); }, [this] { watch_->rebuildNow(); }, false);
  cards_.insert(pid, card);
  // The holder takes the card as its child, so the pointer need not be kept here;
  // card->parentWidget() leads back to it.
  new LbCardSlot(card);
  feedCard(card, *feeds_.value(pid), &actions_);
  // The holder has no parent until this puts it into the column.
  placeCards();
}

// Lays the built cards out in the order of cardOrder_, passing over those still waiting. It
// returns early when the built cards and their order are as before.
void AdminLiveBoardScreen::placeCards() {
  QStringList placed;
  for (const QString& id : std::as_const(cardOrder_))
    if (cards_.contains(id)) placed << id;
  if (placed == placedOrder_) return;
  // A card built after the others lands in its place without moving the ones already in order.
  auto* cardsLayout = static_cast<QVBoxLayout*>(cardsBox_->layout());
  // With A and C in place and B built between them, A is found at 0, B is inserted at 1, and C has
  // thereby moved to 2 and is left alone. Only the new card is laid into the column.
  for (int i = 0; i < placed.size(); ++i) {
    QWidget* slot = cards_.value(placed[i])->parentWidget();
    if (cardsLayout->indexOf(slot) == i) continue;
    cardsLayout->removeWidget(slot);
    cardsLayout->insertWidget(i, slot);
    slot->show();
  }
  placedOrder_ = placed;
}

// Builds waiting cards from the top until their estimated heights fill the given height or the
// budget runs out. A negative budget means no time limit. Cards already built count towards the
// height, so a second call with the same height has little left to do.
void AdminLiveBoardScreen::buildCards(int height, qint64 budgetMs) {
  QElapsedTimer clock;
  clock.start();
  int filled = 0;
  for (const QString& id : std::as_const(cardOrder_)) {
    if (filled >= height) return;
    const std::shared_ptr<BoardCardFeed> feed = feeds_.value(id);
    if (!feed) continue;
    filled += lbEstimatedHeight(*feed);
    if (cards_.contains(id)) continue;
    // Tested before a card is begun, not during it, so one large card may run past the budget. A
    // turn that starts with time left builds at least one card, and the waiting ones come to an
    // end.
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs) return;
    buildCard(id);
  }
}

// Makes sure a person's card exists before the board scrolls to it. The cards above it are built
// as well, because their heights decide where it will lie.
void AdminLiveBoardScreen::buildCardsUpTo(const QString& personId) {
  if (!cardOrder_.contains(personId) || cards_.contains(personId)) return;
  for (const QString& id : std::as_const(cardOrder_)) {
    buildCard(id);
    if (id == personId) break;
  }
  // The card's place is known only once the column is laid out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void AdminLiveBoardScreen::scheduleBuild() {
  // An active timer is left running; starting it again would only push the next turn back.
  if (cardsWaiting() > 0 && !buildTimer_.isActive()) buildTimer_.start();
}
QStringList AdminLiveBoardScreen::cardOrder() const { return cardOrder_; }
bool AdminLiveBoardScreen::staleShown() const { return veil_->stale(); }

// Lays checks that are known here but not yet in the loaded rounds over those rounds, so a signed
// flat shows as checked straight away. A check that came with the data wins over the local one,
// and the lists passed in are not changed.
QList<DailyAssignment> AdminLiveBoardScreen::overlay(const QList<DailyAssignment>& rounds) const {
  if (localChecks_.isEmpty()) return rounds;
  QList<DailyAssignment> out = rounds;
  for (DailyAssignment& round : out)
    for (AssignmentFlat& f : round.flats)
      if (!f.check && localChecks_.contains(f.id)) f.check = localChecks_.value(f.id);
  return out;
}

// Takes ownership of w. If the same kind is on show already, the new widget is thrown away and the
// old one stays, so a skeleton is not restarted by each render. The empty day is the exception:
// its texts depend on the day and on loaded data, so it is replaced each time.
void AdminLiveBoardScreen::showPlaceholder(QWidget* w, const QString& kind) {
  if (kind == placeholderKind_ && kind != QLatin1String("empty")) {
    delete w;
    return;
  }
  placeholderKind_ = kind;
  lbClearLayout(placeholder_->layout());
  // A null widget clears the placeholder and hides its holder, which is how render() makes way for
  // the cards.
  if (w) placeholder_->layout()->addWidget(w);
  placeholder_->setVisible(w != nullptr);
}

// Runs on each change of a watched provider and on rebuildNow(). It settles the day, then leaves
// early for a missing date, an empty day or rounds that are not there; otherwise it filters,
// refreshes the feeds and hands over to feedHandymen and layoutBody. Since each run starts from
// the providers and a few members, handlers only change state and ask for a rebuild.
void AdminLiveBoardScreen::render() {
  ++renders_;
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  const auto me = w.watch(profileProvider);
  const Profile* viewer = me.valueOrNull() && me.valueOrNull()->has_value() ? &**me.valueOrNull() : nullptr;
  const QString zone = viewerZoneOf(viewer);
  // Past, today and the day to load all follow from the organisation's date, so nothing else is
  // watched or shown before it is known.
  if (!today.hasValue()) {
    pill_->hide();
    summary_->hide();
    search_->hide();
    veil_->hide();
    showPlaceholder(new SkeletonList(3, 120, AsyncLoadingShape::cards), QStringLiteral("loading-day"));
    return;
  }
  orgToday_ = today.value();
  // Only when the screen was opened without a day; a chosen day is not overwritten.
  if (!shownDay_) shownDay_ = *orgToday_;
  const QDate d = *shownDay_;
  // The day is passed on for others to read, but only when it differs and only after this render
  // has returned, so no provider changes while the screen is still reading them.
  if (providers_.read(boardShownDayProvider) != std::optional<QDate>(d)) {
    QPointer<AdminLiveBoardScreen> self = this;
    QTimer::singleShot(0, this, [self, d] {
      if (self) self->providers_.notifier(boardShownDayProvider).set(d);
    });
  }
  const bool isPast = d < *orgToday_;
  const bool isToday = d == *orgToday_;
  // Rows find matches by comparing with lowered text, so the query is trimmed and lowered once
  // here and passed down in that form.
  const QString normalised = query_.trimmed().toLower();
  const bool searching = !normalised.isEmpty();

  // The day switcher.
  const QString dayText = formatWallPattern(WallTime(d), QStringLiteral("EEE d MMM"), t.localeName());
  const QString zoneLine = t.clockAllTimes(OrgClock::zoneLabel(zone));
  pill_->show();
  pill_->setOptions({.label = isToday ? t.clockDateToday(dayText) : dayText,
                     .line = isPast ? t.boardHistoryZone(zoneLine) : zoneLine,
                     .isToday = isToday,
                     .onPrevious = [this] { shiftDay(-1); },
                     .onNext = [this] { shiftDay(1); },
                     .onPick = [this, d] { [[maybe_unused]] auto run = pickDay(d); },
                     .nextEnabled = true});

  const auto rounds = w.watch(dayAssignmentsProvider(d));
  const QList<DailyAssignment> read = rounds.valueOrNull() ? rounds.value() : QList<DailyAssignment>{};
  const auto jobs = w.watch(maintenanceDayProvider(d));
  const auto pausesValue = w.watch(dayWorkPausesProvider(d));
  const DayWorkPauses pauses = pausesValue.hasValue() ? pausesValue.value() : DayWorkPauses{};
  const auto flats = w.watch(flatsProvider);
  const auto statuses = w.watch(flatDayStatusesProvider(d));
  const auto types = w.watch(flatOptionsProvider(FlatOptionKind::type));
  const auto shifts = w.watch(orgTodayShiftsProvider(d));
  const auto lastPlanned = w.watch(lastPlannedDayProvider(d));
  const QStringList folded = w.watch(cardFoldsProvider(QStringLiteral("board")));
  const auto confirmationsValue = w.watch(dayConfirmationsProvider(d));
  const QList<DayConfirmation> confirmations =
      confirmationsValue.hasValue() ? confirmationsValue.value() : QList<DayConfirmation>{};
  const ProfilesById people = orgProfilesNow(w);

  // The neighbouring days stay loaded, so a step shows data at once.
  if (warmDay_ != d) {
    // Six subscriptions are held: rounds, statuses and jobs for the day after and the day before.
    // Storing new ones in the same slots lets those of the former neighbours go. The empty
    // callbacks keep this screen from rendering when a neighbour changes.
    warmDay_ = d;
    int i = 0;
    for (const QDate& n : {d.addDays(1), d.addDays(-1)}) {
      keepWarm_[i++] = providers_.listen(dayAssignmentsProvider(n), [] {});
      keepWarm_[i++] = providers_.listen(flatDayStatusesProvider(n), [] {});
      keepWarm_[i++] = providers_.listen(maintenanceDayProvider(n), [] {});
    }
  }

  // Focus on the round's housekeeper when only a round was given.
  if (!pendingFocusId_ && focusAssignmentId_ && !focusLookedUp_ && rounds.hasValue()) {
    // Looked up once, when the rounds have arrived. Without this mark the focus would be set again
    // by the next render, after focusOn has cleared it.
    focusLookedUp_ = true;
    const QList<DailyAssignment> all = rounds.value();
    for (const DailyAssignment& r : all)
      if (r.id == *focusAssignmentId_) {
        pendingFocusId_ = r.housekeeperId;
        break;
      }
  }
  // Whether the person has work that day is settled here from the data, but the scrolling waits
  // until this render has laid the cards out. Several renders may post this; focusOn ignores all
  // but the first, as it clears the pending id.
  if (pendingFocusId_ && rounds.hasValue()) {
    const QString person = *pendingFocusId_;
    const QList<DailyAssignment> all = rounds.value();
    const QList<MaintenanceJob> dayJobs = jobs.hasValue() ? jobs.value() : QList<MaintenanceJob>{};
    const bool found =
        std::any_of(all.begin(), all.end(),
                    [&](const DailyAssignment& r) { return r.housekeeperId == person && !r.flats.isEmpty(); }) ||
        std::any_of(dayJobs.begin(), dayJobs.end(), [&](const MaintenanceJob& j) { return j.handymanId == person; });
    QPointer<AdminLiveBoardScreen> self = this;
    QTimer::singleShot(0, this, [self, person, found] {
      if (self) self->focusOn(person, found);
    });
  }

  const bool complete = rounds.hasValue() && flats.hasValue() && statuses.hasValue();
  // The last full set of data, kept to be shown veiled while another day or a reload is under way.
  // Jobs are not waited for; if they are missing the snapshot holds none.
  if (complete)
    lastGood_ = Snapshot{rounds.value(), d, jobs.hasValue() ? jobs.value() : QList<MaintenanceJob>{}, statuses.value()};
  // After a failed load the older data is not shown, so the error can take its place.
  const bool stale = !complete && !rounds.hasError() && lastGood_.has_value();
  // Once the loaded rounds carry a check themselves, the local copy has done its work and is
  // dropped; otherwise it could cover a later withdrawal of that check.
  if (complete && !localChecks_.isEmpty())
    for (const DailyAssignment& r : read)
      for (const AssignmentFlat& f : r.flats)
        if (f.check) localChecks_.remove(f.id);

  // Stays unset when there are neither rounds for the day nor an older set to fall back on; the
  // error or loading placeholder further down depends on that.
  std::optional<QList<DailyAssignment>> shown;
  if (rounds.hasValue()) shown = overlay(rounds.value());
  else if (stale) shown = overlay(lastGood_->rounds);
  const QHash<QString, DayStatus> dayStatuses = stale ? lastGood_->statuses : statuses.valueOrNull() ? statuses.value() : QHash<QString, DayStatus>{};
  const QList<MaintenanceJob> shownJobs = stale ? lastGood_->jobs : jobs.hasValue() ? jobs.value() : QList<MaintenanceJob>{};
  std::optional<BoardCounts> counts;
  // The counts need the flats as well as the rounds. Without both the whole-day rows are cleared,
  // so the summary offers no sheet over rows of another state.
  if (shown && flats.hasValue()) counts = boardCounts(dayRows_.update(*shown, flats.value(), shownJobs, dayStatuses));
  else dayRows_.clear();
  // The filter is tied to its day, so moving to another day switches it off without clearing it.
  // It also ends by itself when no place needs both any more.
  const bool needBothOn = bothDay_ == d && !searching && counts && counts->needBoth > 0;

  // Empty day.
  const bool emptyDay = !searching && rounds.hasValue() && jobs.hasValue() && jobs.value().isEmpty() &&
                        std::all_of(read.begin(), read.end(), [](const DailyAssignment& r) { return r.flats.isEmpty(); });
  // Decided on loaded rounds and loaded jobs only; while one of them is missing the day might
  // still have work. Rounds without flats count as empty too.
  if (emptyDay) {
    summary_->hide();
    search_->hide();
    veil_->hide();
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new BoardEmptyDay(flats.hasValue() ? int(flats.value().size()) : 0, isPast,
                                     isPast ? std::function<void()>() : std::function<void()>([this, d] {
                                       [[maybe_unused]] auto run = planDay(d);
                                     })));
    if (lastPlanned.hasValue() && lastPlanned.value()) {
      const PlannedDay planned = *lastPlanned.value();
      col->addWidget(new BoardLinkRow({.lead = LumoGlyph::chevronBack,
                                       .leadSize = 18,
                                       .title = t.boardLastPlannedDay(),
                                       .subtitle = t.boardDayFlats(formatWallPattern(WallTime(planned.day), QStringLiteral("EEE d MMM"), t.localeName()),
                                                                   planned.flats),
                                       .trail = LumoGlyph::chevronNext,
                                       .onTap = [this, day = planned.day] { setShownDay(day); },
                                       .key = QStringLiteral("board-last-planned")}));
    }
    showPlaceholder(box, QStringLiteral("empty"));
    return;
  }

  // Header.
  summary_->setVisible(!searching);
  reportLink_->setVisible(!searching);
  search_->show();
  // While a search is on, the card is hidden and keeps its last values; it is filled again by the
  // render that ends the search.
  if (!searching)
    summary_->setOptions({.counts = counts,
                          .isToday = isToday,
                          .isPast = isPast,
                          .sheetOpen = wholeDayOpen_,
                          .needBothOn = needBothOn,
                          .onOpen = dayRows_.rows().isEmpty() ? std::function<void()>() : [this] { [[maybe_unused]] auto run = openWholeDay(); },
                          .onCleaning = [this] { reveal(cleaningHeading_, 0.05); },
                          .onMaintenance = [this] { reveal(maintHeading_, 0.05); },
                          .onNeedBoth = counts && counts->needBoth > 0 ? std::function<void()>([this, d] { toggleBoth(d); }) : std::function<void()>()});

  if (!shown) {
    // Reached when there is nothing to show, not even older data. An error offers a retry that
    // reloads the rounds of this day; without an error the day is still loading.
    veil_->hide();
    if (rounds.hasError())
      showPlaceholder(new AppErrorState(t.boardLoadFailed(), [this, d] { providers_.invalidate(dayAssignmentsProvider(d)); }, rounds.error()),
                      QStringLiteral("error"));
    else showPlaceholder(new SkeletonList(3, 140, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  showPlaceholder(nullptr, QString());
  veil_->show();
  veil_->setStale(stale);

  // Filters.
  QList<DailyAssignment> list = *shown;
  QList<MaintenanceJob> jobList = shownJobs;
  QString needBothLine;
  if (needBothOn) {
    // Both lists are cut down to the same set of places, so the two sections show the two halves
    // of the places that need cleaning and maintenance.
    const QSet<QString> both = bothPlaceIds(dayRows_.rows());
    list = keepAssignmentFlats(list, both);
    jobList = keepJobFlats(jobList, both);
    needBothLine = t.boardShowingNeedBoth(counts->needBoth);
  } else if (searching) {
    // A person not found gives an empty name, so such a round can still be found by its place.
    const PersonNameOf nameOf = [&](const QString& id) -> std::optional<QString> { return personName(people.find(id), QString()); };
    list = filterAssignments(list, nameOf, [&](const AssignmentFlat& f) -> std::optional<QString> { return f.placeName(t); },
                             query_);
    jobList = filterJobs(jobList, nameOf, [&](const MaintenanceJob& j) -> std::optional<QString> { return j.placeName(t); },
                         query_);
  }
  QString footer;
  if (searching) {
    int total = 0;
    // Counted over all rounds shown and not over the matches, so the footer gives the number of
    // flats that were searched.
    for (const DailyAssignment& r : *shown) total += int(r.flats.size());
    footer = isPast ? t.boardShowingMatchesThatDay(query_.trimmed(), total) : t.boardShowingMatchesToday(query_.trimmed(), total);
  }

  // Rows and cards.
  QHash<QString, int> usual;
  if (types.hasValue())
    for (const FlatOption& o : types.value())
      if (o.maxMinutes) usual.insert(o.id, *o.maxMinutes);
  QList<DailyAssignment> withFlats;
  // A person whose round has no flats, or none left after filtering, gets no card.
  for (const DailyAssignment& r : list)
    if (!r.flats.isEmpty()) withFlats.append(r);
  withFlats = sortedByUrgency<DailyAssignment>(withFlats, lbUrgencyOf);
  QList<Shift> dayShifts = shifts.valueOrNull() ? shifts.value() : QList<Shift>{};
  // On today's board a shift begun before the organisation's midnight is on the clock too.
  if (isToday)
    if (const auto running = w.watch(orgRunningShiftsProvider); running.valueOrNull())
      dayShifts = withRunningShifts(dayShifts, running.value());
  const QString myId = viewer ? viewer->id() : QString();
  const bool admin = viewer && viewer->hasAdminAccess();
  // A filter opens every card and keeps finished ones from collapsing, as a match could otherwise
  // sit unseen inside a folded card.
  const bool filtering = searching || needBothOn;

  // What every card shares; a card whose round and context are unchanged is left alone.
  QStringList usualText;
  for (auto it = usual.constBegin(); it != usual.constEnd(); ++it)
    usualText << it.key() + QLatin1Char('=') + QString::number(*it);
  // A hash gives its entries in no fixed order; unsorted, the same usual times could yield a
  // different text and feed every card again.
  usualText.sort();
  const QString context = QStringList{zone, QString::number(isPast), normalised, myId, QString::number(admin),
                                      QString::number(filtering), usualText.join(QLatin1Char(','))}
                              .join(QLatin1Char('|'));
  // Compares whether both hold the same underlying data, not their content, which costs nothing
  // however many people there are. An equal list loaded anew counts as changed and merely feeds
  // the cards once more. It has to be asked before lastPeople_ is replaced.
  const bool samePeople = lastPeople_.values().isSharedWith(people.values());
  lastPeople_ = people;
  const QString minute = QString::number(QDateTime::currentSecsSinceEpoch() / 60);

  QStringList order;
  QSet<QString> seen;
  for (const DailyAssignment& r : withFlats) {
    const QString pid = r.housekeeperId;
    order << pid;
    seen.insert(pid);
    // A reference into the table, created empty for a new person, so the line below fills the
    // stored feed itself.
    std::shared_ptr<BoardCardFeed>& feed = feeds_[pid];
    if (!feed) feed = std::make_shared<BoardCardFeed>();
    const Profile* profile = people.find(pid);
    const QString lastSeen = lastSeenLine(t, d, dayShifts, profile, *orgToday_, zone);
    const std::optional<DayConfirmation> confirmation = confirmationFor(confirmations, DayKind::housekeeping, pid);
    // A pause of one of the round's flats.
    const auto pausesOf = [&pauses](const DailyAssignment& round) {
      QStringList keys;
      for (const AssignmentFlat& f : round.flats)
        for (const WorkPause& p : pauses.value(f.id))
          keys << p.id + QLatin1Char(':') + (p.resumedAt ? QString::number(p.resumedAt->epochMicros()) : QStringLiteral("-"));
      return keys.join(QLatin1Char(','));
    };
    // Running times move every minute, so the minute belongs to a round with a running flat.
    const bool running = std::any_of(r.flats.begin(), r.flats.end(),
                                     [](const AssignmentFlat& f) { return f.progress == Progress::inProgress; });
    // Gathers what the card depends on beyond its round. The minute is left empty without a
    // running flat, so the once-a-minute render passes over resting cards; opened, folded and
    // highlighted are included because they change the card while its round stays the same.
    const QString cardContext =
        QStringList{context, lastSeen, confirmation ? confirmation->confirmedAt.toString(Qt::ISODateWithMs) : QString(),
                    QString::number(highlightedId_ == pid), QString::number(openedCards_.contains(pid)),
                    QString::number(folded.contains(pid)), running ? minute : QString(), pausesOf(r)}
            .join(QLatin1Char('|'));
    // The step that keeps a render cheap: with the same people, context and round the feed is
    // still right, and the sorting, the rows and the widgets are all skipped.
    if (feed->fed && samePeople && feed->context == cardContext && feed->round == r) continue;
    feed->fed = true;
    feed->round = r;
    feed->context = cardContext;
    int done = 0, needHuman = 0, toCheck = 0;
    for (const AssignmentFlat& f : r.flats) {
      done += f.progress == Progress::finished ? 1 : 0;
      needHuman += f.needsHuman() ? 1 : 0;
      toCheck += f.progress == Progress::finished && !f.check ? 1 : 0;
    }
    const int total = int(r.flats.size());
    // Only a finished round in which nothing needs a person collapses. It stays full while a
    // filter is on, while it is highlighted and once someone has opened it.
    const bool compact = !filtering && total >= 1 && done >= total && needHuman == 0 && !openedCards_.contains(pid) &&
                         highlightedId_ != pid;
    const std::optional<QString> name = profile ? profile->name() : std::nullopt;
    feed->input = {.personId = pid,
                   .name = name.value_or(t.roleHousekeeper()),
                   .profile = profile ? std::optional<Profile>(*profile) : std::nullopt,
                   .lastSeen = lastSeen,
                   .confirmation = confirmation,
                   .zone = zone,
                   .query = normalised,
                   .highlighted = highlightedId_ == pid,
                   .done = done,
                   .total = total,
                   .needHuman = needHuman,
                   .toCheck = toCheck,
                   .compact = compact,
                   .open = filtering || !folded.contains(pid)};
    // The card's rows: in progress first, finished last.
    const QList<AssignmentFlat> sorted = sinkFinished<AssignmentFlat>(
        r.flats, [](const AssignmentFlat& f) { return f.progress == Progress::finished; },
        [](const AssignmentFlat& f) { return f.progress == Progress::inProgress; });
    feed->rows.clear();
    for (const AssignmentFlat& f : sorted) {
      std::optional<QString> signedBy;
      // Names the signer only if someone else finished the flat; without a profile for that id the
      // line is left out.
      if (f.finishedBy && *f.finishedBy != pid)
        if (const Profile* signer = people.find(*f.finishedBy)) signedBy = signer->displayName();
      // The usual minutes come from the option of the flat's type and are missing if the type sets
      // none. Checking is offered to an admin who neither has this round nor finished this flat,
      // so nobody signs for their own work; check() applies the same rule again.
      feed->rows.append({.flat = f,
                         .zone = zone,
                         .isPast = isPast,
                         .query = normalised,
                         .usualMinutes = f.flat && f.flat->typeOptionId() && usual.contains(*f.flat->typeOptionId())
                                             ? std::optional<int>(usual.value(*f.flat->typeOptionId()))
                                             : std::nullopt,
                         .housekeeperId = pid,
                         .canCheck = admin && pid != myId && f.finishedBy != myId,
                         .signedByOther = signedBy,
                         .pauses = pauses.value(f.id),
                         .day = shownDay_.value_or(QDate()),
                         .providers = &providers_});
    }
    // A card not yet built needs only its feed; buildCard reads the feed when its turn comes.
    if (BoardPersonCard* card = cards_.value(pid)) feedCard(card, *feed, &actions_);
  }
  // People no longer in the list lose their feed and their card. This also happens when a filter
  // leaves them out, and their card is then built again later.
  for (auto it = feeds_.begin(); it != feeds_.end();) {
    if (seen.contains(it.key())) {
      ++it;
      continue;
    }
    // The card goes with the holder that lays it out.
    if (BoardPersonCard* card = cards_.take(it.key())) {
      QWidget* slot = card->parentWidget();
      slot->hide(), slot->deleteLater();
    }
    it = feeds_.erase(it);
  }
  cardOrder_ = order;
  // The order may have changed for cards that exist already, so they are moved before new ones are
  // added.
  placeCards();
  // The cards down to the view are built now, the rest in idle turns.
  buildCards(scroll_->verticalScrollBar()->value() + std::max(scroll_->viewport()->height(), 600) + 300, -1);
  scheduleBuild();
  feedHandymen(jobList, people, dayShifts, confirmations, zone, isPast, filtering, folded);
  int jobCount = 0;
  // Jobs without a handyman have no card, so they are left out of the heading's count as well.
  for (const MaintenanceJob& j : jobList) jobCount += j.handymanId ? 1 : 0;
  // Comes last, because it reads the collapsed state that was written into the feeds and handyman
  // cards just above.
  layoutBody(withFlats, jobOrder_, jobCount, searching, needBothOn, footer, needBothLine);
}

// The maintenance side of render(): groups the jobs by person, orders the people, and makes,
// feeds, removes and places their cards in one go. There is no feed table and no building in steps
// here; each card is fed on each call, and setInput on the card and its rows keeps that cheap when
// nothing changed.
void AdminLiveBoardScreen::feedHandymen(const QList<MaintenanceJob>& jobs, const ProfilesById& people,
                                        const QList<Shift>& shifts, const QList<DayConfirmation>& confirmations,
                                        const QString& zone, bool isPast, bool filtering, const QStringList& folded) {
  const AppLocalizations& t = uiTexts(this);
  // Grouped by handyman in the order of each one's first job; jobs without one stay off the board.
  QStringList ids;
  QHash<QString, QList<MaintenanceJob>> byHandyman;
  for (const MaintenanceJob& j : jobs) {
    if (!j.handymanId) continue;
    // The id is noted the first time the person turns up, so the test has to come before the
    // append creates the entry.
    if (!byHandyman.contains(*j.handymanId)) ids << *j.handymanId;
    byHandyman[*j.handymanId].append(j);
  }
  const QStringList order =
      sortedByUrgency<QString>(ids, [&](const QString& id) { return lbUrgencyOfJobs(byHandyman.value(id)); });
  auto* box = static_cast<QVBoxLayout*>(maintBox_->layout());
  for (const QString& pid : order) {
    const QList<MaintenanceJob> mine = byHandyman.value(pid);
    const Profile* profile = people.find(pid);
    const int done = int(std::count_if(mine.begin(), mine.end(), [](const MaintenanceJob& j) { return j.progress == JobProgress::finished; }));
    const int total = int(mine.size());
    // A handyman's card folds away once every job is done, whatever the jobs' own flags.
    const bool compact = !filtering && total >= 1 && done >= total && !openedCards_.contains(pid) && highlightedId_ != pid;
    const std::optional<QString> name = profile ? profile->name() : std::nullopt;
    // needHuman and toCheck keep their default of 0, so the head of a handyman's card never shows
    // those lines. The jobs flag selects the wording of the collapsed line.
    PersonCardInput input{.personId = pid,
                          .name = name.value_or(t.roleHandyman()),
                          .profile = profile ? std::optional<Profile>(*profile) : std::nullopt,
                          .lastSeen = lastSeenLine(t, *shownDay_, shifts, profile, orgToday_.value_or(*shownDay_), zone),
                          .confirmation = confirmationFor(confirmations, DayKind::maintenance, pid),
                          .zone = zone,
                          .query = query_.trimmed().toLower(),
                          .highlighted = highlightedId_ == pid,
                          .done = done,
                          .total = total,
                          .compact = compact,
                          .open = filtering || !folded.contains(pid),
                          .jobs = true};
    const QList<MaintenanceJob> sorted = sinkFinished<MaintenanceJob>(
        mine, [](const MaintenanceJob& j) { return j.progress == JobProgress::finished; },
        [](const MaintenanceJob& j) { return j.progress == JobProgress::inProgress; });
    QList<BoardJobInput> rows;
    for (const MaintenanceJob& j : sorted) rows.append({.job = j, .zone = zone, .isPast = isPast, .providers = &providers_});
    BoardPersonCard* card = jobCards_.value(pid);
    // Made once per person and reused on later renders; the holder becomes the parent that the
    // loops below find through parentWidget().
    if (!card) {
      card = lbPersonCard(
          pid, providers_, [this, pid] { openedCards_.insert(pid); }, [this] { watch_->rebuildNow(); }, true);
      jobCards_.insert(pid, card);
      new LbCardSlot(card);
    }
    feedJobCard(card, input, rows, openJob_);
  }
  // Someone without jobs in the current list loses the card. Deleting the holder takes the card
  // and its rows along.
  for (auto it = jobCards_.begin(); it != jobCards_.end();) {
    if (order.contains(it.key())) {
      ++it;
      continue;
    }
    QWidget* slot = (*it)->parentWidget();
    slot->hide(), slot->deleteLater();
    it = jobCards_.erase(it);
  }
  for (int i = 0; i < order.size(); ++i) {
    QWidget* slot = jobCards_.value(order[i])->parentWidget();
    // A holder already at its index is left where it is, so an unchanged order causes no layout
    // work. A new one is not in the layout, so its index is -1 and it is inserted.
    if (box->indexOf(slot) == i) continue;
    box->removeWidget(slot);
    box->insertWidget(i, slot);
    slot->show();
  }
  jobOrder_ = order;
}

// Fills the lead line, the headings and the footer and decides which sections show. Each part is
// compared with what it showed last and rebuilt only on a difference, so the minute timer's
// renders pass through without making widgets.
void AdminLiveBoardScreen::layoutBody(const QList<DailyAssignment>& rounds, const QStringList& handymen, int jobCount,
                                      bool searching, bool needBothOn, const QString& footer, const QString& needBothLine) {
  const AppLocalizations& t = uiTexts(this);
  const bool nothing = rounds.isEmpty() && handymen.isEmpty();
  // The lead line: the need-both filter, else fold-all; made again only when what it shows changed.
  bool allFolded = true;
  QStringList ids;
  if (!needBothOn && !searching && !nothing) {
    const QStringList folded = providers_.read(cardFoldsProvider(QStringLiteral("board")));
    for (const DailyAssignment& r : rounds) {
      ids << r.housekeeperId;
      const std::shared_ptr<BoardCardFeed> feed = feeds_.value(r.housekeeperId);
      // A collapsed card counts as folded, as its rows are out of sight too. One open card is
      // enough to make the action offer folding instead of unfolding.
      allFolded = allFolded && (folded.contains(r.housekeeperId) || (feed && feed->input.compact));
    }
    for (const QString& id : handymen) {
      // A person may have both a round and jobs, but the fold is stored per person, so the id goes
      // in once.
      if (!ids.contains(id)) ids << id;
      const BoardPersonCard* card = jobCards_.value(id);
      allFolded = allFolded && (folded.contains(id) || (card && card->input().compact));
    }
  }
  // One text for what the lead line shows: the filter and its count, or the fold state with the
  // people concerned. While searching, neither applies and the text holds at most the no-match
  // notice.
  QString leadKey = needBothOn ? QStringLiteral("both|") + needBothLine
                    : ids.isEmpty() ? QString()
                                    : QStringLiteral("fold|%1|").arg(allFolded) + ids.join(QLatin1Char(','));
  if (nothing) leadKey += searching ? QStringLiteral("|no-match") : QStringLiteral("|nothing");
  if (leadKey != leadKey_) {
    leadKey_ = leadKey;
    lbClearLayout(lead_->layout());
    if (needBothOn) {
      auto* line = new BoardFilterLine(needBothLine, [this] {
        bothDay_.reset();
        watch_->rebuildNow();
      }, QStringLiteral("board-both-clear"));
      line->setObjectName(QStringLiteral("board-both-line"));
      lead_->layout()->addWidget(line);
    } else if (!ids.isEmpty()) {
      auto* fold = new FoldAllAction(allFolded, [this, ids, allFolded] {
        providers_.notifier(cardFoldsProvider(QStringLiteral("board"))).setAll(ids, !allFolded);
        // Unfolding also notes the people as opened, because a finished card would otherwise stay
        // collapsed whatever its fold says. Folding takes the note back, and finished cards can
        // collapse again.
        for (const QString& id : ids) allFolded ? (void)openedCards_.insert(id) : (void)openedCards_.remove(id);
      });
      fold->setObjectName(QStringLiteral("board-fold-all"));
      static_cast<QVBoxLayout*>(lead_->layout())->addWidget(fold, 0, Qt::AlignTrailing);
    }
    if (nothing) {
      auto* none = searching ? new AppEmptyState(t.boardNoMatchTitle(), std::nullopt, LumoGlyph::search)
                             : new AppEmptyState(t.boardNothingTitle(), t.boardNothingBody(), LumoGlyph::broom);
      none->setObjectName(QStringLiteral("board-nothing"));
      static_cast<QVBoxLayout*>(lead_->layout())->addWidget(none);
    }
  }
  // The headings: the title, with the number of people while searching, and the section's count.
  const auto heading = [](QWidget* box, QString& shownKey, const QString& title, const QString& count) {
    // The key is held by the caller, one per heading, so the labels are made again only when the
    // title or the count changes.
    const QString key = title + QLatin1Char('|') + count;
    if (key == shownKey) return;
    shownKey = key;
    lbClearLayout(box->layout());
    auto* h = static_cast<QHBoxLayout*>(box->layout());
    h->addWidget(new StyledText(title.toUpper(), [] { return AppType::sectionLabel(); }), 1);
    h->addWidget(new StyledText(count, [] { return AppType::sectionLabel(); }));
  };
  int flats = 0;
  for (const DailyAssignment& r : rounds) flats += int(r.flats.size());
  heading(cleaningHeading_, headingKey_,
          searching ? t.boardSectionPeople(t.adminTabCleaning(), rounds.size()) : t.adminTabCleaning(), t.boardFlatsCount(flats));
  heading(maintHeading_, maintHeadingKey_,
          searching ? t.boardSectionPeople(t.tileMaintenance(), handymen.size()) : t.tileMaintenance(),
          t.boardJobsCount(jobCount));
  cleaningHeading_->setVisible(!rounds.isEmpty());
  cardsBox_->setVisible(!rounds.isEmpty());
  maintHeading_->setVisible(!handymen.isEmpty());
  maintBox_->setVisible(!handymen.isEmpty());
  auto* foot = static_cast<StyledText*>(footer_);
  // Setting the same text again would cause a new layout for nothing.
  if (foot->text() != footer) foot->setText(footer);
  footer_->setVisible(!footer.isEmpty());
}

void AdminLiveBoardScreen::toggleBoth(QDate day) {
  // Turns the filter on for this day, or off when it is on already. A filter left over from
  // another day counts as off.
  if (bothDay_ != day) {
    bothDay_ = day;
    watch_->rebuildNow();
    QPointer<AdminLiveBoardScreen> self = this;
    // The scroll waits for the next turn of the event loop, when the filtered cards have been laid
    // out and the heading has its new place.
    QTimer::singleShot(0, this, [self] {
      if (self) self->reveal(self->cleaningHeading_, 0.05);
    });
    return;
  }
  bothDay_.reset();
  watch_->rebuildNow();
}

// Scrolls so that the target lies the given share of the view's height below its top: a target at
// 1000 in a view of 800 with 0.05 puts the scroll bar at 960. A hidden section is ignored, and the
// scroll bar holds the value within its range.
void AdminLiveBoardScreen::reveal(QWidget* target, double fraction) {
  if (!target || !target->isVisible()) return;
  // Mapped into the scrolled content and not the viewport, so the result does not depend on where
  // the board is scrolled to.
  const QPoint at = target->mapTo(scroll_->widget(), QPoint(0, 0));
  scroll_->verticalScrollBar()->setValue(at.y() - int(scroll_->viewport()->height() * fraction));
}

// Brings a person into view once: rings the card, opens it, scrolls to it and takes the ring away
// after kLbHighlightMs. Called from a posted turn after render(), with whether that render found
// work for the person.
void AdminLiveBoardScreen::focusOn(const QString& personId, bool found) {
  // A second posted call finds the pending id cleared and stops here, so neither the message nor
  // the scroll is repeated.
  if (pendingFocusId_ != personId) return;
  pendingFocusId_.reset();
  const AppLocalizations& t = uiTexts(this);
  if (!found) {
    const ProfilesById people = orgProfilesNow(*watch_);
    const Profile* p = people.find(personId);
    const std::optional<QString> name = p ? p->name() : std::nullopt;
    AppFeedback::info(this, t.boardNothingForPerson(name.value_or(t.notifSomeoneWorker())));
    return;
  }
  highlightedId_ = personId;
  // Noted as opened, so a finished card does not collapse again the moment the highlight ends.
  openedCards_.insert(personId);
  // This render applies the highlight and the opened note; buildCardsUpTo then makes the card if
  // it lies below what has been built. Both have to be done before its position can be read.
  watch_->rebuildNow();
  buildCardsUpTo(personId);
  QWidget* card = cards_.value(personId);
  // Someone with both a round and jobs is shown at the cleaning card. Handyman cards were all
  // built by the render above.
  if (!card) card = jobCards_.value(personId);
  reveal(card, 0.12);
  QPointer<AdminLiveBoardScreen> self = this;
  QTimer::singleShot(kLbHighlightMs, this, [self, personId] {
    // Another person may have been focused in the meantime; that highlight has a timer of its own
    // and must not be ended by this one.
    if (!self || self->highlightedId_ != personId) return;
    self->highlightedId_.reset();
    self->watch_->rebuildNow();
  });
}

QCoro::Task<void> AdminLiveBoardScreen::pickDay(QDate day) {
  QPointer<AdminLiveBoardScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  // Before the organisation's date is known, the day shown stands in for today.
  const QDate today = orgToday_.value_or(day);
  DayPickerAsk ask{.eyebrow = t.pickerPickDay(),
                   .first = QDate(2026, 1, 1),
                   .last = QDate(today.year() + 1, 1, 1),
                   .title = t.tileBoard(),
                   .today = today,
                   .initial = day,
                   .subtitleOf = [&t, today](std::optional<QDate> d) -> std::optional<QString> {
                     return d && *d == today ? std::optional<QString>(t.pickerToday()) : std::nullopt;
                   },
                   .confirmLabelOf = [&t](std::optional<QDate> d) -> std::optional<QString> {
                     if (!d) return t.pickerPickDay();
                     return t.pickerMoveTo(formatWallPattern(WallTime(*d), QStringLiteral("EEE d MMM"), t.localeName()));
                   },
                   .brassPick = true,
                   .typeInstead = true};
  auto picking = showGlassDayPicker(this, std::move(ask));
  const std::optional<QDate> picked = co_await std::move(picking);
  // The screen may have been closed while the picker was open, and the pointer is then null. No
  // pick leaves the day as it is.
  if (self && picked) self->setShownDay(*picked);
}

// The flat and the name are taken by value: the coroutine outlives the call that started it, and
// references into a row would be gone by the time it resumes.
QCoro::Task<void> AdminLiveBoardScreen::reopen(AssignmentFlat flat, std::optional<QString> workerName) {
  QPointer<AdminLiveBoardScreen> self = this;
  auto asking = showLiquidGlassSheet<bool>(this, new ReopenFlatSheet(flat, workerName));
  const std::optional<bool> yes = co_await std::move(asking);
  // Dismissing the sheet gives no value and declining gives false; both leave the flat finished.
  if (!self || !yes || !*yes) co_return;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto writing = repo.reopenFlat(flat.id);
    co_await std::move(writing);
    // Each wait may outlast the screen, so the pointer is tested again before members are used.
    // The write itself has gone through by then.
    if (!self) co_return;
    AppHaptics::commit();
    // The day is loaded anew, and the render that follows shows the flat as open again; nothing is
    // changed locally beforehand.
    if (shownDay_) providers_.invalidate(dayAssignmentsProvider(*shownDay_));
  } catch (...) {
    if (self) AppFeedback::error(this, uiTexts(this).boardReopenFailed());
  }
}

QCoro::Task<void> AdminLiveBoardScreen::openPhotos(AssignmentFlat flat) {
  QPointer<AdminLiveBoardScreen> self = this;
  try {
    const HousekeepingRepository repo = providers_.read(housekeepingRepositoryProvider);
    auto reading = repo.flatProofs(flat.id);
    const QList<FlatProof> all = co_await std::move(reading);
    QList<FlatProof> own;
    // Photos taken for a check are left out, so the viewer gets only the proofs of the cleaning
    // itself.
    for (const FlatProof& p : all)
      if (!p.isCheck) own.append(p);
    // If only check photos exist there is nothing to open, and the tap ends without a message.
    if (!self || own.isEmpty()) co_return;
    auto opening = openFlatProof(this, providers_, own.first(), own);
    co_await std::move(opening);
  } catch (...) {
    CrashReporting::report(QStringLiteral("board photos"), std::current_exception());
    if (self) AppFeedback::error(this, uiTexts(this).jobPhotoLoadFailed());
  }
}

QCoro::Task<void> AdminLiveBoardScreen::check(AssignmentFlat flat, QString housekeeperId) {
  QPointer<AdminLiveBoardScreen> self = this;
  const ProfilesById people = orgProfilesNow(*watch_);
  const auto me = providers_.read(profileProvider);
  const Profile* viewer = me.valueOrNull() && me.valueOrNull()->has_value() ? &**me.valueOrNull() : nullptr;
  // Decided from the viewer's profile at this moment and passed to the sheet: an admin may sign,
  // but not for a round or a finish of their own. A viewer who may not sign can still open the
  // sheet.
  const bool canSign = viewer && viewer->hasAdminAccess() && viewer->id() != housekeeperId && flat.finishedBy != viewer->id();
  const Profile* worker = people.find(housekeeperId);
  auto checking = showCheckCleanSheet(
      this, providers_, flat, {flat.id}, worker ? std::optional<QString>(worker->displayName()) : std::nullopt, canSign,
      [self, id = flat.id](std::optional<FlatCheck> pending) {
        if (!self) return;
        // The sheet reports a check before it is stored, and overlay() shows it on the board from
        // then on; a call without a value takes it back. An entry that stays is dropped by
        // render() when the loaded round brings the check.
        if (pending) self->localChecks_.insert(id, *pending);
        else self->localChecks_.remove(id);
        self->watch_->rebuildNow();
      });
  const bool saved = co_await std::move(checking);
  // Only a saved check makes the housekeeping data load again.
  if (self && saved) invalidateHousekeepingFrom(this);
}

QCoro::Task<void> AdminLiveBoardScreen::planDay(QDate day) {
  QPointer<AdminLiveBoardScreen> self = this;
  auto asking = showLiquidGlassSheet<PlanDayKind>(this, new PlanDaySheet(day));
  const std::optional<PlanDayKind> kind = co_await std::move(asking);
  if (!self || !kind) co_return;
  // Cleaning opens the day builder. Maintenance needs a registered page maker, and without one the
  // choice leads nowhere.
  if (*kind == PlanDayKind::cleaning) openDayBuilderFor(this, day);
  else if (maintenanceDayScreenMaker())
    (void)pushPage(this, maintenanceDayScreenMaker()(providers_, day), &AppLocalizations::tileMaintenance);
}

QCoro::Task<void> AdminLiveBoardScreen::openWholeDay() {
  // Only over the rows of the day shown: none while its rounds load.
  if (!shownDay_ || dayRows_.rows().isEmpty()) co_return;
  QPointer<AdminLiveBoardScreen> self = this;
  // Held while the sheet is up and shown by the summary card through sheetOpen; each change needs
  // a rebuild to reach the card.
  wholeDayOpen_ = true;
  watch_->rebuildNow();
  // The sheet gets the rows and the day as they are now.
  auto showing = showLiquidGlassSheetResult(this, new WholeDaySheet(providers_, dayRows_.rows(), *shownDay_));
  co_await std::move(showing);
  // If the screen went away under the sheet, its members may not be touched any more, not even to
  // reset the flag.
  if (!self) co_return;
  wholeDayOpen_ = false;
  watch_->rebuildNow();
}

}  // namespace app

#include "admin_live_board_screen.moc"
