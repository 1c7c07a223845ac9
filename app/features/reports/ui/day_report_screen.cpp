/*
 * Shows one work day's report as a scrolling page that is thrown away and built again on each
 * render. Control runs in a circle: a tap changes the day, a fold or a "show all" flag, a rebuild
 * follows, and render() empties the column, watches its providers again and lays out the date bar
 * and the report's cards. The shown day and the "show all" flags live in the screen, so changing
 * them needs a rebuild by hand, while the folds live in a provider under one group. Cards are tied
 * together by a section key, which names the card's widget, its fold and the tile that scrolls to
 * it. Pages of other features are made through hooks, and a tap whose hook is not filled does
 * nothing.
 */
#include "app/features/reports/ui/day_report_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/missing_names.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/logic/elapsed_label.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/signature_format.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/reports/data/day_report_providers.h"
#include "app/features/reports/ui/report_links.h"
#include "app/features/reports/ui/report_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace app {

namespace {

// Takes items from the front until takeAt(0) returns null. The layout gives up ownership of what
// it hands out, so each item is deleted here, but deleting a widget's item does not delete the
// widget, which is why widgets get their own deleteLater().
void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Out of the page at once, so nothing finds the old views; deleted once the running tap is done.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // A nested layout is its own QLayoutItem, so it has to be emptied before the delete below
    // destroys it; otherwise its widgets would stay behind on the page.
    if (QLayout* inner = item->layout()) clear(inner);
    delete item;
  }
}

// The style is given as a closure over copies, so the colour is the one picked at the call; asking
// the closure again later gives that same colour, not a newly read one.
StyledText* text(const QString& s, int weight, double size, QColor colour, bool tabular = false) {
  return new StyledText(s, [=] {
    TextStyle st = AppType::style(weight, size, colour);
    st.tabularFigures = tabular;
    return st;
  });
}

// The date bar's white box with a hairline border.
class BarBox : public QWidget {
 public:
  // Adding the child to the layout makes this box its parent, so the child is destroyed along with
  // the box.
  explicit BarBox(QWidget* child) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen 1 wide is centred on its path, so the path is drawn in by half a pixel to keep the
    // whole line inside the widget: at a width of 100 it runs from 0.5 to 99.5 and the line covers
    // 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, AppTheme::colors().surface);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.drawPath(shape);
  }
};

// Gives an empty string both for an id that is not among the profiles and for a profile without a
// name, so callers that need another wording test for empty.
QString nameOf(const ProfilesById& profiles, const QString& id) {
  const Profile* p = profiles.find(id);
  return p && p->name() ? *p->name() : QString();
}

// A screen of a feature below, made through its hook; none when the hook is not filled.
template <class Maker, class Arg>
QWidget* madeBy(const Maker& maker, pobi::ProviderContainer& c, const Arg& arg) {
  return maker ? maker(c, arg) : nullptr;
}

QString minutesLabel(const AppLocalizations& t, int minutes) {
  return elapsedLabel(t, std::chrono::minutes(minutes));
}

}  // namespace

