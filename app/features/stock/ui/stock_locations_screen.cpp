/*
 * Shows the stock places as one list and carries out what is done to them: opening, adding,
 * editing, retiring and reordering. A provider change runs render(), which stores the places, the
 * role and the time zone in members; refresh() then builds the list from those and placeFoot()
 * settles the add button. A drop puts its order in local_, which outranks the loaded places until
 * a fresh read comes or the save fails. A write that succeeds ends in written() for the table, one
 * that fails in a message. Code that touches a widget after a wait tests a QPointer first, because
 * the page may have been closed meanwhile.
 */
#include "app/features/stock/ui/stock_locations_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/reorder_handle.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/home_door.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/stock_items_screen.h"
#include "app/features/stock/ui/widgets/stock_pieces.h"
#include "app/features/stock/ui/widgets/stock_screen_parts.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// The housekeepers case leaves the switch and shares the last return, so a value outside the enum
// also gives the housekeepers' words.
QString stockAudienceLine(const AppLocalizations& t, StockAudience audience) {
  switch (audience) {
    case StockAudience::both: return t.stockAudienceBothLine();
    case StockAudience::handymen: return t.stockAudienceHandymen();
    case StockAudience::housekeepers: break;
  }
  return t.stockAudienceHousekeepers();
}

namespace {

// With no profile value yet, or an empty one, the viewer counts as a worker, so the managers'
// controls stay away until the role is known.
bool managesIn(const pobi::AsyncValue<ProfileValue>& me) {
  const ProfileValue* value = me.valueOrNull();
  return value && *value && ((*value)->role() == AppRole::admin || (*value)->role() == AppRole::manager);
}

// An exception_ptr can't be looked into directly, so the error is thrown again to find its type;
// it must not be null. Only a PostgrestException whose message holds the constraint's name counts
// as a clash, and everything else gives false.
bool nameClash(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.message.contains(QStringLiteral("stock_locations_org_name_key"));
  } catch (...) {
    return false;
  }
}

