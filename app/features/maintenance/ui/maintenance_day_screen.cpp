/*
 * Shows the maintenance jobs of one day as foldable cards, one for each handyman plus one for jobs
 * without anybody, and lets managers order, hand over and remove them. The constructor builds the
 * fixed frame; render fills it from watched providers: it settles the day, drops jobs moved away,
 * applies a dragged order, groups, filters by the search and rebuilds the cards if their key
 * changed. It leaves shown_ and cards_ behind for the actions. Those are coroutines that check
 * after waiting that the screen still exists, write through the repository and invalidate the
 * providers, which brings render round again.
 */
#include "app/features/maintenance/ui/maintenance_day_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/widgets/admin/day_confirm_views.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/board_pieces.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/core/widgets/housekeeping/widgets/seen_count_line.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/widgets/maintenance/maintenance_view_bits.h"
#include "app/core/widgets/maintenance/widgets/new_job_flow.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/work_moves/data/moved_away.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/theme/plan_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/day_navigator.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/search_match.h"
#include "app/features/maintenance/ui/maintenance_calendar_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/features/maintenance/ui/unfinished_jobs_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace L = FlatWorkLook;
namespace P = PlanLook;
namespace mv = maintenance_views;

namespace {

// The name under which this screen's folded cards are kept in cardFoldsProvider. The chevrons, the
// fold-all link and render must all use the same one, or a fold would be stored where nobody reads
// it.
const QString kFoldGroup = QStringLiteral("maintenance-day");
const QString kUnassigned = QStringLiteral("unassigned");

// The group without a handyman has no id, so a fixed word stands in for it. The result keys the
// folds, bodies_ and the object names, and shownJobIds finds a card by it.
QString cardIdOf(const HandymanDay& d) { return d.id.value_or(kUnassigned); }

QString dayLabel(QDate day, const AppLocalizations& t) {
  return formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
}

// Finished counts as started too. This test decides which rows can be dragged and whether a
// handyman can be taken off the day.
bool started(const MaintenanceJob& j) { return j.progress != JobProgress::notStarted; }

// A painted piece of a progress bar, keyed so that tests and the board can find it.
class BarPiece : public QWidget {
 public:
  BarPiece(QColor colour, double radius, const QString& key) : colour_(colour), radius_(radius) {
    setObjectName(key);
    // Only the height is fixed; the width comes from the stretch given in the layout. A radius of
    // 2 on a height of 4 makes fully round ends.
    setFixedHeight(4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(rect()), radius_, colour_);
  }

 private:
  QColor colour_;
  double radius_;
};

// The unassigned card's mark: the person glyph in a dashed ring.
class DashedRing : public QWidget {
 public:
  DashedRing() { setFixedSize(34, 34); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppTheme::colors().faint, 1.4);
    // Qt measures dashes in pen widths, so 3 on a 1.4 pen is a dash and a gap of 4.2 pixels each.
    // The circle is drawn 1 pixel inside the box because half the stroke, 0.7, falls outside its
    // line and would otherwise be cut off.
    pen.setDashPattern({3, 3});
    p.setPen(pen);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

QWidget* chip(LumoGlyph glyph, const QString& text) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new LumoIcon(glyph, 14, AppTheme::colors().accent));
  auto* label = new StyledText(text, [] { return AppType::style(500, 12, AppTheme::colors().softInk); });
  label->setNoWrap(true);
  row->addWidget(label);
  return w;
}

