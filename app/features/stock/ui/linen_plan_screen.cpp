/*
 * Shows how much linen the coming days need: the cleans in a range of days, the flats they fall
 * on, and for each supply place what is on hand, needed and short. Each change comes back to
 * render, either through a watched provider (today, folds, plans) or through rebuildNow after a
 * member such as the dates or picks has changed. render settles the dates first, because the
 * plan's key is made of them and the picks, then refreshes the alert card, the bar with dates and
 * filters, and the plan body. The pickers and page openers are coroutines that can outlive the
 * screen, so they hold it through a QPointer and test it after each wait before touching members.
 */
#include "app/features/stock/ui/linen_plan_screen.h"

#include "app/core/data/card_folds.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/housekeeping/widgets/linen_short_card.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/pickers/frame_pick_sheet.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/bidi_isolate.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/stock_links.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/stock/ui/widgets/stock_screen_parts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Both the limit and the length of the shortened list: eight flats show in full with no extra row,
// nine show eight and a row that offers all nine.
constexpr int kFlatsShown = 8;

// Day and short month in the language shown, with no year: 5 March reads "5 Mar" in English.
QString dayText(const QDate& d, const AppLocalizations& t) {
  return formatWallPattern(WallTime(d), QStringLiteral("d MMM"), t.localeName());
}

// A small faint heading in capitals. The style is passed as a function, so the colour is read from
// the theme when that function runs and not when the label is made.
QWidget* label(const QString& text) {
  return new StyledText(spacedSeparators(text.toUpper()), [] { return AppType::style(700, 11.5, AppTheme::colors().faint); });
}

