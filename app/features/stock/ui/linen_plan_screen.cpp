#include "app/features/stock/ui/linen_plan_screen.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/housekeeping/ui/widgets/linen_short_card.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kFlatsShown = 8;

QString dayText(const QDate& d, const AppLocalizations& t) {
  return formatWallPattern(WallTime(d), QStringLiteral("d MMM"), t.localeName());
}

QWidget* label(const QString& text) {
  return new StyledText(text.toUpper(), [] { return AppType::style(700, 11.5, AppTheme::colors().faint); });
}

QWidget* tapRow(QWidget* face, const QString& key, std::function<void()> onTap) {
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

LinenPlanScreen::LinenPlanScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("linen-plan-screen"));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("linen-plan-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(12);
  view_ = new AsyncView([this] {
    if (from_ && to_) providers_.invalidate(linenPlanProvider(linenPlanKey(*from_, *to_)));
  });
  column_->addWidget(view_);
  column_->addStretch(1);
  scroll->setWidget(new PageWidth(column));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void LinenPlanScreen::setRange(QDate from, QDate to) {
  from_ = from;
  to_ = to;
  watch_->rebuildNow();
}

void LinenPlanScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto today = watch_->watch(orgTodayProvider);
  if (!today.hasValue()) {
    view_->showLoading();
    return;
  }
  const QDate tomorrow = today.value().addDays(1);
  if (!from_) {
    from_ = tomorrow;
    to_ = tomorrow.addDays(6);
  } else if (*from_ < tomorrow) {
    // The organisation's day moved on while the screen stayed open: keep the length.
    to_ = tomorrow.addDays(from_->daysTo(*to_));
    from_ = tomorrow;
  }
  QPointer<LinenPlanScreen> self(this);

  // The shortage over tomorrow and the day after.
  const auto alert = watch_->watch(linenPlanProvider(linenPlanKey(tomorrow, tomorrow.addDays(1))));
  const LinenPlan* alertPlan = alert.valueOrNull();
  const QString alertKey = alertPlan ? QString::number(alertPlan->shortage.places.size()) + (alertOpen_ ? "o" : "c") +
                                           QString::number(quintptr(alertPlan))
                                     : QString();
  if (alertKey != alertKey_) {
    alertKey_ = alertKey;
    if (alert_) alert_->deleteLater(), alert_ = nullptr;
    if (alertPlan && !alertPlan->shortage.places.isEmpty()) {
      auto* card = new LinenShortCard(
          alertPlan->shortage, alertOpen_,
          [self] {
            if (!self) return;
            self->alertOpen_ = !self->alertOpen_;
            self->alertKey_.clear();
            self->watch_->rebuildNow();
          },
          [self](const ShortPlace& place) {
            if (self) [[maybe_unused]] auto o = self->openStockCount(place.locationId);
          });
      card->setObjectName(QStringLiteral("day-linen-short"));
      alert_ = card;
      column_->insertWidget(0, alert_);
    }
  }

  if (!shownPeriod_ || *shownPeriod_ != std::pair(*from_, *to_)) {
    shownPeriod_ = std::pair(*from_, *to_);
    if (period_) period_->deleteLater();
    period_ = new QWidget;
    auto* pl = new QVBoxLayout(period_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(8);
    pl->addWidget(label(t.linenPlanTitle()));
    pl->addWidget(new StockPeriodRow(t.linenPlanTitle(), *from_, *to_, tomorrow,
                                     [self](QDate f, QDate to) {
                                       if (self) self->setRange(f, to);
                                     },
                                     QStringLiteral("linen-plan-period")));
    column_->insertWidget(alert_ ? 1 : 0, period_);
  }

  const auto plan = watch_->watch(linenPlanProvider(linenPlanKey(*from_, *to_)));
  if (plan.isLoading() && !plan.hasValue()) {
    view_->showLoading();
    return;
  }
  if (plan.hasError() && !plan.hasValue()) {
    // A refusal other than "admin_only" is a period the server will not plan.
    QString message = t.commonSomethingWentWrong();
    try {
      std::rethrow_exception(plan.error());
    } catch (const LinenPlanRefused& refused) {
      if (refused.error() != QLatin1String("admin_only")) message = t.linenPlanTooLong();
    } catch (...) {
    }
    const LinenPlanKey key = linenPlanKey(*from_, *to_);
    auto* error = new AppErrorState(message, [self, key] {
      if (self) self->providers_.invalidate(linenPlanProvider(key));
    });
    error->setObjectName(QStringLiteral("linen-plan-error"));
    view_->showData(error);
    return;
  }
  view_->setValue<LinenPlan>(plan, [this](const LinenPlan& p) { return build(p); });
}

QWidget* LinenPlanScreen::build(const LinenPlan& plan) {
  const AppLocalizations& t = uiTexts(this);
  const AppColorRoles& c = AppTheme::colors();
  QPointer<LinenPlanScreen> self(this);
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  const auto unplacedRow = [&] {
    if (plan.shortage.unplacedFlats <= 0) return;
    auto* face = new QWidget;
    face->setMinimumHeight(52);
    auto* h = new QHBoxLayout(face);
    h->setContentsMargins(16, 8, 16, 8);
    h->addWidget(new LumoIcon(LumoGlyph::houseOutline, 18, c.danger));
    h->addWidget(new StyledText(t.linenShortFlatsUnplaced(plan.shortage.unplacedFlats),
                                [] { return AppType::style(600, 14.5); }),
                 1);
    h->addWidget(new DirectionalChevron);
    auto* card = new SectionCard(tapRow(face, QStringLiteral("linen-plan-unplaced-row"),
                                        [self] {
                                          if (self) [[maybe_unused]] auto o = self->openFlatsSetup();
                                        }),
                                 std::nullopt, nullptr, {}, 0);
    card->setObjectName(QStringLiteral("linen-plan-unplaced"));
    l->addWidget(card);
  };
  if (plan.cleans == 0) {
    auto* empty = new AppEmptyState(t.linenPlanEmptyTitle(), t.linenPlanEmptyBody(dayText(*from_, t), dayText(*to_, t)),
                                    LumoGlyph::bed);
    empty->setObjectName(QStringLiteral("linen-plan-empty"));
    l->addWidget(empty);
    unplacedRow();
    return body;
  }
  auto* hero = new StockHero(plan.cleans, t.linenPlanCleans(), QStringLiteral("linen-plan-cleans"));
  l->addWidget(hero);

  // The flats, in the answer's order; a long list shows its first eight until asked for all.
  l->addWidget(label(t.linenPlanFlatsLabel(int(plan.flats.size()))));
  auto* flats = new QWidget;
  auto* fl = new QVBoxLayout(flats);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(0);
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
    if (f.place) texts->addWidget(new StyledText(*f.place, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); }));
    else texts->addWidget(new StyledText(t.linenPlanNoArea(), [] { return AppType::style(500, 12.5, AppTheme::colors().danger); }));
    h->addLayout(texts, 1);
    h->addWidget(new StyledText(t.linenPlanTimes(f.cleans), [] { return AppType::style(700, 15); }), 0, Qt::AlignVCenter);
    fl->addWidget(row);
  }
  if (cut) {
    auto* face = new QWidget;
    face->setMinimumHeight(48);
    auto* h = new QHBoxLayout(face);
    h->setContentsMargins(16, 0, 16, 0);
    h->addWidget(new StyledText(t.linenPlanShowAll(int(plan.flats.size())),
                                [] { return AppType::style(600, 14.5, AppTheme::colors().accent); }));
    fl->addWidget(tapRow(face, QStringLiteral("linen-plan-show-all"), [self] {
      if (!self) return;
      self->showAll_ = true;
      self->watch_->rebuildNow();
    }));
  }
  l->addWidget(new SectionCard(flats, std::nullopt, nullptr, {}, 0));

  if (!plan.places.isEmpty()) {
    l->addWidget(label(t.linenPlanAreasLabel(int(plan.places.size()))));
    auto* note = new StyledText(t.linenPlanNeededNote(dayText(*to_, t)),
                                [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
    note->setObjectName(QStringLiteral("linen-plan-needed-note"));
    l->addWidget(note);
    for (const PlanPlace& place : plan.places) {
      LinenPlaceBlock::Options o;
      o.place = place.place;
      o.locationId = place.locationId;
      for (const PlanItem& item : place.items) {
        o.rows << LinenRow{.item = item.item,
                           .shortBy = item.shortAmount,
                           .onHand = item.onHand,
                           .needed = item.needed.value_or(item.neededInPeriod)};
        if (!o.countedAt && item.countedAt) {
          o.countedAt = item.countedAt;
          o.countedBy = item.countedBy;
        }
      }
      const QString id = place.locationId;
      o.onCount = [self, id] {
        if (self) [[maybe_unused]] auto open = self->openStockCount(id);
      };
      if (const int shortTotal = place.shortTotal(); shortTotal >= 1) o.shortLabel = t.linenShortTotal(shortTotal);
      auto* block = new LinenPlaceBlock(o);
      block->setObjectName(QStringLiteral("linen-plan-place-") + id);
      l->addWidget(block);
    }
  }
  unplacedRow();
  return body;
}

QCoro::Task<void> LinenPlanScreen::openStockCount(QString locationId) {
  if (opening_) co_return;
  opening_ = true;
  QPointer<LinenPlanScreen> self(this);
  std::optional<StockLocation> found;
  try {
    auto reading = providers_.future(stockLocationsProvider);
    const QList<StockLocation> places = co_await std::move(reading);
    for (const StockLocation& p : places)
      if (p.id == locationId) found = p;
  } catch (...) {
  }
  if (!self) co_return;
  if (found) {
    auto opening = pushPage(this, new StockCountScreen(providers_, *found), found->name);
    co_await std::move(opening);
  }
  if (self) opening_ = false;
}

QCoro::Task<void> LinenPlanScreen::openFlatsSetup() {
  QPointer<LinenPlanScreen> self(this);
  auto opening = pushPage(this, new AdminFlatsScreen(providers_), QString());
  co_await std::move(opening);
  if (self) providers_.invalidate(linenPlanProvider);
}

}  // namespace app