// A job in a handyman's card: tapping it opens the job; its handle (or lock) and its assign link
// take their own presses.
class JobRow : public QWidget {
 public:
  // The row takes ownership of the handle, either by placing it in its layout or by deleting it. A
  // finished job that needs attention is not treated as done: it keeps the white ground and full
  // ink, and its tick turns red.
  JobRow(const MaintenanceJob& j, int index, bool draggable, std::function<void()> onOpen,
         std::function<void()> onAssign, ReorderHandle* handle)
      : attention_(j.needsAttention()), done_(j.progress == JobProgress::finished && !attention_), first_(index == 0),
        onOpen_(std::move(onOpen)) {
    setObjectName(QStringLiteral("day-job-") + j.id);
    const AppLocalizations& t = uiTexts(this);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(attention_ ? 9 : 6, 10, 10, 10);
    l->setSpacing(8);
    if (draggable && handle) {
      handle->setObjectName(QStringLiteral("drag-") + j.id);
      handle->setFixedSize(24, 44);
      l->addWidget(handle, 0, Qt::AlignVCenter);
    } else {
      auto* lock = new LumoIcon(LumoGlyph::lock, 14, AppTheme::colors().faint);
      lock->setObjectName(QStringLiteral("locked-") + j.id);
      lock->setFixedSize(24, 24);
      l->addWidget(lock, 0, Qt::AlignVCenter);
      // A handle that was not placed has no parent to delete it, so it is deleted here. Null is
      // fine, and is what card passes for a row that cannot be dragged.
      delete handle;
    }
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    if (attention_) {
      auto* badge = new StyledText(t.badgeNeedsAttention().toUpper(), [] { return AppType::style(700, 11, P::red()); });
      badge->setObjectName(QStringLiteral("day-attention-") + j.id);
      words->addWidget(badge);
    }
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    if (j.isBuilding()) title->addWidget(new LumoIcon(LumoGlyph::building, 16, AppTheme::colors().softInk));
    const bool dim = done_;
    auto* name = new StyledText(j.placeName(t), [dim] {
      return AppType::style(600, 15, dim ? AppTheme::colors().muted : AppTheme::colors().inkText);
    });
    name->setNoWrap(true);
    title->addWidget(name, 1);
    // A finished job shows a tick in place of the status word. status_ is filled in both branches,
    // because the accessible name at the end needs it even where no word is visible.
    if (j.progress == JobProgress::finished) {
      const bool red = attention_;
      auto* tick = new QWidget;
      tick->setObjectName(QStringLiteral("day-tick-") + j.id);
      tick->setFixedSize(22, 22);
      paintBehind(tick, [red](QPainter& p, QWidget& w) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(red ? P::redWell() : AppTheme::colors().sand);
        p.drawEllipse(QRectF(w.rect()));
      });
      auto* mark = new LumoIcon(LumoGlyph::tick, 14, red ? P::red() : AppTheme::colors().muted);
      auto* tl = new QHBoxLayout(tick);
      tl->setContentsMargins(0, 0, 0, 0);
      tl->addWidget(mark, 0, Qt::AlignCenter);
      title->addWidget(tick, 0, Qt::AlignVCenter);
      status_ = t.signatureFinished();
    } else {
      // Not started is tested first, so "paused" is reported only for a job that has been started.
      status_ = j.progress == JobProgress::notStarted ? t.progressNotStarted()
                : j.pausedAt                          ? t.progressPaused()
                                                      : t.progressInProgress();
      const QColor tone = j.progress == JobProgress::notStarted ? AppTheme::colors().muted : L::progressFore();
      auto* status = new StyledText(status_, [tone] { return AppType::style(600, 12, tone); });
      status->setObjectName(QStringLiteral("day-status-") + j.id);
      status->setNoWrap(true);
      title->addWidget(status, 0, Qt::AlignVCenter);
    }
    words->addLayout(title);
    if (j.adminNote) {
      // Blank lines are dropped before the two-line limit applies, so they cannot use up the room.
      // A note of "Key at desk", an empty line and "  Ring twice" becomes two trimmed lines. A
      // note made only of spaces adds no widget.
      QStringList lines;
      for (const QString& line : j.adminNote->split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
      if (!lines.isEmpty()) {
        auto* note = new StyledText(lines.join(QLatin1Char('\n')), [] { return AppType::style(400, 13, AppTheme::colors().softInk); });
        note->setObjectName(QStringLiteral("day-note-") + j.id);
        note->setMaxLines(2);
        words->addWidget(note);
      }
    }
    // Built before it is known whether any chip applies. When none does, it has not entered a
    // layout and has no parent, so it is deleted instead of leaving an empty gap in the row.
    auto* chips = new mv::ChipFlow(10);
    bool any = false;
    if (j.permissionGranted) chips->add(chip(LumoGlyph::keyEntry, t.jobEntryAllowedChip())), any = true;
    if (!j.steps.isEmpty()) chips->add(chip(LumoGlyph::taskLines, t.boardStepsDone(j.tickedCount(), j.steps.size()))), any = true;
    if (const auto proof = j.proofPhotos().size(); proof > 0) chips->add(chip(LumoGlyph::photos, t.jobProofCount(proof))), any = true;
    if (const auto brief = j.briefPhotos().size(); brief > 0) chips->add(chip(LumoGlyph::image, t.jobBriefCount(brief))), any = true;
    if (any) {
      chips->setObjectName(QStringLiteral("day-chips-") + j.id);
      words->addWidget(chips);
    } else {
      delete chips;
    }
    // An empty function means no link. card passes one only to a manager, and only for jobs that
    // have no handyman.
    if (onAssign) {
      auto* link = new QWidget;
      auto* ll = new QHBoxLayout(link);
      ll->setContentsMargins(14, 0, 16, 0);
      ll->setSpacing(6);
      ll->addWidget(new LumoIcon(LumoGlyph::personAdd, 16, AppTheme::colors().inkText), 0, Qt::AlignVCenter);
      auto* label = new StyledText(t.jobAssignTo(), [] { return AppType::style(600, 14, AppTheme::colors().inkText); });
      label->setNoWrap(true);
      ll->addWidget(label, 0, Qt::AlignVCenter);
      link->setFixedHeight(40);
      paintBehind(link, [](QPainter& p, QWidget& w) {
        p.setRenderHint(QPainter::Antialiasing);
        strokeRounded(p, QRectF(w.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, AppTheme::colors().strongHairline, 1);
      });
      auto* press = new PressFeedback(link, PressKind::pill);
      press->setObjectName(QStringLiteral("assign-job-") + j.id);
      press->setAccessibleName(t.jobAssignTo());
      setAccessibleRole(press, QAccessible::Button);
      press->setOnTap(std::move(onAssign));
      auto* linkRow = new QHBoxLayout;
      linkRow->addWidget(press, 0, Qt::AlignLeading);
      linkRow->addStretch(1);
      words->addLayout(linkRow);
    }
    l->addLayout(words, 1);
    l->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint), 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    // Read out as the place followed by the status, for example the flat's name, a comma and
    // "paused", with the words in the current language.
    setAccessibleName(j.placeName(t) + QStringLiteral(", ") + status_);
  }
  [[nodiscard]] const QString& status() const { return status_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), done_ ? AppTheme::colors().lightCream : AppTheme::colors().surface);
    if (!first_) p.fillRect(QRect(0, 0, width(), 1), AppTheme::colors().hairline);
    if (attention_) {
      // The painter's coordinates are not mirrored, so the side is chosen by hand. In a
      // right-to-left row 300 pixels wide, the 3 pixel strip starts at 297.
      const int x = layoutDirection() == Qt::RightToLeft ? width() - 3 : 0;
      p.fillRect(QRect(x, 0, 3, height()), P::red());
    }
  }
  // A tap counts when the left button went down on the row and comes up inside it. Sliding off
  // before letting go cancels it, and so does any other button.
  void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (pressed_ && rect().contains(e->position().toPoint()) && onOpen_) onOpen_();
    pressed_ = false;
  }

 private:
  // Must stay declared before done_: members are initialised in the order of declaration, and the
  // initialiser of done_ reads this one.
  bool attention_;
  bool done_;
  bool first_;
  bool pressed_ = false;
  QString status_;
  std::function<void()> onOpen_;
};

// The white card a handyman's jobs stand in.
class HandymanCardFrame : public QWidget {
 public:
  HandymanCardFrame() = default;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the middle of the 1 pixel outline on pixel centres, so the line
    // stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, box, P::kCardRadius, AppTheme::colors().surface);
    strokeRounded(p, box, P::kCardRadius, AppTheme::colors().hairline, 1);
  }
};

}  // namespace

// ---- progress bar

SegmentBar::SegmentBar(int done, int total, const QString& ownerId, const QString& keyScope, QWidget* parent)
    : QWidget(parent) {
  setObjectName(keyScope + QStringLiteral("-bar-") + ownerId);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // With no jobs the bar takes no height and gets no pieces, so the code below can rely on a total
  // of at least 1.
  if (total < 1) {
    setFixedHeight(0);
    return;
  }
  setFixedHeight(4);
  const QColor accent = AppTheme::colors().accent;
  const QColor track = P::futureTrack();
  // Up to 12 jobs, each has its own piece of equal stretch, the first ones filled: 2 of 5 gives
  // two in the accent colour and three in the track colour. Beyond that there are just two parts
  // whose stretches are the counts, so 5 of 20 splits the width 5 to 15.
  if (total <= 12) {
    l->setSpacing(3);
    for (int i = 0; i < total; ++i)
      l->addWidget(new BarPiece(i < done ? accent : track, 2,
                                keyScope + QStringLiteral("-seg-") + ownerId + QLatin1Char('-') + QString::number(i)),
                   1);
    return;
  }
  // One bar: the two parts meet without a gap; the outer corners are rounded by the parts' own paint.
  l->setSpacing(0);
  // The clamp keeps both stretches from going negative and their sum equal to total. A part with a
  // share of 0 is left out, so a bar with nothing done or everything done is a single piece.
  const int doneShare = std::clamp(done, 0, total);
  if (doneShare > 0) l->addWidget(new BarPiece(accent, 2, keyScope + QStringLiteral("-done-") + ownerId), doneShare);
  if (total - doneShare > 0)
    l->addWidget(new BarPiece(track, 2, keyScope + QStringLiteral("-left-") + ownerId), total - doneShare);
}