// Makes a whole row tappable. The key becomes the object name of the returned wrapper, not of the
// face inside it, so look rows up by the wrapper.
QWidget* tapRow(QWidget* face, const QString& key, std::function<void()> onTap) {
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

// One stored list of ids holds every fold of this screen: the two fixed ids below and the location
// ids of the places. A new fixed id must not equal a location id, or the two would fold together.
const QString kFolds = QStringLiteral("supplies");
// Works the other way round from the other ids: its presence in the list means the alert is open,
// so the alert starts closed, while a listed flats or place id means folded.
const QString kAlertOpen = QStringLiteral("alert-open");
const QString kFlatsFold = QStringLiteral("flats");

// A choice of the flats picker: a flat or a building, with the place its supplies come from.
struct FlatChoice {
  // Flat ids and building ids end up in the same set, flats_, which goes into the plan's key as it
  // is.
  QString id;
  bool building = false;
  QString name;
  // Empty when no place is set, and also when the set id is not among the locations read.
  std::optional<QString> place;
};

// A pill 48 high: its label, " · " and its value in bold, then a chevron; accent-bordered while a
// choice is active.
QWidget* filterPill(const QString& label, const QString& value, bool active, const QString& key,
                    std::function<void()> onTap) {
  const AppColorRoles& c = AppTheme::colors();
  auto* face = new QWidget;
  face->setObjectName(QStringLiteral("linen-filter-face"));
  face->setAttribute(Qt::WA_StyledBackground);
  face->setFixedHeight(48);
  // The id selector keeps the border and radius on the face; a bare rule would be inherited by the
  // labels inside and draw a border around each. The radius of 24 is half the height, which makes
  // the ends round.
  face->setStyleSheet(QStringLiteral("#linen-filter-face { background: %1; border: 1px solid %2; border-radius: 24px; }")
                          .arg(c.surface.name(), (active ? c.accent : c.hairline).name()));
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(12, 0, 10, 0);
  h->setSpacing(2);
  auto* name = new StyledText(spacedSeparators(label + QStringLiteral(" · ")), [] { return AppType::style(500, 13); });
  name->setNoWrap(true);
  h->addWidget(name, 0, Qt::AlignVCenter);
  auto* chosen = new StyledText(value, [] { return AppType::style(700, 13); });
  chosen->setNoWrap(true);
  // The value takes the spare width, so the chevron sits at the far edge whatever the length of
  // the text.
  h->addWidget(chosen, 1, Qt::AlignVCenter);
  h->addWidget(new LumoIcon(LumoGlyph::chevronDown, 12, c.muted), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(key);
  // Label and value are two separate texts, so the pill gets one joined name for screen readers.
  press->setAccessibleName(label + QStringLiteral(" · ") + value);
  press->setBorderRadius(24);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

LinenPlanScreen::LinenPlanScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("linen-plan-screen"));
  column_ = stockScrollColumn(this, QStringLiteral("linen-plan-scroll"), QMargins(16, 16, 16, 24));
  // The retry builds its key when it is tapped, so it rereads the plan for the dates and picks of
  // that moment. Until today's date is known there is no range and nothing to reread.
  view_ = new AsyncView(
      [this] {
        if (from_ && to_) providers_.invalidate(linenPlanProvider(linenPlanKey(*from_, *to_, flats_, places_)));
      },
      {}, 3);
  column_->addWidget(view_);
  // The alert and the bar are later inserted at the front by index, which leaves the view and this
  // stretch behind them in order.
  column_->addStretch(1);
  // Comes after column_ and view_ because render uses both. The first build is a separate call,
  // since render also reads watch_ itself, which must be assigned by then.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Takes the range as given. render corrects a start that is before tomorrow by moving the whole
// range, not by cutting it short.
void LinenPlanScreen::setRange(QDate from, QDate to) {
  from_ = from;
  to_ = to;
  watch_->rebuildNow();
}

// Needs no rebuildNow: render watches this same provider, so the changed list brings the rebuild.
void LinenPlanScreen::toggleFold(const QString& id) { providers_.notifier(cardFoldsProvider(kFolds)).toggle(id); }

// The alert and the bar are replaced just when their keys change, while the plan body is handed to
// the view on each run that has a plan. The bar is placed before the returns for loading and
// error, so dates and filters stay usable while a plan loads or fails.
void LinenPlanScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto today = watch_->watch(orgTodayProvider);
  // Without the organisation's day no range can be set, so neither the alert nor the bar is made
  // yet.
  if (!today.hasValue()) {
    view_->showLoading();
    return;
  }
  const QDate tomorrow = today.value().addDays(1);
  // The first run picks seven days, both ends included: if tomorrow is the 10th, the range is the
  // 10th to the 16th.
  if (!from_) {
    from_ = tomorrow;
    to_ = tomorrow.addDays(6);
  } else if (*from_ < tomorrow) {
    // The organisation's day moved on while the screen stayed open: keep the length.
    to_ = tomorrow.addDays(from_->daysTo(*to_));
    // Must follow the line above, which still measures from the old start: the 10th to the 16th,
    // with tomorrow now the 12th, becomes the 12th to the 18th.
    from_ = tomorrow;
  }
  const QStringList folds = watch_->watch(cardFoldsProvider(kFolds));
  // The callbacks below are held by widgets and tasks that may run late; the QPointer turns null
  // once the screen is deleted, and they then do nothing.
  QPointer<LinenPlanScreen> self(this);

  // The shortage over tomorrow and the day after, whatever is picked.
  const auto alert = watch_->watch(linenPlanProvider(linenPlanKey(tomorrow, tomorrow.addDays(1))));
  // Null while no plan has arrived. The key is then empty and a card already on show is taken
  // away.
  const LinenPlan* alertPlan = alert.valueOrNull();
  const bool alertOpen = folds.contains(kAlertOpen);
  // The plan's address stands for its identity, so an unrelated rebuild keeps the card, while a
  // different plan object or a fold change replaces it.
  const QString alertKey = alertPlan ? QString::number(quintptr(alertPlan)) + (alertOpen ? "o" : "c") : QString();
  if (alertKey != alertKey_) {
    alertKey_ = alertKey;
    if (alert_) alert_->deleteLater(), alert_ = nullptr;
    // A plan with no short places leaves no card, but its key is already stored, so this is not
    // gone through again until the key changes.
    if (alertPlan && !alertPlan->shortage.places.isEmpty()) {
      auto* card = new LinenShortCard(
          alertPlan->shortage, alertOpen,
          [self] {
            if (self) self->toggleFold(kAlertOpen);
          },
          [self](const ShortPlace& place) {
            if (self) [[maybe_unused]] auto o = self->openStockCount(place.locationId);
          });
      card->setObjectName(QStringLiteral("day-linen-short"));
      alert_ = card;
      column_->insertWidget(0, alert_);
    }
  }

  // The pills show how many are picked, not which, so the sizes are enough here. Swapping one
  // picked flat for another leaves the bar standing, while the plan's own key below holds the ids
  // and does change.
  const QString topKey = dayKey(*from_) + dayKey(*to_) + QString::number(flats_.size()) +
                         '/' + QString::number(places_.size()) + t.localeName();
  if (topKey != topKey_) {
    topKey_ = topKey;
    // The old bar can be the one whose callback is running, as its navigator calls setRange, which
    // rebuilds. deleteLater lets that call return before the widget goes.
    if (top_) top_->deleteLater();
    top_ = top(tomorrow);
    // Second when an alert is shown, otherwise first. An alert that arrives later goes in at 0 and
    // pushes the bar down.
    column_->insertWidget(alert_ ? 1 : 0, top_);
  }

  const LinenPlanKey key = linenPlanKey(*from_, *to_, flats_, places_);
  const auto plan = watch_->watch(linenPlanProvider(key));
  // A reload that still has its earlier value skips this and keeps the plan on screen.
  if (plan.isLoading() && !plan.hasValue()) {
    view_->showLoading();
    return;
  }
  if (plan.hasError() && !plan.hasValue()) {
    // A refusal other than "admin_only" is a period the server will not plan.
    QString message = t.commonSomethingWentWrong();
    // The kind of failure is known only by throwing it again. Any other exception, like the
    // "admin_only" refusal, keeps the general message set above.
    try {
      std::rethrow_exception(plan.error());
    } catch (const LinenPlanRefused& refused) {
      if (refused.error() != QLatin1String("admin_only")) message = t.linenPlanTooLong();
    } catch (...) {
    }
    // The retry carries the key that failed, so it rereads exactly that plan.
    auto* error = new AppErrorState(message, [self, key] {
      if (self) self->providers_.invalidate(linenPlanProvider(key));
    });
    error->setObjectName(QStringLiteral("linen-plan-error"));
    view_->showData(error);
    return;
  }
  // Also reached by a failed reload that still has an earlier value. The folds are copied into the
  // builder, so the body is built from the list this run has read.
  view_->setValue<LinenPlan>(plan, [this, folds](const LinenPlan& p) { return build(p, folds); });
}

// from_ and to_ must be set before the call, since both are dereferenced here; render sees to
// that. The pill and the navigator both end in setRange, and both are given tomorrow.
QWidget* LinenPlanScreen::top(const QDate& tomorrow) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<LinenPlanScreen> self(this);
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  const auto onRange = [self](QDate from, QDate to) {
    if (self) self->setRange(from, to);
  };
  auto* header = new QHBoxLayout;
  header->addWidget(label(t.linenPlanTitle()), 1, Qt::AlignVCenter);
  // The dates pill opens the range picker.
  auto* face = new QWidget;
  face->setObjectName(QStringLiteral("linen-dates-face"));
  face->setAttribute(Qt::WA_StyledBackground);
  face->setFixedHeight(34);
  const AppColorRoles& c = AppTheme::colors();
  face->setStyleSheet(QStringLiteral("#linen-dates-face { background: %1; border: 1px solid %2; border-radius: 17px; }")
                          .arg(c.surface.name(), c.hairline.name()));
  auto* fh = new QHBoxLayout(face);
  fh->setContentsMargins(12, 0, 14, 0);
  fh->setSpacing(6);
  fh->addWidget(new LumoIcon(LumoGlyph::calendar, 15, c.accent), 0, Qt::AlignVCenter);
  fh->addWidget(new StyledText(t.linenPlanPickDates(), [] { return AppType::style(600, 13); }), 0, Qt::AlignVCenter);
  auto* dates = new PressFeedback(face, PressKind::pill);
  dates->setObjectName(QStringLiteral("linen-plan-pick-dates"));
  dates->setAccessibleName(t.linenPlanPickDates());
  dates->setBorderRadius(17);
  // Reads the range at the tap rather than when the bar was built. The task is not awaited: a
  // QCoro task starts at once and runs on after its handle is dropped.
  dates->setOnTap([self, tomorrow, onRange] {
    if (!self || !self->from_ || !self->to_) return;
    [[maybe_unused]] auto picking =
        PeriodNavigator::pickRange(self, *self->from_, *self->to_, uiTexts(self).linenPlanTitle(), tomorrow, onRange);
  });
  header->addWidget(dates, 0, Qt::AlignVCenter);
  l->addLayout(header);
  l->addWidget(new PeriodNavigator(*from_, *to_, onRange,
                                   {.first = tomorrow, .expand = true, .title = t.linenPlanTitle()}));
  auto* pills = new QHBoxLayout;
  pills->setSpacing(8);
  // An empty set means no filter, so it reads as "all"; three picked flats read as
  // linenPlanPicked(3).
  const auto valueOf = [&t](const QSet<QString>& chosen) {
    return chosen.isEmpty() ? t.linenPlanAll() : t.linenPlanPicked(chosen.size());
  };
  pills->addWidget(filterPill(t.linenPlanFlatsTitle(), valueOf(flats_), !flats_.isEmpty(), QStringLiteral("linen-plan-flats"),
                              [self] {
                                if (self) [[maybe_unused]] auto p = self->pickFlats();
                              }),
                   1);
  pills->addWidget(filterPill(t.linenPlanAreas(), valueOf(places_), !places_.isEmpty(), QStringLiteral("linen-plan-areas"),
                              [self] {
                                if (self) [[maybe_unused]] auto p = self->pickPlaces();
                              }),
                   1);
  l->addLayout(pills);
  return box;
}