DayReportScreen::DayReportScreen(pobi::ProviderContainer& container, QDate day, QWidget* parent)
    : QWidget(parent), container_(container), day_(QDate(day.year(), day.month(), day.day())) {
  setObjectName(QStringLiteral("day-report"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::reportOpen}));
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("report-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  // The column must exist before the first rebuildNow() below, because render() starts by emptying
  // it and then fills it.
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(20, 12, 20, 32);
  column_->setSpacing(0);
  scroll_->setWidget(new PageWidth(content));
  page->addWidget(scroll_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void DayReportScreen::step(int days) {
  showDay(day_.addDays(days));
}

// The "show all" flags belong to the day being left, so they are dropped with it. day_ is a plain
// member that no provider reports on, so the rebuild is asked for here; it then watches the report
// of the new day.
void DayReportScreen::showDay(QDate day) {
  day_ = day;
  showingAll_.clear();
  watch_->rebuildNow();
}

// Opens the section's card first and scrolls to it afterwards. `section` has to be a key that
// card() has put into a widget's name; for another key the fold is still written but nothing
// scrolls.
void DayReportScreen::goTo(const QString& section) {
  AppHaptics::tick();
  setReportCardOpen(container_, section, true);
  pendingGoTo_ = section;
  QPointer<DayReportScreen> self(this);
  // Scrolling waits for the next turn of the event loop and looks the card up by name only then,
  // since a rebuild in between replaces the card widgets and a pointer taken now could be stale.
  QTimer::singleShot(0, this, [self, section] {
    if (!self) return;
    // The card's top is measured in the scrolled content's own coordinates, which is what the
    // scroll bar's value counts. The bar keeps values within its range, so a card near the end
    // stops at the bottom of the page.
    if (auto* target = self->findChild<QWidget*>(QStringLiteral("report-section-") + section))
      self->scroll_->verticalScrollBar()->setValue(target->mapTo(self->scroll_->widget(), QPoint(0, 0)).y());
  });
}

// Suspends while the picker is up. The screen can be destroyed in that time, so after the co_await
// it is reached only through the guarded pointer.
QCoro::Task<void> DayReportScreen::pick() {
  QPointer<DayReportScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  // The organisation's date decides what counts as today; the device's date stands in only while
  // that provider has no value.
  const QDate today = container_.read(orgTodayProvider).valueOr(QDate::currentDate());
  const QString locale = t.localeName();
  auto dayText = [locale](const QDate& d) { return formatWallPattern(WallTime(d), QStringLiteral("EEE d MMM"), locale); };
  // Copied so the picker's title closure keeps to the day that was shown on opening and does not
  // reach into the screen.
  const QDate shown = day_;
  auto picking = showGlassDayPicker(
      this, {.eyebrow = t.reportOpen(),
             .first = QDate(2026, 1, 1),
             .last = today.addYears(1),
             .title = dayText(shown),
             .today = today,
             .initial = shown,
             .titleOf = [dayText, shown](std::optional<QDate> d) -> std::optional<QString> { return dayText(d.value_or(shown)); },
             .subtitleOf = [today, &t](std::optional<QDate> d) -> std::optional<QString> {
               if (d && *d == today) return t.pickerToday();
               return std::nullopt;
             },
             .brassPick = true});
  const std::optional<QDate> picked = co_await std::move(picking);
  // An empty result leaves the shown day, and the cards' "show all" flags, as they were.
  if (picked && self) self->showDay(*picked);
}

// Made afresh by every render that knows today's date, so the label and note come straight from
// day_ and need no updating of their own.
QWidget* DayReportScreen::dateBar(const QDate& today) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DayReportScreen> self(this);
  auto* bar = new QWidget;
  auto* l = new QHBoxLayout(bar);
  l->setContentsMargins(4, 4, 4, 4);
  l->setSpacing(0);
  // Wraps a 16 pixel glyph in a fixed 44 by 44 box, so the area to press is larger than the
  // drawing. `by` is the number of days to move, -1 for back and 1 for forward.
  auto arrow = [&](LumoGlyph glyph, const QString& key, const QString& label, int by) {
    auto* box = new QWidget;
    box->setFixedSize(44, 44);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new LumoIcon(glyph, 16, AppTheme::colors().inkText), 0, Qt::AlignCenter);
    auto* press = new PressFeedback(box, PressKind::pill);
    press->setObjectName(key);
    press->setAccessibleName(label);
    press->setOnTap([self, by] {
      if (!self) return;
      AppHaptics::tick();
      // Stepping rebuilds the page, which takes this very arrow out of it while its tap is still
      // running; clear() puts off the deletion for that reason.
      self->step(by);
    });
    return press;
  };
  l->addWidget(arrow(LumoGlyph::chevronBack, QStringLiteral("report-prev"), t.dayPrevious(), -1));
  auto* middle = new QWidget;
  middle->setMinimumHeight(44);
  auto* ml = new QVBoxLayout(middle);
  ml->setContentsMargins(0, 2, 0, 2);
  ml->setSpacing(0);
  auto* label = text(formatWallPattern(WallTime(day_), QStringLiteral("EEE d MMM"), t.localeName()), 600, 14,
                     AppTheme::colors().inkText);
  label->setObjectName(QStringLiteral("report-date-label"));
  label->setAlignment(Qt::AlignHCenter);
  label->setShrinkToFit(true);
  // Equal stretches above and below keep the text in the middle of the 44 pixel height, whether it
  // is the date alone or the date with a note.
  ml->addStretch(1);
  ml->addWidget(label);
  // Only two days get a note. With today at 10 March, the 10th is marked as today and the 9th as
  // yesterday, while the 8th and the 11th show the date alone.
  const std::optional<QString> note = day_ == today               ? std::optional(t.pickerToday())
                                      : day_ == today.addDays(-1) ? std::optional(t.dayYesterday())
                                                                  : std::nullopt;
  if (note) {
    auto* n = text(*note, 400, 11, AppTheme::colors().muted);
    n->setObjectName(QStringLiteral("report-date-note"));
    n->setAlignment(Qt::AlignHCenter);
    ml->addWidget(n);
  }
  ml->addStretch(1);
  auto* date = new PressFeedback(middle, PressKind::pill);
  date->setObjectName(QStringLiteral("report-date"));
  date->setOnTap([self] { if (self) (void)self->pick(); });
  l->addWidget(date, 1);
  l->addWidget(arrow(LumoGlyph::chevronNext, QStringLiteral("report-next"), t.dayNext(), 1));
  return new BarBox(bar);
}