int HandymanDayCounts::finishedCount(const HandymanDay& day) {
  return int(std::count_if(day.jobs.begin(), day.jobs.end(),
                           [](const MaintenanceJob& j) { return j.progress == JobProgress::finished; }));
}

// Looks at the jobs alone. Whether the viewer may move them is for the caller to check, as card
// does before it shows the drag hint.
bool HandymanDayCounts::hasMovableJobs(const HandymanDay& day) {
  return std::any_of(day.jobs.begin(), day.jobs.end(), [](const MaintenanceJob& j) { return !started(j); });
}

// ---- screen

MaintenanceDayScreen::MaintenanceDayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day, QWidget* parent)
    : QWidget(parent), providers_(providers), day_(day) {
  setObjectName(QStringLiteral("maintenance-day"));
  const AppLocalizations& t = uiTexts(this);
  const mv::DayPage frame = mv::buildDayPage(this, t.jobsChooseOne());
  header_ = frame.header;
  column_ = frame.column;
  scroll_ = frame.scroll;
  // These dates are placeholders taken from the device. render puts in the shown day, the
  // organisation's today and the refresh action as soon as the day is known.
  navigator_ = new DayNavigator({.day = QDate::currentDate(), .today = QDate::currentDate(),
                                 .step = [this](int d) { shift(d); }, .refresh = {}, .latest = QDate::currentDate().addDays(90)});
  navigator_->setObjectName(QStringLiteral("maintenance-day-nav"));
  // The month door belongs to the sidebar's day plan; a day opened from the calendar or the board
  // goes back the way it came.
  QList<QWidget*> extras;
  if (!day) {
    auto* door = new MonthDoor(&AppLocalizations::tileMaintenance, [this] { return new MaintenanceCalendarScreen(providers_); });
    door->setObjectName(QStringLiteral("maintenance-month-door"));
    extras << door;
  }
  // Until the day is known there is no reading to repeat, so a tap does nothing.
  auto* refresh = mv::barGlyphButton(LumoGlyph::refresh, t.commonRefresh(), [this] {
    if (day_) providers_.invalidate(maintenanceDayProvider(*day_));
  }, QStringLiteral("maintenance-day-refresh"));
  chrome_ = std::make_unique<mv::DayPageChrome>(this, frame, navigator_, &AppLocalizations::tileMaintenance, extras,
                                                QList<QWidget*>{refresh});
  search_ = new BoardSearchField({.onChanged = [this](const QString& text) { setQuery(text); },
                                  .onClear = [this] { setQuery(QString()); },
                                  .fieldKey = QStringLiteral("maint-day-search"),
                                  .hint = &AppLocalizations::daySearchHint});
  column_->addWidget(search_);
  column_->addWidget(new UnfinishedJobsCard(providers_));
  stateSlot_ = new mv::StateSlot;
  column_->addWidget(stateSlot_);
  // Holds everything render builds for a loaded day. It is hidden while a loading, error or empty
  // state stands in stateSlot_ above it.
  groups_ = new QWidget;
  auto* g = new QVBoxLayout(groups_);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(L::kListGap);
  column_->addWidget(groups_);
  // Room under the last card for the floating button.
  column_->addSpacing(100);
  column_->addStretch(1);
  // A child of the screen and not of the column, so it does not scroll with the list. No layout
  // places it; placeAddButton does.
  add_ = new InkPillButton({.glyph = LumoGlyph::plus, .label = t.maintAssignJob(), .onTap = [this] { newJob(); }}, this);
  add_->setObjectName(QStringLiteral("maint-assign-job"));
  // The button follows the list wherever the panes put it.
  scroll_->installEventFilter(this);
  // render uses the navigator, the chrome, the state slot and the groups, as well as watch_
  // itself, so the first rebuild has to come after all of them are set.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  chrome_->apply();
  watch_->rebuildNow();
}

// Defaulted here, where DayPageChrome is a complete type, as the unique_ptr in chrome_ needs in
// order to delete it.
MaintenanceDayScreen::~MaintenanceDayScreen() = default;

void MaintenanceDayScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  chrome_->apply();
  placeAddButton();
}

void MaintenanceDayScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  chrome_->apply();
  placeAddButton();
}

bool MaintenanceDayScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == scroll_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) placeAddButton();
  return QWidget::eventFilter(watched, e);
}

void MaintenanceDayScreen::placeAddButton() {
  // Bottom centre of the list, over its end.
  const QRect box(scroll_->mapTo(this, QPoint(0, 0)), scroll_->size());
  const QSize s = add_->sizeHint();
  // At least 32 pixels stay free across the width. With a list of 400 by 600 at the origin and a
  // hint of 180 by 48, the button is 180 wide at x 199 - 90 = 109 and y 599 - 48 - 20 = 531. In a
  // list 200 wide it shrinks to at most 168.
  const int w = std::min(s.width(), box.width() - 32);
  add_->setGeometry(box.center().x() - w / 2, box.bottom() - s.height() - 20, w, s.height());
  add_->raise();
}

// Until render has settled the day there is nothing to count from. The dragged order is dropped
// because it names the jobs of the day being left.
void MaintenanceDayScreen::shift(int delta) {
  if (!day_) return;
  day_ = day_->addDays(delta);
  localOrder_.reset();
  watch_->rebuildNow();
}

QCoro::Task<void> MaintenanceDayScreen::pickDay() {
  if (!day_) co_return;
  QPointer<MaintenanceDayScreen> self(this);
  const auto today = providers_.read(orgTodayProvider);
  auto asking = mv::pickShownDay(this, *day_, today.hasValue() ? today.value() : *day_, uiTexts(this).tileMaintenance());
  const std::optional<QDate> picked = co_await std::move(asking);
  if (!self || !picked || !self->day_) co_return;
  // The distance is taken from the day shown now, not the one shown when the picker opened, so the
  // result is the picked date in either case. From 3 June, picking 10 June is a shift of 7.
  self->shift(int(self->day_->daysTo(*picked)));
}