// Returns a fresh body on each call and keeps no pointer to it. What must survive a rebuild lives
// elsewhere: the folds in their provider, the long list's state in showAll_.
QWidget* LinenPlanScreen::build(const LinenPlan& plan, const QStringList& folds) {
  const AppLocalizations& t = uiTexts(this);
  const AppColorRoles& c = AppTheme::colors();
  QPointer<LinenPlanScreen> self(this);
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  const LinenShortage shortage = plan.shortage;
  // Called at both ways out of build, so flats without a place are reported even when the period
  // has no cleans. It captures by reference and may run only inside build; the tap handler within
  // copies the shortage because it fires later.
  const auto unplacedRow = [&] {
    // Goes by the number, not by the list of flats, which can be empty while the number is not;
    // pickUnplaced handles that case.
    if (shortage.unplacedFlats <= 0) return;
    auto* face = new QWidget;
    face->setMinimumHeight(52);
    auto* h = new QHBoxLayout(face);
    h->setContentsMargins(16, 8, 16, 8);
    h->addWidget(new LumoIcon(LumoGlyph::houseOutline, 18, c.danger));
    h->addWidget(new StyledText(t.linenShortFlatsUnplaced(shortage.unplacedFlats), [] { return AppType::style(600, 14.5); }),
                 1);
    h->addWidget(new DirectionalChevron);
    auto* card = new SectionCard(tapRow(face, QStringLiteral("linen-plan-unplaced-row"),
                                        [self, shortage] {
                                          if (self) [[maybe_unused]] auto o = self->pickUnplaced(shortage);
                                        }),
                                 std::nullopt, nullptr, {}, 0);
    card->setObjectName(QStringLiteral("linen-plan-unplaced"));
    l->addWidget(card);
  };
  if (plan.cleans == 0) {
    const QString from = dayText(*from_, t), to = dayText(*to_, t);
    // The text follows the flats filter alone: with two flats picked it gives that number and the
    // dates, and a pick of places does not change it.
    auto* empty = new AppEmptyState(t.linenPlanEmptyTitle(),
                                    flats_.isEmpty() ? t.linenPlanEmptyBody(from, to)
                                                     : t.linenPlanEmptyBodyPicked(flats_.size(), from, to),
                                    LumoGlyph::bed);
    empty->setObjectName(QStringLiteral("linen-plan-empty"));
    l->addWidget(empty);
    unplacedRow();
    return body;
  }
  l->addWidget(new StockHero(plan.cleans, t.linenPlanCleans(), QStringLiteral("linen-plan-cleans")));

  // The flats, in the answer's order; a long list shows its first eight until asked for all.
  const bool flatsOpen = !folds.contains(kFlatsFold);
  auto* flatsHead = new QHBoxLayout;
  flatsHead->addWidget(label(t.linenPlanFlatsLabel(int(plan.flats.size()))), 1, Qt::AlignVCenter);
  auto* chevron = new FoldChevron(flatsOpen, [self] {
    if (self) self->toggleFold(kFlatsFold);
  });
  chevron->setObjectName(QStringLiteral("fold-supplies-flats"));
  flatsHead->addWidget(chevron, 0, Qt::AlignVCenter);
  l->addLayout(flatsHead);
  if (flatsOpen) {
    auto* flats = new QWidget;
    auto* fl = new QVBoxLayout(flats);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    // showAll_ lifts the limit until the next pick of flats or places sets it back.
    const bool cut = plan.flats.size() > kFlatsShown && !showAll_;
    for (qsizetype i = 0; i < plan.flats.size() && (!cut || i < kFlatsShown); ++i) {
      const PlannedFlat& f = plan.flats[i];
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("linen-plan-flat-") + f.flatId);
      row->setMinimumHeight(52);
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(16, 8, 16, 8);
      h->setSpacing(10);
      if (f.building) h->addWidget(new LumoIcon(LumoGlyph::building, 18, c.muted));
      auto* texts = new QVBoxLayout;
      texts->setSpacing(1);
      texts->addWidget(new StyledText(f.name, [] { return AppType::style(600, 15); }));
      // A flat with no place says so in the danger colour instead of leaving the line out.
      if (f.place)
        texts->addWidget(new StyledText(*f.place, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); }));
      else
        texts->addWidget(
            new StyledText(t.linenPlanNoArea(), [] { return AppType::style(500, 12.5, AppTheme::colors().danger); }));
      h->addLayout(texts, 1);
      h->addWidget(new StyledText(t.linenPlanTimes(f.cleans), [] { return AppType::style(700, 15); }), 0,
                   Qt::AlignVCenter);
      fl->addWidget(row);
    }
    if (cut) {
      auto* face = new QWidget;
      face->setMinimumHeight(48);
      auto* h = new QHBoxLayout(face);
      h->setContentsMargins(16, 0, 16, 0);
      // Gives the full number, not the rest: with twelve flats it says twelve, though eight are
      // already on show.
      h->addWidget(new StyledText(t.linenPlanShowAll(int(plan.flats.size())),
                                  [] { return AppType::style(600, 14.5, AppTheme::colors().accent); }));
      fl->addWidget(tapRow(face, QStringLiteral("linen-plan-show-all"), [self] {
        if (!self) return;
        // A plain member that no provider reports, hence the explicit rebuild.
        self->showAll_ = true;
        self->watch_->rebuildNow();
      }));
    }
    l->addWidget(new SectionCard(flats, std::nullopt, nullptr, {}, 0));
  }

  if (!plan.places.isEmpty()) {
    // Holds just the places of this plan, so folding them all leaves the alert, the flats and
    // places outside the plan as they were.
    QStringList ids;
    for (const PlanPlace& place : plan.places) ids << place.locationId;
    // True only if every place is folded. With two of three folded the action folds the third;
    // with all three folded it opens them all. The list is not empty here, so all_of cannot be
    // true for want of places.
    const bool allFolded = std::all_of(ids.begin(), ids.end(), [&folds](const QString& id) { return folds.contains(id); });
    auto* placesHead = new QHBoxLayout;
    placesHead->addWidget(label(t.linenPlanAreasLabel(int(plan.places.size()))), 1, Qt::AlignVCenter);
    auto* foldAll = new FoldAllAction(allFolded, [self, ids, allFolded] {
      if (self) self->providers_.notifier(cardFoldsProvider(kFolds)).setAll(ids, !allFolded);
    });
    foldAll->setObjectName(QStringLiteral("supplies-fold-all"));
    placesHead->addWidget(foldAll, 0, Qt::AlignVCenter);
    l->addLayout(placesHead);
    // Names the last day of the range, the day up to which the needs below are told.
    auto* note = new StyledText(spacedSeparators(t.linenPlanNeededNote(dayText(*to_, t))),
                                [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
    note->setObjectName(QStringLiteral("linen-plan-needed-note"));
    l->addWidget(note);
    for (const PlanPlace& place : plan.places) {
      LinenPlaceBlock::Options o;
      o.place = place.place;
      o.locationId = place.locationId;
      for (const PlanItem& item : place.items) {
        // Falls back to the need within the period only when needed is absent; a needed of zero is
        // a real value and stays.
        o.rows << LinenRow{.item = item.item,
                           .shortBy = item.shortAmount,
                           .onHand = item.onHand,
                           .needed = item.needed.value_or(item.neededInPeriod)};
        // The block shows a single count, so time and person are taken together from the first
        // item that has a time. Items without one are passed over.
        if (!o.countedAt && item.countedAt) {
          o.countedAt = item.countedAt;
          o.countedBy = item.countedBy;
        }
      }
      // Copied because the callbacks outlive this loop, and the plan may be replaced before they
      // run.
      const QString id = place.locationId;
      o.onCount = [self, id] {
        if (self) [[maybe_unused]] auto open = self->openStockCount(id);
      };
      o.open = !folds.contains(id);
      o.onToggle = [self, id] {
        if (self) self->toggleFold(id);
      };
      // With a total below one the label stays unset.
      if (const int shortTotal = place.shortTotal(); shortTotal >= 1) o.shortLabel = t.linenShortTotal(shortTotal);
      auto* block = new LinenPlaceBlock(o);
      block->setObjectName(QStringLiteral("linen-plan-place-") + id);
      l->addWidget(block);
    }
  }
  unplacedRow();
  return body;
}

// Reads flats, buildings and places one after another, then offers flats and buildings in one
// list. If a read gives nothing or the screen is gone, it ends and the filter stays as it was.
QCoro::Task<void> LinenPlanScreen::pickFlats() {
  QPointer<LinenPlanScreen> self(this);
  // picking_ is shared with pickPlaces, so both filter sheets go through the same guard.
  auto guarded = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    pobi::ProviderContainer& c = self->providers_;
    // Starts again from the first read, whichever of the three failed.
    const auto retry = [self] {
      if (self) [[maybe_unused]] auto again = self->pickFlats();
    };
    const QString label = QStringLiteral("supplies plan flats");
    auto readingFlats = readForTap(self, c, flatsProvider, label, {.retry = retry});
    const std::optional<QList<Flat>> flats = co_await std::move(readingFlats);
    if (!flats || !self) co_return;
    auto readingBuildings = readForTap(self, c, flatOptionsProvider(FlatOptionKind::building), label, {.retry = retry});
    const std::optional<QList<FlatOption>> buildings = co_await std::move(readingBuildings);
    if (!buildings || !self) co_return;
    auto readingPlaces = readForTap(self, c, stockLocationsProvider, label, {.retry = retry});
    const std::optional<QList<StockLocation>> places = co_await std::move(readingPlaces);
    if (!places || !self) co_return;
    QHash<QString, QString> placeNames;
    for (const StockLocation& p : *places) placeNames.insert(p.id, p.name);
    // Gives no name for an unset id and for an id that is not in the list just read, so the row
    // never shows a raw id.
    const auto placeOf = [&placeNames](const std::optional<QString>& id) -> std::optional<QString> {
      if (!id || !placeNames.contains(*id)) return std::nullopt;
      return placeNames.value(*id);
    };
    std::vector<FlatChoice> choices;
    for (const Flat& f : *flats) choices.push_back({f.id(), false, f.name(), placeOf(f.linenLocationId())});
    // Inactive buildings are left out; flats are offered without such a test.
    for (const FlatOption& b : *buildings)
      if (b.active) choices.push_back({b.id, true, b.label, placeOf(b.linenLocationId)});
    // A plain character comparison: "Flat 10" comes before "Flat 2", and capitals before small
    // letters. Being stable, it keeps a flat ahead of a building of the same name, as flats were
    // added first.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const FlatChoice& a, const FlatChoice& b) { return a.name < b.name; });
    const AppLocalizations& t = uiTexts(self);
    const QString buildingWord = t.linenPlanBuilding();
    auto picking = showSearchPickerMulti<FlatChoice>(
        self, [](const FlatChoice& f) { return f.id; }, choices, [](const FlatChoice& f) { return f.name; },
        t.linenPlanFlatsTitle(), std::nullopt, self->flats_, {PickerShortcut{t.linenPlanAll(), QString(), {}}}, false,
        [buildingWord](const FlatChoice& f) -> std::optional<QString> {
          // The word for building leads the second line, which tells a building from a flat with
          // the same name.
          if (f.building) return f.place ? buildingWord + QStringLiteral(" · ") + *f.place : buildingWord;
          return f.place;
        });
    const std::optional<std::vector<FlatChoice>> picked = co_await std::move(picking);
    // Closing the sheet without a choice keeps the old filter, which differs from confirming with
    // nothing picked: that empties the set and means all.
    if (!picked || !self) co_return;
    QSet<QString> ids;
    for (const FlatChoice& f : *picked) ids.insert(f.id);
    // Replaces the earlier picks instead of adding to them; the sheet was opened with those
    // already marked.
    self->flats_ = ids;
    self->showAll_ = false;
    self->watch_->rebuildNow();
  });
  co_await std::move(guarded);
}

