#include "app/features/stock/ui/stock_locations_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/ui/cards/home_door.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QString stockAudienceLine(const AppLocalizations& t, StockAudience audience) {
  switch (audience) {
    case StockAudience::both: return t.stockAudienceBothLine();
    case StockAudience::handymen: return t.stockAudienceHandymen();
    case StockAudience::housekeepers: break;
  }
  return t.stockAudienceHousekeepers();
}

namespace {

bool managesIn(const pobi::AsyncValue<ProfileValue>& me) {
  const ProfileValue* value = me.valueOrNull();
  return value && *value && ((*value)->role() == AppRole::admin || (*value)->role() == AppRole::manager);
}

bool nameClash(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.message.contains(QStringLiteral("stock_locations_org_name_key"));
  } catch (...) {
    return false;
  }
}

QWidget* placeCard(const StockLocation& place, bool manages, std::function<void()> onTap, std::function<void()> onMenu) {
  const AppLocalizations& t = uiTexts();
  const AppColorRoles& c = AppTheme::colors();
  auto* face = new QWidget;
  face->setMinimumHeight(72);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(14, 12, 14, 12);
  h->setSpacing(12);
  auto* well = new QWidget;
  well->setObjectName(QStringLiteral("stock-place-well"));
  well->setAttribute(Qt::WA_StyledBackground);
  well->setFixedSize(40, 40);
  QColor tint = c.accent;
  tint.setAlphaF(0.1);
  well->setStyleSheet(QStringLiteral("#stock-place-well { background: %1; border-radius: 12px; }").arg(tint.name(QColor::HexArgb)));
  auto* wl = new QHBoxLayout(well);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->addWidget(new LumoIcon(LumoGlyph::storeHouse, 20, c.accent), 0, Qt::AlignCenter);
  h->addWidget(well, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new StyledText(place.name, [] { return AppType::style(600, 16); }));
  if (manages) {
    auto* audience = new StyledText(stockAudienceLine(t, place.audience),
                                    [] { return AppType::style(500, 12.5, AppTheme::colors().accent); });
    audience->setObjectName(QStringLiteral("stock-audience-line-") + place.id);
    texts->addWidget(audience);
  }
  auto* when = new QHBoxLayout;
  when->setSpacing(6);
  when->addWidget(new LumoIcon(LumoGlyph::calendar, 14, c.faint));
  const QString counted = place.lastCountedAt ? formatWallPattern(OrgClock::local(*place.lastCountedAt),
                                                                  QStringLiteral("EEE d MMM, HH:mm"), t.localeName())
                                              : t.stockNeverCounted();
  when->addWidget(new StyledText(counted, [] { return AppType::style(400, 13, AppTheme::colors().muted); }), 1);
  texts->addLayout(when);
  if (place.lastCountedAt && place.lastCountedByName)
    texts->addWidget(new StyledText(t.stockCountedBy(*place.lastCountedByName),
                                    [] { return AppType::style(400, 12.5, AppTheme::colors().faint); }));
  h->addLayout(texts, 1);
  if (onMenu) {
    // The row menu: a round target with the vertical "more" glyph.
    auto* dots = new QWidget;
    dots->setFixedSize(44, 44);
    auto* dl = new QHBoxLayout(dots);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(new LumoIcon(LumoGlyph::moreVertical, 20, c.muted), 0, Qt::AlignCenter);
    auto* menu = new PressFeedback(dots, PressKind::pill);
    menu->setObjectName(QStringLiteral("stock-location-menu-") + place.id);
    menu->setToolTip(t.commonEdit());
    menu->setAccessibleName(t.commonEdit());
    menu->setBorderRadius(22);
    menu->setOnTap(std::move(onMenu));
    h->addWidget(menu, 0, Qt::AlignVCenter);
  } else {
    h->addWidget(new DirectionalChevron, 0, Qt::AlignVCenter);
  }
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(QStringLiteral("stock-location-") + place.id);
  press->setAccessibleName(place.name);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

LostFoundDoorRow::LostFoundDoorRow(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void LostFoundDoorRow::render() {
  const AppLocalizations& t = uiTexts(this);
  const bool manages = managesIn(watch_->watch(profileProvider));
  QString line = t.lostFoundDoorLineWorker();
  if (manages) {
    // Workers never read the log; a manager's line stays empty until the list is there.
    const auto items = watch_->watch(lostFoundItemsProvider);
    line.clear();
    if (const QList<LostFoundItem>* list = items.valueOrNull())
      line = t.lostFoundDoorLine(int(std::count_if(list->begin(), list->end(),
                                                   [](const LostFoundItem& i) { return !i.collected(); })));
  }
  if (row_ && manages == manages_ && line == line_) return;
  manages_ = manages;
  line_ = line;
  if (row_) {
    row_->hide();
    row_->deleteLater();
  }
  QPointer<LostFoundDoorRow> self(this);
  row_ = new HomeDoorRow({.glyph = LumoGlyph::tag, .title = t.lostFoundTitle(), .line = line_, .onTap = [self] {
                            if (self) self->open();
                          }});
  row_->setObjectName(QStringLiteral("lf-door"));
  layout()->addWidget(row_);
}

void LostFoundDoorRow::open() {
  if (manages_) {
    openLostFound(this, providers_);
    return;
  }
  (void)pushPage(this, new LostFoundFormScreen(providers_, std::nullopt), uiTexts(this).lostFoundLogItem());
}

StockLocationsScreen::StockLocationsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("stock-locations-screen"));
  const AppLocalizations& t = uiTexts(this);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  view_ = new AsyncView([this] { providers_.invalidate(stockLocationsProvider); }, t.stockLocationsLoadFailed(), 4);
  root_->addWidget(view_, 1);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void StockLocationsScreen::render() {
  const auto places = watch_->watch(stockLocationsProvider);
  const bool manages = managesIn(watch_->watch(profileProvider));
  view_->setValue<QList<StockLocation>>(places, [this, manages](const QList<StockLocation>& list) {
    return build(list, manages);
  });
  if (manages != footFor_ || (!foot_ && manages)) {
    footFor_ = manages;
    if (foot_) foot_->deleteLater(), foot_ = nullptr;
    if (manages) {
      QPointer<StockLocationsScreen> self(this);
      foot_ = new StockFoot(new PageWidth(new GlassSheetButton({.label = uiTexts(this).stockNewLocation(),
                                                                .onPressed = [self] {
                                                                  if (self) [[maybe_unused]] auto a = self->addPlace();
                                                                },
                                                                .primary = true,
                                                                .glyph = LumoGlyph::plus,
                                                                .key = QStringLiteral("stock-new-location")})));
      root_->addWidget(foot_);
    }
  }
}

QWidget* StockLocationsScreen::build(const QList<StockLocation>& places, bool manages) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<StockLocationsScreen> self(this);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("stock-locations-scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(16, 12, 16, 24);
  l->setSpacing(10);
  l->addWidget(new StyledText(t.stockLocationsHeader().toUpper(),
                              [] { return AppType::style(700, 11.5, AppTheme::colors().faint); }));
  auto* count = new StyledText(t.stockLocationsCount(int(places.size())), [] { return AppType::style(700, 20); });
  count->setObjectName(QStringLiteral("stock-locations-count"));
  l->addWidget(count);
  l->addWidget(new SectionCard(new LostFoundDoorRow(providers_), std::nullopt, nullptr, {}, 0));
  if (places.isEmpty()) {
    auto* empty = new AppEmptyState(t.stockNoLocationsTitle(),
                                    manages ? t.stockNoLocationsBodyAdmin() : t.stockNoLocationsBodyWorker(),
                                    LumoGlyph::storeHouse);
    empty->setObjectName(QStringLiteral("stock-no-locations"));
    l->addWidget(empty, 1);
  } else {
    auto* cards = new QWidget;
    auto* cl = new QVBoxLayout(cards);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    for (const StockLocation& place : places)
      cl->addWidget(placeCard(
          place, manages,
          [self, place] {
            if (self) [[maybe_unused]] auto o = self->open(place);
          },
          manages ? std::function<void()>([self, place] {
            if (self) [[maybe_unused]] auto m = self->placeMenu(place);
          })
                  : std::function<void()>()));
    l->addWidget(new SectionCard(cards, std::nullopt, nullptr, {}, 0));
    l->addStretch(1);
  }
  scroll->setWidget(new PageWidth(column));
  return scroll;
}

QCoro::Task<void> StockLocationsScreen::open(StockLocation place) {
  auto opening = pushDetail(this, new StockCountScreen(providers_, place), place.id);
  co_await std::move(opening);
}

QCoro::Task<void> StockLocationsScreen::addPlace() {
  QPointer<StockLocationsScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString required = t.stockNameRequired();
  auto asking = showSheetPrompt(this, {.title = t.stockNewLocationTitle(),
                                       .eyebrow = t.stockLocationsHeader(),
                                       .label = t.stockLocationNameHint(),
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("stock-name"),
                                       .validate = [required](const QString& text) -> std::optional<QString> {
                                         if (text.trimmed().isEmpty()) return required;
                                         return std::nullopt;
                                       },
                                       .confirmLabel = t.commonAdd()});
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || !self) co_return;
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto adding = repo.addLocation(StockAudience::housekeepers, *name, true);
    co_await std::move(adding);
    if (!self) co_return;
    providers_.invalidate(stockLocationsProvider);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    const AppLocalizations& tx = uiTexts(self);
    if (nameClash(error)) {
      AppFeedback::error(self, tx.stockDuplicateLocation(name->trimmed()));
      co_return;
    }
    CrashReporting::report(QStringLiteral("stock place save"), error);
    AppFeedback::error(self, tx.commonCouldNotSave(failureReason(tx, error)));
  }
}