void MaintenanceDayScreen::setQuery(const QString& text) {
  // query_ is stored before the field is emptied, so if setText reports that change back through
  // onChanged, this test ends the second call at once.
  if (query_ == text) return;
  query_ = text;
  if (search_ && text.isEmpty()) search_->setText(QString());
  watch_->rebuildNow();
}

// Gives the ids in the order of the card's rows, so a row's index is also its index here. That
// holds during a search too, because the search hides whole cards and not single jobs.
QStringList MaintenanceDayScreen::shownJobIds(const QString& cardId) const {
  QStringList ids;
  for (const HandymanDay& d : cards_)
    if (cardIdOf(d) == cardId)
      for (const MaintenanceJob& j : d.jobs) ids << j.id;
  return ids;
}

void MaintenanceDayScreen::open(const QString& jobId) {
  QPointer<MaintenanceDayScreen> self = this;
  // The screen, page and key are parameters and not captures: a coroutine copies its parameters
  // into its frame, while captures stay in the lambda object, which is gone after this statement.
  // Once the push has finished, the day then shown is read again, if the screen is still there.
  [](QPointer<MaintenanceDayScreen> self, QWidget* page, QString key) -> QCoro::Task<void> {
    auto pushing = pushDetail(self, page, key);
    co_await std::move(pushing);
    if (self && self->day_) self->providers_.invalidate(maintenanceDayProvider(*self->day_));
  }(self, new MaintenanceJobScreen(providers_, jobId), jobId);
}

void MaintenanceDayScreen::newJob() {
  if (!day_) return;
  // Handymen, flats and buildings are read one after another, and a reading that gives nothing
  // ends the flow. The day is copied at the tap, so the new job belongs to the day that was on
  // screen then, even if the user pages on while the lists load.
  [](QPointer<MaintenanceDayScreen> self, pobi::ProviderContainer* providers, QDate day) -> QCoro::Task<void> {
    auto reading = readForTap(self, *providers, handymenProvider, QStringLiteral("maintenance day assign"));
    const std::optional<QList<Profile>> handymen = co_await std::move(reading);
    if (!handymen || !self) co_return;
    auto flatsReading = readForTap(self, *providers, flatsProvider, QStringLiteral("maintenance day assign"));
    const auto flats = co_await std::move(flatsReading);
    if (!flats || !self) co_return;
    auto buildingsReading =
        readForTap(self, *providers, flatOptionsProvider(FlatOptionKind::building), QStringLiteral("maintenance day assign"));
    const auto buildings = co_await std::move(buildingsReading);
    if (!buildings || !self) co_return;
    // Either a flat or a building is enough for a job to have a place, so the flow stops only when
    // both lists are empty.
    if (flats->isEmpty() && buildings->isEmpty()) {
      AppFeedback::info(self, uiTexts(self).maintNoFlats());
      co_return;
    }
    // A today that has not been read is passed on as none, leaving it to the prompt to deal with,
    // and does not stop the flow. A refusal there ends it before anything is created.
    const auto today = providers->read(orgTodayProvider);
    const bool go = co_await confirmPastDate(self, day, today.hasValue() ? std::optional(today.value()) : std::nullopt);
    if (!go || !self) co_return;
    co_await showNewJobFlow(self, *providers, day);
  }(this, &providers_, *day_);
}

// Moves one job within its card, shows the result at once and then saves it. With rows A, B, C,
// moving 0 to 2 takes out A and inserts it at 2, giving B, C, A; the target is an index in the
// list after the removal.
void MaintenanceDayScreen::reorder(const QString& cardId, int from, int to) {
  QStringList ids = shownJobIds(cardId);
  if (from < 0 || from >= ids.size() || from == to) return;
  const QString moved = ids.takeAt(from);
  ids.insert(std::clamp(to, 0, int(ids.size())), moved);
  QHash<QString, MaintenanceJob> byId;
  for (const MaintenanceJob& j : shown_) byId.insert(j.id, j);
  // An id that shown_ no longer has would become a default-made job in the loop below, so the
  // whole move is given up instead.
  for (const QString& id : ids)
    if (!byId.contains(id)) return;
  // The card's places in the day's list take its jobs in the new order; every other job stays put.
  const QSet<QString> mine(ids.begin(), ids.end());
  QList<MaintenanceJob> order = shown_;
  int next = 0;
  // If the day reads A, X, B, C and the card's new order is B, C, A, the card's places 0, 2 and 3
  // are refilled and the day becomes B, X, C, A. Each place is tested by its old id before it is
  // overwritten, and there are as many places as ids, so next stays in range.
  for (MaintenanceJob& j : order)
    if (mine.contains(j.id)) j = byId.value(ids[next++]);
  localOrder_ = order;
  AppHaptics::tick();
  // Rebuilt before the save starts, so the row stays where it was dropped while the request runs.
  watch_->rebuildNow();
  [[maybe_unused]] auto saving = saveOrder(order, ids);
}

// Saves the card's new order and keeps the local order up until the day has been read again. Both
// arguments are copies, because shown_ may change while this waits.
QCoro::Task<void> MaintenanceDayScreen::saveOrder(QList<MaintenanceJob> order, QStringList ids) {
  QPointer<MaintenanceDayScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  // Remembered before the first wait, so the reading below is for the day that was reordered even
  // if the user has gone on to another.
  const QDate day = *day_;
  const MaintenanceRepository repo = c->read(maintenanceRepositoryProvider);
  // The failure is carried out of the handler so that the steps after it are shared: the day is
  // read again whether the save worked or not.
  std::exception_ptr failure;
  try {
    co_await repo.reorderJobs(ids);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // Dropping the local order first puts the rows back in the order last read, so the message
    // does not appear over an order that was not saved.
    self->localOrder_.reset();
    self->watch_->rebuildNow();
    const AppLocalizations& t = uiTexts(self);
    AppFeedback::error(self, t.jobOrderSaveFailed(failureReason(t, failure)));
  }
  // Waiting for the new reading before the local order goes keeps the rows from jumping back to
  // the old order for a moment. An error is left alone here, since render watches the same
  // provider and shows its error state.
  try {
    c->invalidate(maintenanceDayProvider(day));
    co_await c->future(maintenanceDayProvider(day));
  } catch (...) {
  }
  // A later drag owns the order it set.
  if (self && self->localOrder_ && self->localOrder_->size() == order.size() &&
      std::equal(order.begin(), order.end(), self->localOrder_->begin(),
                 [](const MaintenanceJob& a, const MaintenanceJob& b) { return a.id == b.id; })) {
    // Reached only if the local order still lists the same ids in the same sequence as the one
    // saved here. The sizes are compared first because std::equal with three iterators would read
    // past the end of a shorter second list.
    self->localOrder_.reset();
    self->watch_->rebuildNow();
  }
}