// Works like pickFlats but needs a single read, as a place carries its own name.
QCoro::Task<void> LinenPlanScreen::pickPlaces() {
  QPointer<LinenPlanScreen> self(this);
  auto guarded = picking_.run([self]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto reading = readForTap(self, self->providers_, stockLocationsProvider, QStringLiteral("supplies plan areas"),
                              {.retry = [self] {
                                if (self) [[maybe_unused]] auto again = self->pickPlaces();
                              }});
    const std::optional<QList<StockLocation>> places = co_await std::move(reading);
    if (!places || !self) co_return;
    // Places counted by handymen alone hold no supplies.
    std::vector<StockLocation> choices;
    for (const StockLocation& p : *places)
      if (p.holdsLinen()) choices.push_back(p);
    const AppLocalizations& t = uiTexts(self);
    auto picking = showSearchPickerMulti<StockLocation>(
        self, [](const StockLocation& p) { return p.id; }, choices, [](const StockLocation& p) { return p.name; },
        t.linenPlanAreas(), std::nullopt, self->places_, {PickerShortcut{t.linenPlanAll(), QString(), {}}}, false);
    const std::optional<std::vector<StockLocation>> picked = co_await std::move(picking);
    if (!picked || !self) co_return;
    QSet<QString> ids;
    for (const StockLocation& p : *picked) ids.insert(p.id);
    self->places_ = ids;
    // The new filter can bring a different list of flats, so it starts shortened again.
    self->showAll_ = false;
    self->watch_->rebuildNow();
  });
  co_await std::move(guarded);
}

