/*
 * Lists the organisation's buildings and flats under a search field and opens the records of the
 * tapped one. The constructor builds the lasting frame, meaning the field, the scrolled column and
 * the split host, and render() then replaces just the body under the field. Typing and changes in
 * the watched providers both end in render(), which lets flatRecordsMatches pick the rows for the
 * current query. A tap goes to openPlaceHistory from the host's list pane, under the same key the
 * row is marked with.
 */
#include "app/features/place_history/ui/flat_records_screen.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/search_match.h"
#include "app/features/place_history/ui/place_history_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// Takes inactive options too; should an id come twice, the later label wins.
QHash<QString, QString> labelsOf(const QList<FlatOption>& options) {
  QHash<QString, QString> out;
  for (const FlatOption& o : options) out.insert(o.id, o.label);
  return out;
}

QWidget* quietLine(const QString& s, const QString& key) {
  auto* w = new StyledText(s, [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  w->setObjectName(key);
  return w;
}

// Makes a new icon for each call, since a widget can sit in only one row.
QWidget* rowChevron() { return new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint); }

}  // namespace

std::optional<QString> flatRecordsLine(const Flat& flat, const QHash<QString, QString>& buildings,
                                       const QHash<QString, QString>& areas) {
  QStringList parts;
  const auto add = [&parts](const std::optional<QString>& id, const QHash<QString, QString>& labels) {
    if (!id) return;
    // An unknown id gives an empty text here and is dropped by the same test as a blank label.
    // With the building "Harbour" and an area id that has no label, the line is just "Harbour".
    const QString label = labels.value(*id);
    if (!label.trimmed().isEmpty()) parts << label;
  };
  add(flat.buildingOptionId(), buildings);
  add(flat.areaOptionId(), areas);
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" \u00B7 "));
}

// Filters both lists by the query while keeping apart two empty results: nothing to list at all
// (`none`), and nothing that matches.
FlatRecordsMatches flatRecordsMatches(const QString& query, const QList<Flat>& flats, const QList<FlatOption>& buildings,
                                      const QHash<QString, QString>& areas) {
  FlatRecordsMatches out;
  // Inactive buildings still name the flats that sit in them.
  const QHash<QString, QString> buildingLabels = labelsOf(buildings);
  bool anyActive = false;
  // Counted over all flats before any matching, so a building's row shows its full number whatever
  // is typed.
  for (const Flat& f : flats)
    if (f.buildingOptionId()) ++out.flatCount[*f.buildingOptionId()];
  for (const FlatOption& b : buildings) {
    // An inactive building gets no row of its own, though its flats are still listed with its
    // name.
    if (!b.active) continue;
    anyActive = true;
    if (searchMatches(query, {b.label})) out.buildings << b;
  }
  // The query is tried on the flat's name and on its building and area line, so a building's name
  // can also bring up its flats.
  for (const Flat& f : flats)
    if (searchMatches(query, {f.name(), flatRecordsLine(f, buildingLabels, areas)})) out.flats << f;
  // Rests on `anyActive` rather than on `out.buildings`, because a query can filter out every
  // active building while some still exist.
  out.none = flats.isEmpty() && !anyActive;
  return out;
}