// Gives a single job without a handyman to a chosen one. The job is a copy, so the row it came
// from may be rebuilt while the picker is open.
QCoro::Task<void> MaintenanceDayScreen::assignOne(MaintenanceJob job) {
  QPointer<MaintenanceDayScreen> self(this);
  auto reading = readForTap(this, providers_, handymenProvider, QStringLiteral("maintenance day assign one"));
  const std::optional<QList<Profile>> handymen = co_await std::move(reading);
  if (!handymen || !self || !day_) co_return;
  const AppLocalizations& t = uiTexts(this);
  if (handymen->isEmpty()) {
    AppFeedback::info(this, t.maintNoHandymen());
    co_return;
  }
  // Counted in the day as loaded, jobs moved away included.
  QHash<QString, int> counts;
  const auto loaded = providers_.read(maintenanceDayProvider(*day_));
  // The picker shows how many jobs each person already has that day. Someone without any is
  // missing from the hash and gets 0; if the day has no value, everyone does.
  if (loaded.hasValue())
    for (const MaintenanceJob& j : loaded.value())
      if (j.handymanId) counts[*j.handymanId] += 1;
  const QString dayText = dayLabel(*day_, t);
  std::vector<GlassPerson> people;
  for (const Profile& p : *handymen)
    people.push_back({.id = p.id(), .name = p.fullName().value_or(t.commonSomeone()), .profile = p,
                      .line = t.newJobJobsOn(counts.value(p.id()), dayText)});
  auto asking = showGlassPersonPicker(this, job.placeName(t), people, t.jobGiveTo());
  const std::optional<QString> chosen = co_await std::move(asking);
  // A closed picker and an empty id both mean that nobody was chosen, and nothing is written.
  if (!chosen || chosen->isEmpty() || !self) co_return;
  const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
  try {
    auto moving = repo.updateJob(job.id, {.handymanId = std::optional<QString>(*chosen)});
    co_await std::move(moving);
  } catch (...) {
    if (self) AppFeedback::error(self, uiTexts(self).jobMoveFailed(failureReason(uiTexts(self), std::current_exception())));
    co_return;
  }
  AppHaptics::commit();
  if (self) invalidateMaintenance(self);
}

// Hands a handyman's jobs of the day to another person. The group without a handyman is turned
// away here; its jobs are given out one at a time through assignOne.
QCoro::Task<void> MaintenanceDayScreen::reassign(HandymanDay group) {
  QPointer<MaintenanceDayScreen> self(this);
  if (!group.id || !day_) co_return;
  // Copied before the first wait, so the request names the day on which the menu was opened and
  // the same day is used in the picker's lines.
  const QDate day = *day_;
  auto reading = readForTap(this, providers_, handymenProvider, QStringLiteral("maintenance day reassign"));
  const std::optional<QList<Profile>> handymen = co_await std::move(reading);
  if (!handymen || !self) co_return;
  const AppLocalizations& t = uiTexts(this);
  QHash<QString, int> counts;
  // Counted in shown_, so jobs that render dropped as moved to tasks do not add to anybody's
  // number here.
  for (const MaintenanceJob& j : shown_)
    if (j.handymanId) counts[*j.handymanId] += 1;
  const QString dayText = dayLabel(day, t);
  std::vector<GlassPerson> people;
  // The present owner is left out. A team of one therefore ends with the same message as a team of
  // none.
  for (const Profile& p : *handymen)
    if (p.id() != *group.id)
      people.push_back({.id = p.id(), .name = p.displayName(), .profile = p,
                        .line = t.newJobJobsOn(counts.value(p.id()), dayText)});
  if (people.empty()) {
    AppFeedback::info(this, t.maintNoHandymen());
    co_return;
  }
  auto asking = showGlassPersonPicker(this, group.name, people, t.dayReassignPickTitle());
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || chosen->isEmpty() || !self) co_return;
  QString name;
  for (const GlassPerson& p : people)
    if (p.id == *chosen) name = p.name;
  const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
  // The repository reports how many jobs changed hands. The views are refreshed even when that is
  // 0, and the message then says there was nothing to move.
  int moved = 0;
  try {
    moved = co_await repo.reassignJobs(day, group.id, *chosen);
  } catch (...) {
    if (self) AppFeedback::error(self, uiTexts(self).commonCouldNotSave(failureReason(uiTexts(self), std::current_exception())));
    co_return;
  }
  if (!self) co_return;
  invalidateMaintenance(self);
  if (moved != 0) AppFeedback::success(self, uiTexts(self).dayReassignedJobs(moved, name));
  else AppFeedback::info(self, uiTexts(self).dayReassignNothing());
}