// Takes the shortage by value: the row that was tapped can be deleted by a rebuild while this
// waits. A building leads to its linen page and a flat to the flat editor, both from the same
// sheet.
QCoro::Task<void> LinenPlanScreen::pickUnplaced(LinenShortage shortage) {
  QPointer<LinenPlanScreen> self(this);
  if (shortage.unplaced.isEmpty()) {
    // Only a number came back: the flats setup is where places are set.
    auto opening = openFlatsSetup();
    co_await std::move(opening);
    co_return;
  }
  std::vector<FramePickItem> items;
  for (const UnplacedFlat& f : shortage.unplaced)
    items.push_back({.id = f.flatId,
                     .label = f.name,
                     .key = QStringLiteral("linen-unplaced-") + f.flatId,
                     .icon = f.building ? new LumoIcon(LumoGlyph::building, 18, AppTheme::colors().muted) : nullptr});
  auto picking = showFramePickSheet(this, items, uiTexts(this).linenNoAreaFlatsTitle());
  const std::optional<QString> picked = co_await std::move(picking);
  if (!picked || picked->isEmpty() || !self) co_return;
  // The sheet returns just an id, so the shortage is searched again to learn whether it was a
  // building.
  for (const UnplacedFlat& f : shortage.unplaced)
    if (f.flatId == *picked && f.building) {
      auto opening = openBuilding(*picked);
      co_await std::move(opening);
      co_return;
    }
  // The editor needs the whole Flat, and the shortage holds only its id, name and kind, so the
  // list is read now.
  auto reading = readForTap(this, providers_, flatsProvider, QStringLiteral("supplies plan unplaced flat"),
                            {.retry = [self, shortage] {
                              if (self) [[maybe_unused]] auto again = self->pickUnplaced(shortage);
                            }});
  const std::optional<QList<Flat>> flats = co_await std::move(reading);
  if (!flats || !self) co_return;
  // If the flat is no longer in the list, the loop ends and nothing opens.
  for (const Flat& f : *flats)
    if (f.id() == *picked) {
      // The editor is supplied from elsewhere through a hook; while none is set the tap does
      // nothing.
      if (!flatEditorOpener()) co_return;
      auto editing = flatEditorOpener()(this, providers_, f);
      co_await std::move(editing);
      // Given without a key, so it covers the plans of all ranges. A new place for a flat can
      // change the alert's two days as well as the range on show.
      if (self) providers_.invalidate(linenPlanProvider);
      co_return;
    }
}