// Builds one row for both the workers' and the managers' list. A handle goes first and narrows the
// left margin from 14 to 4. An empty onMenu gives a chevron in place of the menu button, and
// without manages the audience line is left out.
QWidget* placeCard(const StockLocation& place, bool manages, const QString& zone, std::function<void()> onTap,
                   std::function<void()> onMenu, QWidget* handle) {
  const AppLocalizations& t = uiTexts();
  const AppColorRoles& c = AppTheme::colors();
  auto* face = new QWidget;
  face->setMinimumHeight(72);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(handle ? 4 : 14, 12, 14, 12);
  h->setSpacing(12);
  if (handle) h->addWidget(handle, 0, Qt::AlignVCenter);
  auto* well = new QWidget;
  // The style sheet below selects by this name, so the fill and the round corners don't spread to
  // the icon inside. A plain QWidget needs WA_StyledBackground to paint them.
  well->setObjectName(QStringLiteral("stock-place-well"));
  well->setAttribute(Qt::WA_StyledBackground);
  well->setFixedSize(40, 40);
  QColor tint = c.accent;
  tint.setAlphaF(0.1);
  // HexArgb keeps the alpha set above; the default form of name() drops it and would fill the well
  // with the full accent.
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
  const QString counted = place.lastCountedAt ? formatViewerTime(*place.lastCountedAt, t.localeName(), zone,
                                                                 QStringLiteral("EEE d MMM, HH:mm"))
                                              : t.stockNeverCounted();
  auto* countedText = new StyledText(counted, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  countedText->setNoWrap(true);
  when->addWidget(countedText, 1);
  texts->addLayout(when);
  // Who counted is shown only beside a time, and only when the name is known.
  if (place.lastCountedAt && place.lastCountedByName) {
    auto* by = new StyledText(t.stockCountedBy(*place.lastCountedByName),
                              [] { return AppType::style(400, 12.5, AppTheme::colors().faint); });
    by->setNoWrap(true);
    texts->addWidget(by);
  }
  h->addLayout(texts, 1);
  if (onMenu)
    h->addWidget(new StockRowMenu(t.commonEdit(), std::move(onMenu), QStringLiteral("stock-location-menu-") + place.id), 0,
                 Qt::AlignVCenter);
  else
    h->addWidget(new DirectionalChevron, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(QStringLiteral("stock-location-") + place.id);
  press->setAccessibleName(place.name);
  press->setOnTap(std::move(onTap));
  // The open place's card carries the selected mark.
  return new SelectedRowMark(place.id, press);
}

}  // namespace

// render() reads watch_ and adds its row to the layout, so both must be in place before the first
// rebuildNow().
LostFoundDoorRow::LostFoundDoorRow(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Works out the role and the line first and makes a new row only if one of them changed. With five
// items in the log and two collected, a manager's line is made with 3.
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
  // The test of row_ makes the first run build a row even if the role and line equal the members'
  // starting values.
  if (row_ && manages == manages_ && line == line_) return;
  manages_ = manages;
  line_ = line;
  if (row_) {
    // deleteLater() waits for the event loop, so the old row is hidden at once and doesn't stand
    // beside the new one until then.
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

// Goes by the role render() last stored, so the tap leads where the shown line says.
void LostFoundDoorRow::open() {
  if (manages_) {
    openLostFound(this, providers_);
    return;
  }
  (void)pushPage(this, new LostFoundFormScreen(providers_, std::nullopt), &AppLocalizations::lostFoundLogItem);
}

// The controls write into audience_ and takeGeneral_ as they change, while the name is read from
// its field only in save(). Whether existing_ is set decides the title, the button and the general
// items switch.
StockPlaceSheet::StockPlaceSheet(std::optional<StockLocation> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("stock-place-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // Reads existing_ because the parameter was moved from in the initialiser list. A new place
  // starts with the housekeepers.
  audience_ = existing_ ? existing_->audience : StockAudience::housekeepers;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(new GlassSheetHeader({.title = existing_ ? t.stockEditLocation() : t.stockNewLocationTitle(),
                                          .eyebrow = t.stockLocationsHeader(),
                                          .closeKey = QStringLiteral("stock-place-close")}));
  QPointer<StockPlaceSheet> self(this);
  name_ = new GlassPlainField({.hint = &AppLocalizations::stockLocationNameHint,
                               .fieldKey = QStringLiteral("stock-name"),
                               .required = true,
                               .lines = 1,
                               .maxLines = 2,
                               .onSubmitted = [self](const QString&) {
                                 if (self) self->save();
                               },
                               .capitalization = Capitalization::sentences,
                               .errorKey = QStringLiteral("stock-name-error"),
                               .initial = existing_ ? existing_->name : QString()});
  // Typing clears a shown error.
  connect(name_, &GlassEntry::edited, this, [self] {
    if (self) self->name_->setError(std::nullopt);
  });
  column->addWidget(name_);
  column->addWidget(new GlassSectionLabel(t.stockWhoCounts()));
  // The labels handed over below stand in this same order; a new audience needs its label at the
  // matching position.
  const std::vector<StockAudience> audiences{StockAudience::housekeepers, StockAudience::handymen, StockAudience::both};
  segments_ = makeGlassSegmented<StockAudience>(
      audiences, {t.stockAudienceHousekeepers(), t.stockAudienceHandymen(), t.stockAudienceBoth()}, audience_,
      [](const StockAudience& a) { return QStringLiteral("stock-audience-") + stockAudienceWire(a); },
      [self, audiences](const StockAudience& a) {
        if (!self) return;
        self->audience_ = a;
        // The track takes an index, found by the value's position in audiences: handymen gives 1
        // and both gives 2.
        self->segments_->setSelected(int(std::find(audiences.begin(), audiences.end(), a) - audiences.begin()));
      });
  column->addWidget(segments_);
  column->addWidget(new StyledText(t.stockWhoCountsSub(), [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  // Only a new place can start with the general items, so an edit has no switch for it.
  if (!existing_) {
    column->addWidget(new GlassPanel(new GlassSwitchRow({.title = t.stockTakeGeneral(),
                                                          .line = t.stockTakeGeneralSub(),
                                                          .value = takeGeneral_,
                                                          .onChanged = [self](bool on) {
                                                            if (self) self->takeGeneral_ = on;
                                                          },
                                                          .tapKey = QStringLiteral("stock-take-general")})));
  }
  auto* button = new GlassSheetButton({.label = existing_ ? t.commonSave() : t.commonAdd(),
                                       .onPressed = [self] {
                                         if (self) self->save();
                                       },
                                       .primary = true,
                                       .glyph = existing_ ? LumoGlyph::tick : LumoGlyph::plus,
                                       .key = QStringLiteral("stock-place-save")});
  column->addSpacing(4);
  column->addWidget(button);
}

// A name of spaces only trims to nothing, puts the error on the field and leaves the sheet open.
// Otherwise the answers go back to the opener as a map; nothing is written to the backend here.
void StockPlaceSheet::save() {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    name_->setError(uiTexts(this).stockNameRequired());
    return;
  }
  // takeGeneral_ starts as true even in an edit, where no switch can turn it off, so an edit sends
  // false outright.
  QVariantMap result{{QStringLiteral("audience"), stockAudienceWire(audience_)},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("takeGeneral"), existing_ ? false : takeGeneral_}};
  popSheet(this, QVariant(result));
}

// Turns the map from StockPlaceSheet::save() into a typed choice, so the keys and the audience's
// wire word must match on both sides.
QCoro::Task<std::optional<StockPlaceChoice>> showStockPlaceSheet(QWidget* context, std::optional<StockLocation> existing) {
  auto opening = showLiquidGlassSheet<QVariantMap>(context, new StockPlaceSheet(std::move(existing)));
  const std::optional<QVariantMap> result = co_await std::move(opening);
  if (!result) co_return std::nullopt;
  co_return StockPlaceChoice{.audience = stockAudienceFromWire(result->value(QStringLiteral("audience")).toString()),
                             .name = result->value(QStringLiteral("name")).toString(),
                             .takeGeneral = result->value(QStringLiteral("takeGeneral")).toBool()};
}

// view_ and listBox_ are made before the watch starts, because render() fills the one through
// refresh() and adds the foot to the other.
StockLocationsScreen::StockLocationsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("stock-locations-screen"));
  // Lets the screen take the focus by tab or click, so the refresh key can reach keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  const AppLocalizations& t = uiTexts(this);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  auto* list = new QWidget;
  listBox_ = new QVBoxLayout(list);
  listBox_->setContentsMargins(0, 0, 0, 0);
  listBox_->setSpacing(0);
  view_ = new AsyncView([this] { providers_.invalidate(stockLocationsProvider); },
                        &AppLocalizations::stockLocationsLoadFailed, 4);
  // The view takes all the stretch, so a foot added after it keeps its own height at the bottom.
  listBox_->addWidget(view_, 1);
  // On a desktop the list sits beside the open place's count.
  root_->addWidget(new DetailHost(list, LumoGlyph::stockBox, t.stockChooseOne()), 1);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Gives an empty list while nothing has loaded, and a drop at that moment then fails the range
// check in drop().
QList<StockLocation> StockLocationsScreen::shownPlaces() const {
  if (local_) return *local_;
  const QList<StockLocation>* loaded = places_.valueOrNull();
  return loaded ? *loaded : QList<StockLocation>();
}

// The new value is compared with places_ before it replaces it; stored first, the two would match
// and local_ would never be cleared here. The role and zone must be set before refresh(), since
// the cards are built from them.
void StockLocationsScreen::render() {
  // The check below compares buffers, not contents. Copies of a QList share one buffer, so a run
  // caused by the profile alone keeps the local order, while a newly read list has another buffer
  // even if it holds the same places.
  const auto places = watch_->watch(stockLocationsProvider);
  // A fresh read replaces the order shown while a drop was saved.
  if (places.hasValue() && !places.isLoading() && (!places_.hasValue() || places.value().constData() != places_.value().constData()))
    local_.reset();
  places_ = places;
  manages_ = managesIn(watch_->watch(profileProvider));
  zone_ = viewerZoneIn(*watch_);
  refresh();
  placeFoot();
}

// Makes the foot again only when the role or the window's form differs from the pair kept in
// footFor_, so it can be called on each resize. A manager on a desktop is {true, true} and gets
// the pill, {true, false} gets the bar, and a worker gets no foot.
void StockLocationsScreen::placeFoot() {
  const bool desktop = pobi::Desktop::of(this);
  const std::pair<bool, bool> footFor{manages_, desktop};
  if (footFor_ != footFor) {
    footFor_ = footFor;
    if (foot_) {
      foot_->hide();
      foot_->deleteLater();
      // A worker gets no new foot, so the pointer has to be cleared or it would outlive the
      // deleted widget.
      foot_ = nullptr;
    }
    if (manages_) {
      QPointer<StockLocationsScreen> self(this);
      const auto add = [self] {
        // A QCoro task starts at once and runs on after its handle is gone, so the result can be
        // let go here.
        if (self) [[maybe_unused]] auto a = self->edit(std::nullopt);
      };
      const AppLocalizations& t = uiTexts(this);
      if (desktop) {
        // A pill at the end of the bottom edge.
        foot_ = new QWidget;
        auto* h = new QHBoxLayout(foot_);
        h->setContentsMargins(16, 8, 16, 16);
        h->addStretch(1);
        h->addWidget(new StockWhitePill(LumoGlyph::plus, t.stockNewLocation(), add, QStringLiteral("stock-new-location")));
        listBox_->addWidget(foot_);
      } else {
        foot_ = new StockFoot(new GlassSheetButton({.label = t.stockNewLocation(),
                                                    .onPressed = add,
                                                    .primary = true,
                                                    .glyph = LumoGlyph::plus,
                                                    .key = QStringLiteral("stock-new-location")}));
        listBox_->addWidget(foot_);
      }
    }
  }
}

// The constructor may have asked for the form before the screen stood in its window, so it is
// asked again here.
void StockLocationsScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  placeFoot();
}

// The foot keeps the words it was made with: a new language makes it again.
void StockLocationsScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  // An empty value differs from every pair, so placeFoot() makes the foot again although neither
  // role nor form changed.
  footFor_.reset();
  placeFoot();
}

// The foot takes the window's form (a pill on a desktop, a bar on a phone), known once it stands in it.
void StockLocationsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeFoot();
}

// A manager's waiting order is shown as plain data, past places_, so the loading state of the read
// can't cover it. In every other case places_ decides what the view shows.
void StockLocationsScreen::refresh() {
  if (local_ && manages_) {
    view_->showData(build(*local_, manages_));
    return;
  }
  // Copied so that the builder uses the role of this call, whenever the view runs it.
  const bool manages = manages_;
  view_->setValue<QList<StockLocation>>(places_, [this, manages](const QList<StockLocation>& list) {
    return build(list, manages);
  });
}

// Makes a new page on each call, in one of three forms: the empty state, the workers' cards or the
// managers' rows with handles. The header and the lost-and-found door stand above all three. The
// page is returned without a parent, for view_ to show.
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
  // A filled list gets 120 below it, so its last row can be scrolled well up from the bottom edge.
  l->setContentsMargins(16, 12, 16, places.isEmpty() ? 24 : 120);
  l->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(new StyledText(t.stockLocationsHeader().toUpper(),
                                   [] { return AppType::style(700, 11.5, AppTheme::colors().faint); }));
  auto* count = new StyledText(t.stockLocationsCount(int(places.size())), [] { return AppType::style(700, 20); });
  count->setObjectName(QStringLiteral("stock-locations-count"));
  titles->addWidget(count);
  header->addLayout(titles, 1);
  if (manages)
    header->addWidget(new StockWhitePill(LumoGlyph::stockBox, t.stockItemsAction(), [self] {
      if (self) self->openItems();
    }, QStringLiteral("stock-items")), 0, Qt::AlignVCenter);
  l->addLayout(header);
  // The door has a watch of its own, so a change in the log renews its line without building this
  // list again.
  l->addWidget(new SectionCard(new LostFoundDoorRow(providers_), std::nullopt, nullptr, {}, 0));
  if (places.isEmpty()) {
    QWidget* add = nullptr;
    if (manages)
      add = new GlassSheetButton({.label = t.emptyAddStorageArea(),
                                  .onPressed = [self] {
                                    if (self) [[maybe_unused]] auto a = self->edit(std::nullopt);
                                  },
                                  .primary = true,
                                  .glyph = LumoGlyph::plus,
                                  .key = QStringLiteral("empty-add-area")});
    auto* empty = new AppEmptyState(t.stockNoLocationsTitle(),
                                    manages ? t.stockNoLocationsBodyAdmin() : t.stockNoLocationsBodyWorker(),
                                    LumoGlyph::storeHouse, add);
    empty->setObjectName(QStringLiteral("stock-no-locations"));
    l->addWidget(empty, 1);
  } else if (!manages) {
    auto* cards = new QWidget;
    auto* cl = new QVBoxLayout(cards);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    // An empty menu function and no handle make placeCard() end the row with a chevron.
    for (const StockLocation& place : places)
      cl->addWidget(placeCard(place, false, zone_, [self, place] {
        if (self) [[maybe_unused]] auto o = self->open(place);
      }, {}, nullptr));
    l->addWidget(new SectionCard(cards, std::nullopt, nullptr, {}, 0));
    l->addStretch(1);
  } else {
    // Shared because the handles' callbacks are made while the list is still filling. A copy taken
    // for the first row would hold no rows at all, while the shared one is complete by the time
    // something is dropped.
    auto rows = std::make_shared<std::vector<QWidget*>>();
    for (int i = 0; i < int(places.size()); ++i) {
      const StockLocation place = places[i];
      // A handle moves its row in two ways: by steps, where row 2 with -1 calls drop(2, 1), or to
      // the row under the point of release. The captured i stays right because an accepted drop
      // builds all rows again with new indexes. Targets outside the list are turned away in
      // drop().
      auto* handle = new StockDragHandle(
          nullptr, QStringLiteral("stock-location-drag-") + place.id, place.name,
          [self, i](int by) {
            if (self) self->drop(i, i + by);
          },
          [self, i, rows](QPoint global) {
            if (self) self->drop(i, rowIndexAt(*rows, global));
          });
      rows->push_back(placeCard(
          place, true, zone_,
          [self, place] {
            if (self) [[maybe_unused]] auto o = self->open(place);
          },
          [self, place] {
            if (self) [[maybe_unused]] auto m = self->placeMenu(place);
          },
          handle));
      // The card needs the handle to be built, so the handle can be told its row only afterwards.
      handle->setRow(rows->back());
    }
    l->addWidget(new FrameListCard({.rows = *rows}));
    l->addLayout(stockDragHint(t.stockLocationsReorderHint(), QStringLiteral("stock-locations-reorder-hint")));
    l->addStretch(1);
  }
  // Qt wants the widget's layout in place before setWidget(), so this comes last; the scroll area
  // then owns the page.
  scroll->setWidget(new PageWidth(column));
  return scroll;
}