FlatRecordsScreen::FlatRecordsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("flat-records"));
  const AppLocalizations& t = uiTexts(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  // The search field lives outside the rebuilt part, so typing keeps its focus and text.
  auto* list = new QWidget;
  auto* column = ShellPages::scrolledColumn(list, QStringLiteral("flat-records-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(withFoot(this, QMargins(16, 8, 16, 28)));
  column_->setSpacing(12);
  // The callbacks can outlive the screen; the pointer turns null with it, and each callback checks
  // it first.
  QPointer<FlatRecordsScreen> self(this);
  search_ = new GlassSearchField({.hint = &AppLocalizations::placeRecordsSearch,
                                  .onChanged = [self](const QString& q) {
                                    if (!self) return;
                                    self->query_ = q;
                                    self->watch_->rebuildNow();
                                  },
                                  .fieldKey = QStringLiteral("flat-records-search"),
                                  .onPage = true});
  column_->addWidget(search_);
  // The stretch stays last: render() inserts the body at index 1, between the search field and
  // this, which keeps a short list at the top.
  column_->addStretch(1);

  host_ = new DetailHost(new PageWidth(list), LumoGlyph::historyClock, t.placeRecordsChoose());
  outer->addWidget(host_);
  // The first build is a call of its own after the assignment, because render() reads `watch_`
  // itself.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Invalidates the two reads the list can't do without. The areas are left out, as the rows are
// shown without them too.
void FlatRecordsScreen::retry() {
  providers_.invalidate(flatsProvider);
  providers_.invalidate(flatOptionsProvider(FlatOptionKind::building));
}

void FlatRecordsScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  // All three are watched before any branch, so the body depends on each of them even while it
  // shows the skeleton or the error.
  const auto flats = w.watch(flatsProvider);
  const auto buildings = w.watch(flatOptionsProvider(FlatOptionKind::building));
  const auto areas = w.watch(flatOptionsProvider(FlatOptionKind::area));
  QPointer<FlatRecordsScreen> self(this);

  QWidget* content = nullptr;
  // Areas aren't waited for: until they arrive, the flats' lines lack that part. As long as flats
  // or buildings are loading the skeleton stays, even if the other one has already failed.
  if (!flats.hasValue() || !buildings.hasValue()) {
    if (flats.isLoading() || buildings.isLoading()) {
      content = new SkeletonList(6, 64, AsyncLoadingShape::cards);
    } else {
      // When both reads failed, the flats' error is the one shown.
      content = new AppErrorState(t.flatsLoadFailed(), [self] { if (self) self->retry(); },
                                  flats.hasError() ? flats.error() : buildings.error());
    }
  } else {
    const QHash<QString, QString> areaLabels = areas.valueOrNull() ? labelsOf(*areas.valueOrNull()) : QHash<QString, QString>{};
    // Built from all buildings, inactive ones included, to match the labels flatRecordsMatches
    // searched by.
    const QHash<QString, QString> buildingLabels = labelsOf(*buildings.valueOrNull());
    const FlatRecordsMatches m = flatRecordsMatches(query_, *flats.valueOrNull(), *buildings.valueOrNull(), areaLabels);
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Two different messages: the organisation has nothing to list, or the query found nothing. In
    // both cases the two cards below are skipped.
    if (m.none) col->addWidget(quietLine(t.placeRecordsEmpty(), QStringLiteral("flat-records-empty")));
    else if (m.buildings.isEmpty() && m.flats.isEmpty())
      col->addWidget(quietLine(t.placeRecordsNoMatch(), QStringLiteral("flat-records-no-match")));
    // The container is captured as a pointer of its own, so the tap handler needs nothing from the
    // screen except through `self`.
    pobi::ProviderContainer* c = &providers_;
    const auto open = [self, c](std::optional<QString> flatId, std::optional<QString> buildingId) {
      if (!self) return;
      // Opened from the list itself, so the open place is marked there.
      QWidget* from = self->host_->listPane();
      (void)openPlaceHistory(from, *c, std::move(flatId), std::move(buildingId));
    };
    if (!m.buildings.isEmpty()) {
      std::vector<QWidget*> rows;
      for (const FlatOption& b : m.buildings) {
        // Must be the same text openPlaceHistory pushes the page under, for example "building:b7";
        // otherwise the open place's row wouldn't be marked.
        const QString key = placeRecordsKey(std::nullopt, b.id);
        // The tap keeps copies of `open` and the id, because `b` refers into `m`, which is gone
        // once render() returns.
        auto* row = new FrameRow({.title = b.label,
                                  .line = t.placeRecordsFlatCount(m.flatCount.value(b.id)),
                                  .leading = new FrameGlyphWell(LumoGlyph::building),
                                  .trailing = rowChevron(),
                                  .onTap = [open, id = b.id] { open(std::nullopt, id); },
                                  .key = QStringLiteral("flat-records-building-") + b.id});
        rows.push_back(new SelectedRowMark(key, row));
      }
      auto* card = new FrameListCard({.rows = rows, .title = t.pickerBuildings()});
      card->setObjectName(QStringLiteral("flat-records-buildings"));
      col->addWidget(card);
    }
    if (!m.flats.isEmpty()) {
      std::vector<QWidget*> rows;
      for (const Flat& f : m.flats) {
        // A flat is keyed and opened by its own id alone, even when it belongs to a building.
        const QString key = placeRecordsKey(f.id(), std::nullopt);
        auto* row = new FrameRow({.title = f.name(),
                                  .line = flatRecordsLine(f, buildingLabels, areaLabels),
                                  .leading = new FrameGlyphWell(LumoGlyph::houseOutline),
                                  .trailing = rowChevron(),
                                  .onTap = [open, id = f.id()] { open(id, std::nullopt); },
                                  .key = QStringLiteral("flat-records-flat-") + f.id()});
        rows.push_back(new SelectedRowMark(key, row));
      }
      auto* card = new FrameListCard({.rows = rows, .title = t.pickerFlats()});
      card->setObjectName(QStringLiteral("flat-records-flats"));
      col->addWidget(card);
    }
    content = box;
  }
  // The old body is hidden at once but deleted later, since this can run from a tap inside it,
  // such as the error state's retry.
  if (body_) {
    column_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = content;
  column_->insertWidget(1, body_);
}

// The screen is created without a parent and handed to pushPage; the task then waits for the
// pushed page to finish.
QCoro::Task<void> openFlatRecords(QWidget* context, pobi::ProviderContainer& providers) {
  auto* screen = new FlatRecordsScreen(providers);
  auto pushing = pushPage(context, screen, &AppLocalizations::guideFlatRecords);
  co_await std::move(pushing);
}

}  // namespace app