// Runs under opening_, the guard it shares with openStockCount, so the two page openers go through
// it together.
QCoro::Task<void> LinenPlanScreen::openBuilding(QString buildingId) {
  QPointer<LinenPlanScreen> self(this);
  auto guarded = opening_.run([self, buildingId]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto reading = readForTap(self, self->providers_, flatOptionsProvider(FlatOptionKind::building),
                              QStringLiteral("supplies plan unplaced building"), {.retry = [self, buildingId] {
                                if (self) [[maybe_unused]] auto again = self->openBuilding(buildingId);
                              }});
    const std::optional<QList<FlatOption>> buildings = co_await std::move(reading);
    if (!buildings || !self) co_return;
    // Matches by id alone: unlike in the filter picker, an inactive building can be opened from
    // here.
    for (const FlatOption& b : *buildings)
      if (b.id == buildingId) {
        if (!buildingLinenScreenMaker()) co_return;
        auto opening = pushPage(self, buildingLinenScreenMaker()(self->providers_, b), namedTitle(b.label));
        co_await std::move(opening);
        // The page can outlast this screen, so it is tested once more before the plans are reread.
        if (self) self->providers_.invalidate(linenPlanProvider);
        co_return;
      }
  });
  co_await std::move(guarded);
}

// Serves both the alert card and the place blocks. They know only the id, while the count screen
// takes the whole location, hence the read first. An id missing from the list opens nothing.
QCoro::Task<void> LinenPlanScreen::openStockCount(QString locationId) {
  QPointer<LinenPlanScreen> self(this);
  auto guarded = opening_.run([self, locationId]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto reading = readForTap(self, self->providers_, stockLocationsProvider,
                              QStringLiteral("supplies plan stock count place"), {.retry = [self, locationId] {
                                if (self) [[maybe_unused]] auto again = self->openStockCount(locationId);
                              }});
    const std::optional<QList<StockLocation>> places = co_await std::move(reading);
    if (!places || !self) co_return;
    for (const StockLocation& p : *places)
      if (p.id == locationId) {
        // The count draws its own bar with the place's name.
        auto opening = pushDetail(self, new StockCountScreen(self->providers_, p));
        co_await std::move(opening);
        co_return;
      }
  });
  co_await std::move(guarded);
}

// Used when no flats were named. It does nothing while no setup screen is registered, and rereads
// the plans afterwards, since places may have been set there.
QCoro::Task<void> LinenPlanScreen::openFlatsSetup() {
  QPointer<LinenPlanScreen> self(this);
  if (!flatsSetupScreenMaker()) co_return;
  auto opening = pushPage(this, flatsSetupScreenMaker()(providers_), PageTitle());
  co_await std::move(opening);
  if (self) providers_.invalidate(linenPlanProvider);
}

}  // namespace app