// Starts from what is shown, so a second drop builds on a first one that is still being saved.
// From A, B, C, drop(0, 2) gives B, C, A. A drop on its own place or out of range changes nothing
// and saves nothing.
void StockLocationsScreen::drop(int from, int to) {
  QList<StockLocation> list = shownPlaces();
  if (from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to) return;
  list.move(from, to);
  local_ = list;
  refresh();
  QStringList ids;
  for (const StockLocation& place : list) ids << place.id;
  // The ids of the full list are sent, not just the move, and the new order is already on screen
  // while they are saved.
  [[maybe_unused]] auto saving = saveOrder(ids);
}

// The ids come by value because the coroutine outlives drop(), whose list is gone while the save
// still waits.
QCoro::Task<void> StockLocationsScreen::saveOrder(QStringList ids) {
  QPointer<StockLocationsScreen> self(this);
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    auto saving = repo.reorderLocations(ids);
    co_await std::move(saving);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    // Without the local order, the list falls back to the places last loaded, which undoes the
    // drop on screen.
    self->local_.reset();
    self->refresh();
    const AppLocalizations& t = uiTexts(self);
    AppFeedback::error(self, t.stockOrderSaveFailed(failureReason(t, error)));
    co_return;
  }
  // local_ is left standing on success: places_ still has the old order, and clearing now would
  // show it until the fresh read arrives.
  if (self) written(QStringLiteral("stock_locations"), providers_);
}