// The name set here is the one goTo() searches for, so the prefix has to be the same in both
// places.
QWidget* DayReportScreen::card(const QString& key, QWidget* content) {
  content->setObjectName(QStringLiteral("report-section-") + key);
  return content;
}

void DayReportScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh: the shown day's sources read again, its report stays meanwhile.
  if (isRefreshKey(e)) {
    invalidateDayReport(this, day_);
    return;
  }
  QWidget::keyPressEvent(e);
}

// Builds the page from nothing each time. Until the organisation's date is known there is neither
// a date bar nor a report, only placeholders, and the report's provider is not watched in that
// build.
void DayReportScreen::render() {
  clear(column_);
  const AppLocalizations& t = uiTexts(this);
  const auto today = watch_->watch(orgTodayProvider);
  if (!today.hasValue()) {
    column_->addWidget(new SkeletonList(4, 90, AsyncLoadingShape::cards));
    column_->addStretch(1);
    return;
  }
  column_->addWidget(dateBar(today.value()));
  column_->addSpacing(12);
  const auto report = watch_->watch(dayReportProvider(day_));
  QPointer<DayReportScreen> self(this);
  // A value is looked for before an error, so whenever a report is held it is shown, even if a
  // reload is under way or has failed. The placeholders appear only when there is neither.
  if (report.hasValue()) {
    column_->addWidget(body(report.value()));
  } else if (report.hasError()) {
    // Copied so that trying again reloads the day whose load failed, whatever day_ holds by then.
    const QDate day = day_;
    column_->addWidget(new AppErrorState(t.reportLoadFailed(), [self, day] { if (self) invalidateDayReport(self, day); },
                                         report.error()));
  } else {
    column_->addWidget(new SkeletonList(5, 90, AsyncLoadingShape::cards));
  }
  column_->addStretch(1);
}

namespace {

// The dark pill of the report's summary button.
class ReportSummarisePill : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Half the height as corner radius turns the ends into half circles. At a height of 36 that is
    // 18, the radius summariseButton() gives to the press around it.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(pill, QColor(30, 27, 22));
  }
};

}  // namespace

// Opens the assistant on the shown day; it asks for the day's summary itself.
QWidget* DayReportScreen::summariseButton(const AppLocalizations& t) {
  auto* body = new ReportSummarisePill;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 8, 16, 8);
  row->setSpacing(8);
  row->addWidget(new LumoIcon(LumoGlyph::sparkle, 16, QColor(226, 190, 122)), 0, Qt::AlignVCenter);
  auto* label = new StyledText(t.assistantReportSummarise(), [] { return AppType::style(600, 14, AppTheme::colors().cream, 1.2); });
  label->setNoWrap(true);
  row->addWidget(label, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::pill);
  press->setBorderRadius(18);
  press->setObjectName(QStringLiteral("report-summarise"));
  press->setAccessibleName(t.assistantReportSummarise());
  QPointer<DayReportScreen> self(this);
  press->setOnTap([self] {
    pobi::Navigator* nav = self ? pobi::Navigator::maybeOf(self, true) : nullptr;
    // The tap ends quietly when the screen is gone, when no navigator is found or when the
    // assistant's hook is not filled. The maker is asked for at tap time, so a hook filled after
    // this build still works.
    if (!nav || !reportAssistantScreenMaker()) return;
    QWidget* assistant = reportAssistantScreenMaker()(self->container_, self->day_);
    (void)nav->pushPage(assistant, QStringLiteral("assistant"));
  });
  return press;
}