QCoro::Task<void> MaintenanceDayScreen::removeHandyman(HandymanDay group) {
  QPointer<MaintenanceDayScreen> self(this);
  if (!group.id || !day_) co_return;
  const AppLocalizations& t = uiTexts(this);
  // One started or finished job is enough to refuse the removal, and this is tested before the
  // question is asked. The statuses are those the card was built with.
  if (std::any_of(group.jobs.begin(), group.jobs.end(), started)) {
    AppHaptics::failure();
    AppFeedback::info(this, t.dayRemovePersonLocked(group.name));
    co_return;
  }
  auto asking = showSheetConfirm(this, {.title = t.dayRemovePersonTitle(group.name), .message = t.dayRemovePersonJobsBody(),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  // The order matters: the answer is awaited first and the screen tested afterwards, since it may
  // have been closed while the question was open.
  if (!co_await std::move(asking) || !self) co_return;
  const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
  const QDate day = *day_;
  try {
    co_await repo.removeHandymanDay(day, *group.id);
  } catch (...) {
    if (self) AppFeedback::error(self, uiTexts(self).dayRemovePersonFailed());
  }
  // Runs after a failed removal too, so the cards follow what is stored and not what was
  // attempted.
  if (self) invalidateMaintenance(self);
}

// Builds one card and returns either the bare frame or, for a manager on a real handyman's card, a
// swipe wrapper around it. It also enters the card's body in bodies_, which render uses for
// folding in place.
QWidget* MaintenanceDayScreen::card(const HandymanDay& group, const std::optional<Profile>& profile, bool open,
                                    bool manager, const QString& zone, const std::optional<DayConfirmation>& seen) {
  const AppLocalizations& t = uiTexts(this);
  const QString id = cardIdOf(group);
  auto* frame = new HandymanCardFrame;
  frame->setObjectName(QStringLiteral("day-card-") + id);
  auto* l = new QVBoxLayout(frame);
  l->setContentsMargins(14, 12, 8, 6);
  l->setSpacing(8);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* person = new QWidget;
  person->setObjectName(QStringLiteral("day-person-") + id);
  auto* pl = new QHBoxLayout(person);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(10);
  if (group.id) {
    pl->addWidget(new PersonAvatar({.profile = profile,
                                    .name = group.name, .radius = 17, .container = &providers_}),
                  0, Qt::AlignTop);
  } else {
    auto* ring = new DashedRing;
    auto* rl = new QHBoxLayout(ring);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new LumoIcon(LumoGlyph::personRing, 18, AppTheme::colors().muted), 0, Qt::AlignCenter);
    pl->addWidget(ring, 0, Qt::AlignTop);
  }
  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  auto* name = new StyledText(group.name, [] { return AppType::titleSmall(); });
  name->setNoWrap(true);
  who->addWidget(name);
  if (group.id) who->addWidget(new SeenChip(seen, zone));
  pl->addLayout(who, 1);
  // The avatar and the name open the profile together, through one press.
  if (group.id && canOpenPersonProfile(providers_)) {
    auto* press = new PressFeedback(person, PressKind::row);
    const QString memberId = *group.id;
    press->setAccessibleName(group.name);
    press->setOnTap([this, memberId] { [[maybe_unused]] auto opening = openPersonProfile(this, providers_, memberId); });
    head->addWidget(press, 1);
  } else {
    head->addWidget(person, 1);
  }
  const int finished = HandymanDayCounts::finishedCount(group);
  const int total = int(group.jobs.size());
  auto* count = new QWidget;
  count->setObjectName(QStringLiteral("day-count-") + id);
  // A fraction reads left to right in either direction.
  count->setLayoutDirection(Qt::LeftToRight);
  auto* cl = new QHBoxLayout(count);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  cl->addWidget(new StyledText(QString::number(finished), [] { return AppType::style(600, 14, AppTheme::colors().inkText); }));
  cl->addWidget(new StyledText(QStringLiteral("/") + QString::number(total),
                               [] { return AppType::style(600, 14, AppTheme::colors().faint); }));
  head->addWidget(count, 0, Qt::AlignVCenter);
  // The chevron changes only the stored set of folds. render watches that set and then shows or
  // hides the body, so the chevron and the fold-all link work the same way.
  auto* fold = new FoldChevron(open, [this, id] { providers_.notifier(cardFoldsProvider(kFoldGroup)).toggle(id); });
  fold->setObjectName(QStringLiteral("fold-maintenance-day-") + id);
  head->addWidget(fold, 0, Qt::AlignVCenter);
  QPointer<MaintenanceDayScreen> self(this);
  if (manager && group.id) {
    auto* icon = new LumoIcon(LumoGlyph::moreVertical, 19, AppTheme::colors().inkText);
    icon->setFixedSize(36, 36);
    auto* menu = new PressFeedback(icon, PressKind::pill);
    menu->setObjectName(QStringLiteral("handyman-menu-") + *group.id);
    menu->setToolTip(t.commonEdit());
    menu->setAccessibleName(t.commonEdit());
    setAccessibleRole(menu, QAccessible::Button);
    // The menu's coroutine receives the screen and the group as parameters, so they are copied
    // into its frame and outlast this handler and the button. The group is the one the card was
    // built from. The menu answers with the entry's value, and a closed menu answers with none.
    menu->setOnTap([self, group] {
      [[maybe_unused]] auto asking = [](QPointer<MaintenanceDayScreen> screen, HandymanDay g) -> QCoro::Task<void> {
        if (!screen) co_return;
        const AppLocalizations& t = uiTexts(screen);
        std::vector<SheetMenuEntry<QString>> entries{
            {.value = QStringLiteral("reassign"), .label = t.dayReassignTo(), .glyph = LumoGlyph::swap,
             .key = QStringLiteral("reassign")},
            {.value = QStringLiteral("remove"), .label = t.dayRemovePerson(), .glyph = LumoGlyph::trashBin,
             .danger = true, .key = QStringLiteral("remove")}};
        auto menu = showSheetMenu<QString>(screen, std::move(entries));
        const std::optional<QString> picked = co_await std::move(menu);
        if (!picked || !screen) co_return;
        if (*picked == QStringLiteral("reassign")) co_await screen->reassign(g);
        else if (*picked == QStringLiteral("remove")) co_await screen->removeHandyman(g);
      }(self, group);
    });
    head->addWidget(menu, 0, Qt::AlignVCenter);
  }
  l->addLayout(head);
  // The unassigned card has no bar, as its jobs are nobody's progress yet, and a card without jobs
  // would have nothing to divide.
  if (group.id && total > 0) {
    auto* bar = new SegmentBar(finished, total, *group.id, QStringLiteral("day"));
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 6, 0);
    barRow->addWidget(bar);
    l->addLayout(barRow);
  }

  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(0, 0, 6, 6);
  bl->setSpacing(0);
  // Shared with the drop handlers because they are made before the list is full: the handle of row
  // 0 exists before row 1 does, but by the time of a drop every row is in it. The pointers do not
  // own the rows; the card's body does.
  auto rows = std::make_shared<std::vector<QWidget*>>();
  const int n = total;
  for (int i = 0; i < n; ++i) {
    const MaintenanceJob& j = group.jobs[i];
    const bool draggable = manager && !started(j);
    ReorderHandle* handle = nullptr;
    if (draggable)
      handle = new ReorderHandle(
          QStringLiteral("drag-") + j.id, j.placeName(t),
          [self, id, i, n](int by) {
            const int to = i + by;
            if (self && to >= 0 && to < n) self->reorder(id, i, to);
          },
          [self, id, i, rows](QPoint global) {
            const int to = rowIndexAt(*rows, global);
            if (self && to >= 0 && to != i) self->reorder(id, i, to);
          });
    const QString jobId = j.id;
    std::function<void()> assign;
    // Left empty in other cases, which tells JobRow not to build the link.
    if (manager && !group.id)
      assign = [self, j] {
        if (self) [[maybe_unused]] auto assigning = self->assignOne(j);
      };
    auto* row = new JobRow(j, i, draggable, [self, jobId] { if (self) self->open(jobId); }, std::move(assign), handle);
    rows->push_back(row);
    bl->addWidget(new SelectedRowMark(j.id, row, false, 0));
  }
  // The hint appears when dragging can change something: there are at least two jobs and one of
  // them has not been started.
  if (manager && n > 1 && HandymanDayCounts::hasMovableJobs(group)) {
    auto* hint = new StyledText(t.maintDragToOrder(), [] { return AppType::style(400, 12, AppTheme::colors().muted); });
    hint->setObjectName(QStringLiteral("day-drag-hint-") + id);
    hint->setContentsMargins(6, 8, 6, 2);
    bl->addWidget(hint);
  }
  // A plain child, so wrapped notes give the card its height at every width.
  body->setObjectName(QStringLiteral("day-body-") + id);
  // These are plain pointers to widgets inside the card, so render must clear the map whenever it
  // removes the cards.
  bodies_.insert(id, body);
  l->addWidget(body);
  // Once in the card: shown without a parent it would be a window of its own.
  body->setVisible(open);

  // A viewer who is not a manager gets no swipe, and neither does the unassigned card, which has
  // no person to take off the day.
  if (!manager || !group.id) return frame;
  const bool locked = std::any_of(group.jobs.begin(), group.jobs.end(), started);
  // The same removal as in the card's menu, split as the wrapper asks for it: one function puts
  // the question and another does the work. Both hold the guarded pointer and copies of the group,
  // because they may run on after the card has been rebuilt or the screen closed.
  auto* swipe = new SwipeToRemove({
      .content = frame,
      .confirm = [self, group]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        const AppLocalizations& t = uiTexts(self);
        auto asking = showSheetConfirm(self, {.title = t.dayRemovePersonTitle(group.name),
                                              .message = t.dayRemovePersonJobsBody(),
                                              .confirmLabel = t.commonRemove(), .danger = true});
        co_return co_await std::move(asking);
      },
      .onRemoved = [self, group]() -> QCoro::Task<void> {
        if (!self || !self->day_) co_return;
        const MaintenanceRepository repo = self->providers_.read(maintenanceRepositoryProvider);
        try {
          co_await repo.removeHandymanDay(*self->day_, *group.id);
        } catch (...) {
          if (self) AppFeedback::error(self, uiTexts(self).dayRemovePersonFailed());
        }
        if (self) invalidateMaintenance(self);
      },
      .locked = locked,
      .onLocked = [self, name = group.name] {
        AppHaptics::failure();
        if (self) AppFeedback::info(self, uiTexts(self).dayRemovePersonLocked(name));
      },
      .panelColor = P::red(),
      .radius = P::kCardRadius});
  swipe->setObjectName(QStringLiteral("handyman-") + *group.id);
  return swipe;
}

void MaintenanceDayScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto today = w.watch(orgTodayProvider);
  // Without a given day the screen needs the organisation's today before it can read anything. The
  // device's date is not used in its place, as it may differ.
  if (!day_ && !today.hasValue()) {
    stateSlot_->showState(new SkeletonList(4, 96, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  // Set once and then kept, so a new today after midnight moves the navigator's marks but not the
  // day being looked at.
  if (!day_) day_ = today.value();
  const QDate todayDate = today.hasValue() ? today.value() : *day_;
  navigator_->setOptions({.day = *day_, .today = todayDate, .step = [this](int d) { shift(d); },
                          .refresh = [this] { providers_.invalidate(maintenanceDayProvider(*day_)); },
                          .latest = todayDate.addDays(90)});
  chrome_->setDay(*day_, [this](int d) { shift(d); }, [this] { [[maybe_unused]] auto picking = pickDay(); });
  const auto jobs = w.watch(maintenanceDayProvider(*day_));
  const ProfilesById names = orgProfilesNow(w);
  const auto me = w.watch(profileProvider);
  const Profile* viewer = me.valueOrNull() && me.valueOrNull()->has_value() ? &**me.valueOrNull() : nullptr;
  // False while the profile is still being read, so the cards first come without handles and
  // menus. The flag is part of the key below, so they are rebuilt once the role is known.
  const bool manager = viewer && (viewer->role() == AppRole::admin || viewer->role() == AppRole::manager);
  const auto confirmationsRead = w.watch(dayConfirmationsProvider(*day_));
  const QList<DayConfirmation> confirmations = confirmationsRead.hasValue() ? confirmationsRead.value() : QList<DayConfirmation>();
  const QStringList folded = w.watch(cardFoldsProvider(kFoldGroup));
  if (!jobs.hasValue()) {
    // The old cards are only hidden. Clearing the key makes the next successful reading build them
    // anew, even if nothing in the day has changed.
    groups_->hide();
    shownKey_.clear();
    if (jobs.hasError())
      stateSlot_->showState(new AppErrorState(t.maintDayLoadFailed(), [this] { providers_.invalidate(maintenanceDayProvider(*day_)); }, jobs.error()),
                            QStringLiteral("error"));
    else stateSlot_->showState(new SkeletonList(4, 96, AsyncLoadingShape::cards), QStringLiteral("loading"));
    return;
  }
  // Jobs moved to tasks during this sign-in are gone before the day reads again.
  const QSet<QString> gone = w.watch(movedAwayProvider);
  QList<MaintenanceJob> fetched;
  for (const MaintenanceJob& j : jobs.value())
    if (!gone.contains(j.id)) fetched << j;
  // A dragged order stands in while it names exactly the jobs fetched.
  shown_ = fetched;
  // The local order holds if it has as many jobs as were fetched and each of its ids is among
  // them. Once a job is added or gone, the fetched order is shown instead, so a new job cannot
  // stay hidden behind an old drag.
  if (localOrder_) {
    QSet<QString> ids;
    for (const MaintenanceJob& j : fetched) ids.insert(j.id);
    bool same = localOrder_->size() == fetched.size();
    for (const MaintenanceJob& j : *localOrder_) same = same && ids.contains(j.id);
    if (same) {
      // The order is the local one; the rows are the ones just read.
      QHash<QString, MaintenanceJob> byId;
      for (const MaintenanceJob& j : fetched) byId.insert(j.id, j);
      shown_.clear();
      for (const MaintenanceJob& j : *localOrder_) shown_ << byId.value(j.id);
    }
  }
  // Nothing is booked at all. This is kept apart from the case below, where there are jobs but the
  // search matches none of them.
  if (shown_.isEmpty()) {
    groups_->hide();
    cards_.clear();
    shownKey_.clear();
    auto* nothing = new AppEmptyState(t.maintNothingBookedTitle(), t.maintNothingBookedBody(), LumoGlyph::maintenance);
    nothing->setObjectName(QStringLiteral("maintenance-day-nothing"));
    stateSlot_->showState(nothing, QStringLiteral("nothing"));
    return;
  }
  const QList<HandymanDay> all = groupJobsByHandyman(
      shown_, [&](const QString& id) { return personName(names.find(id), t.commonSomeone()); }, t.maintUnassigned());
  // A card is kept whole when its handyman's name or the place or note of any of its jobs matches.
  // The untouched groups matter for reorder, which takes row positions as positions in the card's
  // full list.
  QList<HandymanDay> kept;
  for (const HandymanDay& d : all) {
    std::vector<std::optional<QString>> texts{d.name};
    for (const MaintenanceJob& j : d.jobs) texts.push_back(j.placeName(t)), texts.push_back(j.adminNote);
    if (searchMatches(query_, texts)) kept << d;
  }
  cards_ = kept;
  if (kept.isEmpty()) {
    groups_->hide();
    shownKey_.clear();
    auto* none = new AppEmptyState(t.daySearchNoMatch(query_.trimmed()), std::nullopt, LumoGlyph::search);
    none->setObjectName(QStringLiteral("maintenance-day-no-match"));
    stateSlot_->showState(none, QStringLiteral("no-match:") + query_.trimmed());
    return;
  }
  stateSlot_->showState(nullptr, QString());
  groups_->show();

  QStringList cardIds, seenIds;
  for (const HandymanDay& d : kept) {
    cardIds << cardIdOf(d);
    // Only handymen with jobs on the day count towards the "seen" line; the unassigned card has
    // nobody who could confirm.
    if (d.id && !d.jobs.isEmpty()) seenIds << *d.id;
  }
  const auto [seen, seenTotal] = seenCount(confirmations, DayKind::maintenance, seenIds);
  // Looks only at the cards the search left, and the link acts on the same ones. If a single card
  // is open, a tap folds them all; if all are folded, it opens them all.
  const bool allFolded = std::all_of(cardIds.begin(), cardIds.end(), [&](const QString& id) { return folded.contains(id); });
  const bool ahead = today.hasValue() && *day_ > today.value();
  const QString zone = viewerZoneOf(viewer);

  // A text made of what the cards show, compared with the last one to avoid rebuilding them for
  // nothing. It opens with manager, ahead and the seen count, so a manager on the current day with
  // 2 of 3 seen starts with "102/3;". Anything new that a card displays has to be added here too,
  // or a change to it alone would leave the old card standing.
  QString key = QString::number(manager) + QString::number(ahead) + QString::number(seen) + QLatin1Char('/') +
                QString::number(seenTotal) + QLatin1Char(';');
  for (const HandymanDay& d : kept) {
    const auto c = d.id ? confirmationFor(confirmations, DayKind::maintenance, *d.id) : std::nullopt;
    key += cardIdOf(d) + QLatin1Char('=') + d.name + (c ? QStringLiteral("+") : QString()) + QLatin1Char(':');
    for (const MaintenanceJob& j : d.jobs)
      key += j.id + QString::number(int(j.progress)) + QString::number(j.tickedCount()) + QString::number(j.steps.size()) +
             (j.pausedAt ? QStringLiteral("p") : QString()) + QString::number(j.needsAttention()) +
             QString::number(j.permissionGranted) + QString::number(j.photos.size()) + j.adminNote.value_or(QString()) +
             QLatin1Char(',');
  }
  // Kept out of the main key on purpose: folding then takes the short path below and the cards
  // stay as they are.
  const QString foldKey = folded.join(QLatin1Char(','));
  if (key == shownKey_) {
    if (foldKey == foldKey_) return;
    // Only folds changed: the bodies fold in place, and the fold-all link follows.
    foldKey_ = foldKey;
    for (auto it = bodies_.begin(); it != bodies_.end(); ++it) it.value()->setVisible(!folded.contains(it.key()));
    if (auto* slot = groups_->findChild<QWidget*>(QStringLiteral("maintenance-fold-slot"))) {
      mv::clearRows(slot->layout());
      // Made again instead of changed, because its handler holds the card ids and the direction of
      // the next tap from the time it was built.
      auto* foldAll = new FoldAllAction(allFolded, [this, cardIds, allFolded] {
        providers_.notifier(cardFoldsProvider(kFoldGroup)).setAll(cardIds, !allFolded);
      });
      foldAll->setObjectName(QStringLiteral("maintenance-fold-all"));
      slot->layout()->addWidget(foldAll);
    }
    return;
  }
  shownKey_ = key;
  foldKey_ = foldKey;
  // Emptied before the rows go, so that no pointer to a removed body is left; card fills it again
  // for each new card.
  bodies_.clear();
  mv::clearRows(groups_->layout());
  if (ahead) {
    auto* banner = new PlanningAheadBanner(t.dayPlanningAheadJobs());
    banner->setObjectName(QStringLiteral("maintenance-planning-ahead"));
    groups_->layout()->addWidget(banner);
  }
  auto* headerRow = new QWidget;
  headerRow->setObjectName(QStringLiteral("maintenance-day-header"));
  auto* hr = new QHBoxLayout(headerRow);
  hr->setContentsMargins(4, 0, 0, 0);
  hr->addWidget(new SeenCountLine(seen, seenTotal), 1, Qt::AlignVCenter);
  // Named so that the folding path above can find it and swap the link without touching the rest
  // of the header.
  auto* slot = new QWidget;
  slot->setObjectName(QStringLiteral("maintenance-fold-slot"));
  new QHBoxLayout(slot);
  slot->layout()->setContentsMargins(0, 0, 0, 0);
  auto* foldAll = new FoldAllAction(allFolded, [this, cardIds, allFolded] {
    providers_.notifier(cardFoldsProvider(kFoldGroup)).setAll(cardIds, !allFolded);
  });
  foldAll->setObjectName(QStringLiteral("maintenance-fold-all"));
  slot->layout()->addWidget(foldAll);
  hr->addWidget(slot, 0, Qt::AlignVCenter);
  groups_->layout()->addWidget(headerRow);
  for (const HandymanDay& d : kept) {
    const auto c = d.id ? confirmationFor(confirmations, DayKind::maintenance, *d.id) : std::nullopt;
    const Profile* person = d.id ? names.find(*d.id) : nullptr;
    // A handyman whose profile is not among those read still gets a card, with no profile and the
    // name the grouping gave.
    groups_->layout()->addWidget(card(d, person ? std::optional<Profile>(*person) : std::nullopt,
                                      !folded.contains(cardIdOf(d)), manager, zone, c));
  }
}

}  // namespace app