void StockLocationsScreen::openItems() {
  (void)pushPage(this, new StockItemsScreen(providers_), &AppLocalizations::stockItemsTitle);
}

// The id passed along is the one placeCard() gives its selected mark. Nothing touches the screen
// after the wait, so no guard is needed.
QCoro::Task<void> StockLocationsScreen::open(StockLocation place) {
  auto opening = pushDetail(this, new StockCountScreen(providers_, place), place.id);
  co_await std::move(opening);
}

// Adds a place when `existing` is empty and changes that place otherwise. Closing the sheet writes
// nothing. The sheet has given its answer before the write starts, so a failure is told on the
// screen and not in the form.
QCoro::Task<void> StockLocationsScreen::edit(std::optional<StockLocation> existing) {
  QPointer<StockLocationsScreen> self(this);
  // `existing` is copied into the sheet, not moved, because the branch below still needs it and
  // its id.
  auto asking = showStockPlaceSheet(this, existing);
  const std::optional<StockPlaceChoice> choice = co_await std::move(asking);
  if (!choice || !self) co_return;
  try {
    const StockRepository repo = providers_.read(stockRepositoryProvider);
    if (existing) {
      auto saving = repo.updateLocation(existing->id, choice->audience, choice->name);
      co_await std::move(saving);
    } else {
      auto adding = repo.addLocation(choice->audience, choice->name, choice->takeGeneral);
      co_await std::move(adding);
    }
    // providers_ is a member, so the screen must still be there before written() can use it.
    if (!self) co_return;
    written(QStringLiteral("stock_locations"), providers_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    const AppLocalizations& tx = uiTexts(self);
    // A taken name is for the user to put right: it gets its own message with that name and,
    // unlike other failures, no crash report.
    if (nameClash(error)) {
      AppFeedback::error(self, tx.stockDuplicateLocation(choice->name));
      co_return;
    }
    CrashReporting::report(QStringLiteral("stock place save"), error);
    AppFeedback::error(self, tx.commonCouldNotSave(failureReason(tx, error)));
  }
}

// Closing the menu does nothing. Whatever isn't "edit" goes on to retire(), so a third entry would
// need a branch of its own.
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
    auto editing = edit(place);
    co_await std::move(editing);
  } else {
    auto retiring = retire(place);
    co_await std::move(retiring);
  }
}

// Asks first, then deactivates the place. The list isn't changed locally, so the row stays until
// the places are read again, and a failure has nothing to put back.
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
    if (self) written(QStringLiteral("stock_locations"), providers_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self) co_return;
    // Fetched again rather than reusing t, since the language can change while the question or the
    // write is waiting.
    const AppLocalizations& tx = uiTexts(self);
    AppFeedback::error(self, tx.commonCouldNotRemove(failureReason(tx, error)));
  }
}

// The refresh key ends here, while other keys go on to QWidget and can still reach a parent.
void StockLocationsScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    providers_.invalidate(stockLocationsProvider);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