// Lays out the verdict, the tiles and then the cards group by group. The helper lambdas capture by
// reference and are used only during this call; the tap handlers outlive both the call and `r`, so
// they hold copied ids, the guarded `self` and the pointer `c`. A new handler has to do the same.
QWidget* DayReportScreen::body(const DayReport& r) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<DayReportScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  const ProfilesById profiles = orgProfilesNow(*watch_);
  const QStringList folds = watch_->watch(cardFoldsProvider(kReportFoldGroup));
  const QDate today = QDate::currentDate();
  // Two things can be absent: the provider may have no value yet, and its value may hold no
  // profile. Both end as a null pointer for viewerZoneOf(). The zone is used for the finishing
  // times on the ready card.
  const auto meValue = watch_->watch(profileProvider);
  const ProfileValue* me = meValue.valueOrNull();
  const QString zone = viewerZoneOf(me && *me ? &**me : nullptr);
  auto* out = new QWidget;
  auto* col = new QVBoxLayout(out);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const auto name = [&](const QString& id) { return nameOf(profiles, id); };

  // The verdict.
  {
    // r.ready mixes flats and whole buildings, told apart by buildingOptionId, while their totals
    // are kept separately. Five ready entries of which two are buildings count as 3 against
    // r.flats.total and 2 against r.buildings.total.
    int readyFlats = 0, readyBuildings = 0;
    for (const AssignmentFlat& f : r.ready) (f.buildingOptionId ? readyBuildings : readyFlats)++;
    col->addWidget(new ReportHero(
        t, {.ready = readyFlats,
            .total = r.flats.total,
            .inProgress = r.flats.inProgress,
            .notStarted = r.flats.notStarted,
            .note = r.buildings.total > 0 ? std::optional(t.reportBuildingsLine(readyBuildings, r.buildings.total))
                                          : std::nullopt,
            .allClear = r.allClear(),
            .action = summariseButton(t)}));
  }
  // Only the build that follows a header's tap slides its body.
  const QString sliding = std::exchange(sliding_, QString());

  // Fold or open everything.
  bool allFolded = true;
  // A single open card makes this false, so the action sees "everything folded" only when that is
  // true of each listed section.
  for (const QString& key : kReportSections) allFolded = allFolded && !reportCardOpen(folds, key);
  auto* foldAll = new FoldAllAction(allFolded, [c, allFolded] { setAllReportCards(*c, !allFolded); });
  if (auto* press = foldAll->findChild<PressFeedback*>()) press->setObjectName(QStringLiteral("report-fold-all"));
  col->addWidget(new ReportGroupLabel(t.reportNeedsALook(), foldAll));

  // Each tile's key must equal the sectionKey of a card further down, since goTo() opens and finds
  // the card by it. The numbers are sums of the same lists the cards show, so tile and card agree.
  col->addWidget(new ReportTileGrid(
      {
          {QStringLiteral("not-ready"), LumoGlyph::flat, int(r.notReady.size()), t.reportNotReady(), false},
          {QStringLiteral("attention"), LumoGlyph::info, int(r.attention.size()), t.reportAttention(), false},
          {QStringLiteral("over-time"), LumoGlyph::clock, int(r.overTime.size()), t.reportOverTime(), true},
          {QStringLiteral("leftovers"), LumoGlyph::reopen, int(r.leftoverFlats.size() + r.leftoverJobs.size()),
           t.reportLeftovers(), true},
          {QStringLiteral("maintenance"), LumoGlyph::maintenance, int(r.openJobs.size()), t.reportTileJobsOpen(), false},
          {QStringLiteral("tasks"), LumoGlyph::checkCircle, int(r.overdueTasks.size() + r.dueTodayTasks.size()),
           t.reportTileTasks(), false},
      },
      [self](const QString& key) { if (self) self->goTo(key); }));

  // Rows.
  auto push = [self](std::function<QWidget*()> make) {
    // The page is made only when the row is tapped, not for each row built. A null page, which
    // madeBy() gives for an unfilled hook, ends the tap before the navigator is asked for.
    return [self, make] {
      if (!self) return;
      QWidget* page = make();
      if (!page) return;
      if (pobi::Navigator* nav = pobi::Navigator::of(self, true)) (void)nav->pushPage(page);
    };
  };
  auto flatRow = [&](const QString& section, const AssignmentFlat& f, QList<QWidget*> below,
                     std::optional<QString> who = std::nullopt, std::optional<QString> extra = std::nullopt,
                     bool extraRed = false) {
    // With no widgets passed in `below`, the row gets a standard line saying whose flat it is:
    // `who` if given, else the housekeeper the report holds for this entry's id. When `below` is
    // given, `who`, `extra` and `extraRed` have no effect.
    if (below.isEmpty()) below << new ReportWho(t, who.value_or(name(r.housekeeperOf.value(f.id))), extra, extraRed);
    QWidget* trailing = f.buildingOptionId
                            ? static_cast<QWidget*>(new LumoIcon(LumoGlyph::buildingTall, 16, AppTheme::colors().accent))
                            : new ReportOccupancyChip(OccupancyX::label(f.occupancy, t));
    const QString id = f.id;
    // The section is part of the row's name because one flat can stand on several cards: an entry
    // f1 is report-attention-flat-f1 on one and report-over-time-flat-f1 on another.
    return reportRow(QStringLiteral("report-%1-flat-%2").arg(section, id), f.placeName(t), below, trailing,
                     push([c, id] { return madeBy(reportFlatScreenMaker(), *c, id); }));
  };
  // A job with nobody assigned passes no name at all, which differs from an assigned person whose
  // name is unknown, who is passed as an empty string.
  auto jobRow = [&](const QString& section, const MaintenanceJob& j, std::optional<QString> extra, bool extraRed) {
    const QString id = j.id;
    return reportRow(QStringLiteral("report-%1-job-%2").arg(section, id), j.placeName(t),
                     {new ReportWho(t, j.handymanId ? std::optional(name(*j.handymanId)) : std::nullopt, extra, extraRed)},
                     nullptr, push([c, id] { return madeBy(reportJobScreenMaker(), *c, id); }));
  };
  // `red` changes the weight as well as the colour of the line below the name. A missing or empty
  // `meta` adds no line, so the row is the name alone.
  auto personRow = [&](const QString& id, const std::optional<QString>& meta, bool red) {
    QList<QWidget*> below;
    if (meta && !meta->isEmpty())
      below << text(*meta, red ? 600 : 400, 13, red ? AppTheme::colors().danger : AppTheme::colors().muted);
    return reportRow(QStringLiteral("report-person-") + id, name(id), below, nullptr,
                     [self, c, id] { if (self) (void)openPersonProfile(self, *c, id); });
  };
  auto taskRow = [&](const Task& task, bool overdue) {
    const QString id = task.id;
    return reportRow(QStringLiteral("report-task-") + id, task.title,
                     {text(overdue ? t.reportTasksOverdue() : t.reportTasksDueToday(), overdue ? 600 : 400, 13,
                           overdue ? AppTheme::colors().danger : AppTheme::colors().muted)},
                     nullptr, push([c, id] { return madeBy(reportTaskScreenMaker(), *c, id); }));
  };

  // Finishes a card that the caller has filled with content: adds the fold state, the "show all"
  // state and both handlers, then appends it to the page. The cards therefore stand in the order
  // of the calls below.
  auto section = [&](ReportCardOptions o) {
    // Copied out first, because the handlers and card() need the key and `o` is moved into the
    // card further down.
    const QString key = o.sectionKey;
    o.open = reportCardOpen(folds, key);
    // A key that was never inserted reads as false, so a card starts out not showing all its rows.
    o.showingAll = showingAll_.value(key);
    o.animate = key == sliding;
    o.onToggle = [self, c, key] {
      // Noted before the fold is written, since the build that follows the write takes this key
      // and clears it. Set afterwards, it would be missed if that build ran at once, and the body
      // would not slide.
      if (self) self->sliding_ = key;
      // The fold state is read again at the tap instead of using `folds` from this build, so the
      // tap turns round the state as it is now.
      setReportCardOpen(*c, key, !reportCardOpen(c->read(cardFoldsProvider(kReportFoldGroup)), key));
    };
    o.onShowAll = [self, key] {
      if (!self) return;
      // The flag outlasts rebuilds of the same day and goes when showDay() moves to another. No
      // provider knows of it, hence the rebuild by hand.
      self->showingAll_.insert(key, true);
      self->watch_->rebuildNow();
    };
    auto* cardView = new ReportCard(t, std::move(o));
    col->addWidget(card(key, cardView));
    col->addSpacing(12);
  };
  const QColor red = AppTheme::colors().danger;
  const QColor amber = AppTheme::colors().accent;

  col->addWidget(new ReportGroupLabel(t.checklistTargetFlats()));
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("not-ready"), .glyph = LumoGlyph::flat, .title = t.reportNotReady()};
    for (const AssignmentFlat& f : r.notReady) s.rows << flatRow(s.sectionKey, f, {});
    s.count = int(r.notReady.size());
    s.accent = amber;
    s.emptyLine = t.reportNotReadyNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("attention"), .glyph = LumoGlyph::info, .title = t.reportAttention()};
    for (const AssignmentFlat& f : r.attention) {
      // Trimming makes a note of nothing but spaces count as no note. Such a flat gets the
      // housekeeper's name with a red flagged mark in place of a quotation.
      const QString note = f.workerNote.value_or(QString()).trimmed();
      // The flat's screen opens on its checklist, where the flag stands.
      QWidget* below = !note.isEmpty() ? static_cast<QWidget*>(new ReportQuote(note))
                                       : new ReportWho(t, name(r.housekeeperOf.value(f.id)), t.checklistFlagged(), true);
      s.rows << flatRow(s.sectionKey, f, {below});
    }
    s.count = int(r.attention.size());
    s.accent = red;
    s.emptyLine = t.reportAttentionNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("over-time"), .glyph = LumoGlyph::clock, .title = t.reportOverTime()};
    for (const OverTimeFlat& o : r.overTime) {
      // Held at zero so that the label cannot show negative minutes. A usual 40 and a taken 65
      // give 25 over.
      const int over = std::max(0, o.tookMinutes - o.usualMinutes);
      s.rows << flatRow(s.sectionKey, o.flat,
                        {new ReportWho(t, name(o.housekeeperId)),
                         new ReportOverBar(o.usualMinutes, o.tookMinutes, t.reportUsual(minutesLabel(t, o.usualMinutes)),
                                           t.reportTookOver(minutesLabel(t, o.tookMinutes), minutesLabel(t, over)))});
    }
    s.count = int(r.overTime.size());
    s.accent = red;
    s.countAlert = true;
    s.emptyLine = t.reportOverTimeNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("quick"), .glyph = LumoGlyph::clock, .title = t.reportQuick()};
    int noStart = 0;
    for (const QuickFlat& q : r.quick) {
      // Adds 1 for each flat without a start, as a true bool counts as 1; the sum becomes the
      // card's subtitle when it is above zero.
      noStart += q.noStart;
      QList<QWidget*> below{new ReportWho(t, name(q.housekeeperId))};
      // Zero minutes would read oddly as a duration, so it is worded as under a minute.
      const QString tookLabel = q.tookMinutes > 0 ? minutesLabel(t, q.tookMinutes) : t.reportQuickUnderMinute();
      if (q.noStart) {
        const QString finisher = q.finishedBy ? name(*q.finishedBy) : QString();
        // Three wordings for a flat finished without a start: the plain one if the finisher is
        // unknown or is the housekeeper, one with the finisher's name if it was somebody else, and
        // one saying "someone" if that other person has no known name.
        below << text(!q.finishedBy || *q.finishedBy == q.housekeeperId ? t.reportQuickNoStart()
                      : !finisher.isEmpty()                              ? t.reportQuickClosedBy(finisher)
                                                                         : t.reportQuickClosedBySomeone(),
                      600, 12, red);
      } else if (!q.usualMinutes) {
        // Without a usual time there is nothing to draw a bar against, so only the time taken is
        // given.
        below << text(t.reportQuickTook(tookLabel), 600, 12, red);
      } else {
        below << new ReportShortBar(*q.usualMinutes, q.tookMinutes,
                                    t.reportOverTimeLine(minutesLabel(t, *q.usualMinutes), tookLabel));
      }
      s.rows << flatRow(s.sectionKey, q.flat, below);
    }
    s.count = int(r.quick.size());
    if (noStart > 0) s.subtitle = t.reportQuickNoStartCount(noStart);
    s.accent = red;
    s.countAlert = true;
    s.emptyLine = t.reportQuickNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("leftovers"), .glyph = LumoGlyph::reopen, .title = t.reportLeftovers()};
    for (const UnfinishedFlat& u : r.leftoverFlats)
      s.rows << flatRow(s.sectionKey, u.flat, {}, name(u.housekeeperId), t.reportDaysAgo(u.daysLate(today)), true);
    // Late days run from the job's work date to `today`: a job of 7 March seen on 10 March shows
    // 3. Jobs come after the flats, and the card's count covers both.
    for (const UnfinishedJob& u : r.leftoverJobs)
      s.rows << jobRow(s.sectionKey, u.job, t.reportDaysAgo(int(u.workDate().daysTo(today))), true);
    s.count = int(r.leftoverFlats.size() + r.leftoverJobs.size());
    s.accent = red;
    s.countAlert = true;
    s.emptyLine = t.reportLeftoversNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("unseen"), .glyph = LumoGlyph::eyeOff, .title = t.reportUnseen()};
    for (const QString& id : r.unseen) s.rows << personRow(id, std::nullopt, false);
    s.count = int(r.unseen.size());
    s.emptyLine = t.reportAllClear();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("proof"), .glyph = LumoGlyph::camera, .title = t.reportProofMissing()};
    for (const AssignmentFlat& f : r.noProof) s.rows << flatRow(s.sectionKey, f, {});
    s.count = int(r.noProof.size());
    // An empty list means two things. If flats are finished, none of them lacks proof; if none is
    // finished, there is nothing yet to prove, and the line says so.
    s.emptyLine = r.flats.finished > 0 ? t.reportProofMissingNone() : t.reportNoFinishedYet();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("ready"), .glyph = LumoGlyph::checkCircle, .title = t.reportReady()};
    for (const AssignmentFlat& f : r.ready)
      s.rows << flatRow(s.sectionKey, f, {}, std::nullopt,
                        f.finishedAt ? std::optional(SignatureFormat::stamp(*f.finishedAt, zone, false, t.localeName()))
                                     : std::nullopt);
    s.count = int(r.ready.size());
    s.emptyLine = t.reportReadyNone();
    section(s);
  }

  col->addWidget(new ReportGroupLabel(t.reportGroupJobsPeople()));
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("maintenance"), .glyph = LumoGlyph::maintenance, .title = t.tileMaintenance()};
    for (const MaintenanceJob& j : r.openJobs) s.rows << jobRow(s.sectionKey, j, std::nullopt, false);
    // The check also keeps the share from dividing by zero. With 3 of 4 jobs finished the line is
    // filled to 0.75.
    if (r.jobs.total > 0)
      s.lead << new ReportProgressLine(t.reportJobsLine(r.jobs.finished, r.jobs.total), t.reportJobsOpenN(r.openJobs.size()),
                                       double(r.jobs.finished) / r.jobs.total);
    s.count = int(r.openJobs.size());
    s.emptyLine = t.reportJobsNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("tasks"), .glyph = LumoGlyph::checkCircle, .title = t.reportTasksTitle()};
    for (const Task& task : r.overdueTasks) s.rows << taskRow(task, true);
    for (const Task& task : r.dueTodayTasks) s.rows << taskRow(task, false);
    const int n = int(r.overdueTasks.size() + r.dueTodayTasks.size());
    // With no tasks the count stays unset, unlike on the cards above, which set a zero.
    if (n > 0) s.count = n;
    // Only overdue tasks raise the alert; tasks due today add to the count but leave it calm.
    s.countAlert = !r.overdueTasks.isEmpty();
    s.emptyLine = t.reportTasksNone();
    section(s);
  }
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("people"), .glyph = LumoGlyph::peopleGroup, .title = t.reportPeople()};
    if (r.late.isEmpty()) s.lead << new ReportTickLine(t.reportNobodyLate(), QMargins(14, 14, 14, 14));
    // Someone late who has come in gets a plain line, and someone with no first clock-in yet gets
    // a red one. They go into `lead`, and this card has no rows of its own.
    for (const LatePerson& p : r.late)
      s.lead << personRow(p.personId, p.firstIn ? t.reportLateCame(p.minutesLate) : t.reportLateStillOut(p.minutesLate),
                          !p.firstIn.has_value());
    // Keeps one entry per id in the same order, with an empty string where the name is unknown.
    const auto names = [&](const QStringList& ids) {
      QStringList out;
      for (const QString& id : ids) out << name(id);
      return out;
    };
    if (!r.unplanned.isEmpty()) s.lead << new ReportPeopleChips(t.reportUnplanned(), names(r.unplanned));
    if (!r.pausedNow.isEmpty()) s.lead << new ReportPeopleChips(t.reportPausedNow(), names(r.pausedNow));
    if (!r.late.isEmpty()) s.count = int(r.late.size());
    section(s);
  }
  // The one card that is left out altogether when it has nothing to show; the others are built
  // with an empty line or a lead instead.
  if (!r.people.isEmpty()) {
    ReportCardOptions s{.sectionKey = QStringLiteral("by-person"), .glyph = LumoGlyph::peopleGroup, .title = t.reportByPerson()};
    // The label "unfinished first" below depends on this order. Ana with 5 of 5, Cara with 0 of 3
    // and Ben with 2 of 4 come out as Ben, Cara, Ana.
    for (const PersonProgress& p : byPersonOrder(r.people, name)) {
      const QString id = p.personId;
      s.rows << new PersonProgressRow(QStringLiteral("report-progress-") + id, name(id), p.done, p.total,
                                      [self, c, id] { if (self) (void)openPersonProfile(self, *c, id); });
    }
    s.subtitle = t.reportByPersonSub();
    s.lead << new ReportInnerLabel(t.reportUnfinishedFirst());
    s.limit = 8;
    s.showAllLabel = t.reportShowEveryone();
    section(s);
  }

  col->addWidget(new ReportGroupLabel(t.flatMenuLinen()));
  {
    ReportCardOptions s{.sectionKey = QStringLiteral("linen"), .glyph = LumoGlyph::stock, .title = t.reportLinen()};
    // These providers are watched, not read once, so the card is rebuilt as each of them arrives.
    // Until then it works with what is there.
    const auto supplyRows = watch_->watch(dayReportSuppliesProvider(day_));
    const auto rules = watch_->watch(linenRulesProvider);
    const auto own = watch_->watch(flatLinenProvider);
    const auto sets = watch_->watch(linenSetsProvider);
    const auto contents = watch_->watch(linenSetContentsProvider);
    const auto stock = watch_->watch(stockItemsProvider);
    // One shape for flats without a linen rule, whichever source they come from. `key` is the
    // flat's id when taken from the day list and the assignment's id when taken from the report.
    struct Gap {
      QString key;
      Flat flat;
      QString title;
      QString occupancy;
    };
    // Starts from the report's own counts. The day list's counts replace them, not add to them,
    // once its rows, the rules and the flats' own linen are all there; the gaps follow the same
    // choice, so both come from one source.
    QHash<QString, int> counts = r.linenBySet;
    QList<Gap> gaps;
    if (supplyRows.hasValue() && rules.hasValue() && own.hasValue()) {
      const auto [bySet, noRule] = reportSupplies(own.value(), supplyRows.value(), rules.value());
      counts = bySet;
      for (const DayListRow& row : noRule)
        gaps.append({row.flat.id(), row.flat, row.flat.name(),
                     row.status ? OccupancyX::label(occupancyFromString(dayStatusName(*row.status)), t) : QString()});
    } else {
      for (const AssignmentFlat& f : r.noLinenRule)
        if (f.flat)
          gaps.append({f.id, *f.flat, placeNameOr(f.flat->name(), t, f.id, QStringLiteral("assignment flat")),
                       OccupancyX::label(f.occupancy, t)});
    }
    QHash<QString, QString> setNames;
    QStringList order;
    if (const QList<LinenSet>* list = sets.valueOrNull()) {
      QList<LinenSet> sorted = *list;
      // Works on a copy, as the provider's list is const. The stable sort leaves sets with equal
      // sortOrder in the order they were loaded.
      std::stable_sort(sorted.begin(), sorted.end(), [](const LinenSet& a, const LinenSet& b) { return a.sortOrder < b.sortOrder; });
      for (const LinenSet& set : sorted) {
        setNames.insert(set.id, set.name);
        order << set.id;
      }
    }
    QHash<QString, StockItem> stockById;
    if (const QList<StockItem>* items = stock.valueOrNull())
      for (const StockItem& item : *items) stockById.insert(item.id, item);
    int total = 0;
    for (int n : counts) total += n;
    s.count = total;
    if (!counts.isEmpty()) {
      s.lead << new ReportInnerLabel(t.reportBeds());
      for (const QString& id : linenSetOrder(counts, order)) {
        // A set whose name is not loaded, or which is not in the list, is shown by its id, so
        // counted linen does not vanish from the card.
        auto* line = new ReportLedger(setNames.value(id, id), counts.value(id), false);
        line->setObjectName(QStringLiteral("report-linen-set-") + id);
        s.lead << line;
      }
      // Turns sets into pieces. Three sets holding 2 towels each and two sets holding 1 each come
      // to 3 × 2 + 2 × 1 = 8 towels. Contents not yet loaded count as empty, and without any lines
      // the inset is left out.
      const QList<TotalLine> items =
          reportItemLines(counts, contents.valueOr(LinenSetContents{}), stockById, t.stockUnknownItem());
      if (!items.isEmpty()) {
        QList<QWidget*> inside{new ReportInnerLabel(t.listComesTo(), QMargins(10, 12, 10, 2))};
        for (const TotalLine& item : items) {
          auto* line = new ReportLedger(item.label, item.count, true);
          line->setObjectName(QStringLiteral("report-linen-item-") + item.label);
          inside << line;
        }
        s.lead << new ReportInset(inside);
      }
    }
    for (const Gap& gap : gaps) {
      // A copy for the tap handler, since `gaps` is gone by the time the row is tapped.
      const Flat shown = gap.flat;
      s.rows << reportRow(QStringLiteral("report-linen-flat-") + gap.key,
                          gap.title,
                          {text(t.reportLinenNoRule(), 600, 13, AppTheme::colors().deepBrass)},
                          new ReportOccupancyChip(gap.occupancy),
                          push([c, shown] { return madeBy(reportFlatLinenScreenMaker(), *c, shown); }));
    }
    s.subtitle = t.reportBedsSub();
    s.limit = 1048576;
    // The empty line is set only when no flat lacks a rule, as the rows above would contradict it.
    if (gaps.isEmpty()) s.emptyLine = t.reportLinenNone();
    section(s);
  }
  return out;
}

// Looks for the navigator before making the screen, so without one nothing is built and the call
// has no effect.
void openDayReport(QWidget* context, pobi::ProviderContainer& container, QDate day) {
  pobi::Navigator* nav = pobi::Navigator::of(context, true);
  if (!nav) return;
  (void)nav->pushPage(new DayReportScreen(container, day), QStringLiteral("day-report"));
}

}  // namespace app