QCoro::Task<void> StockLocationsScreen::placeMenu(StockLocation place) {
  QPointer<StockLocationsScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetMenu<QString>(
      this, {{.value = QStringLiteral("edit"), .label = t.commonEdit(), .glyph = LumoGlyph::pencil, .key = QStringLiteral("edit")},
             {.value = QStringLiteral("retire"),
              .label = t.commonRemove(),
              .glyph = LumoGlyph::trash,
              .danger = true,
              .key = QStringLiteral("retire")}});
  const std::optional<QString> choice = co_await std::move(asking);
  if (!choice || !self) co_return;
  if (*choice == QLatin1String("edit")) {
    auto renaming = rename(place);
    co_await std::move(renaming);
  } else {
    auto retiring = retire(place);
    co_await std::move(retiring);
  }
}

QCoro::Task<void> StockLocationsScreen::rename(StockLocation place) {
  QPointer<StockLocationsScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const QString required = t.stockNameRequired();
  auto asking = showSheetPrompt(this, {.title = t.stockEditLocation(),
                                       .eyebrow = t.stockLocationsHeader(),
                                       .label = t.stockLocationNameHint(),
                                       .initial = place.name,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("stock-name"),
                                       .validate = [required](const QString& text) -> std::optional<QString> {
                                         if (text.trimmed().isEmpty()) return required;
                                         return std::nullopt;
                                       },
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || !self) co_return;
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto saving = repo.updateLocation(place.id, place.audience, *name);
    co_await std::move(saving);
    if (self) providers_.invalidate(stockLocationsProvider);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    const AppLocalizations& tx = uiTexts(self);
    if (nameClash(error)) {
      AppFeedback::error(self, tx.stockDuplicateLocation(name->trimmed()));
      co_return;
    }
    CrashReporting::report(QStringLiteral("stock place save"), error);
    AppFeedback::error(self, tx.commonCouldNotSave(failureReason(tx, error)));
  }
}

QCoro::Task<void> StockLocationsScreen::retire(StockLocation place) {
  QPointer<StockLocationsScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.stockRemoveLocationTitle(place.name),
                                        .message = t.stockRemoveLocationBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  const bool sure = co_await std::move(asking);
  if (!sure || !self) co_return;
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto retiring = repo.deactivateLocation(place.id);
    co_await std::move(retiring);
    if (self) providers_.invalidate(stockLocationsProvider);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    const AppLocalizations& tx = uiTexts(self);
    AppFeedback::error(self, tx.commonCouldNotRemove(failureReason(tx, error)));
  }
}

}  // namespace app
