/*
 * Asks for the place of a job in a searchable sheet and gives back the chosen flat or building.
 * showNewJobPlaceSheet opens a NewJobPlaceSheet and waits; the constructor and each edit of the
 * search run rebuild, which filters the full lists through placeSheetContent into shown_ and
 * builds both sections from it. A tapped row or tile closes the sheet with a string key, and the
 * waiting coroutine looks that key up in its own copies of the lists. The small widgets at the top
 * draw the badges and lay out the tiles.
 */
#include "app/core/widgets/maintenance/widgets/new_job_place_sheet.h"

#include "app/core/widgets/maintenance/maintenance_view_bits.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/plan_look.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace app {

namespace {

// These prefixes serve twice: as object names of the rows and tiles, and as the result the sheet
// closes with. They must differ, since they alone tell a building from a flat of the same id: id 7
// gives "new-job-building-7" or "new-job-flat-7".
const QString kBuildingKey = QStringLiteral("new-job-building-");
const QString kFlatKey = QStringLiteral("new-job-flat-");

// A rounded badge with a place's initial.
class InitialBadge : public QWidget {
 public:
  InitialBadge(const QString& name, double size, double radius) : initial_(placeInitial(name)), radius_(radius) {
    setFixedSize(int(size), int(size));
    // Mouse events pass through the badge to the widget beneath it, so a press on the initial
    // counts for the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), radius_, AppTheme::colors().warmWell);
    const TextStyle style = AppType::style(700, height() * 0.44, AppTheme::colors().accent);
    p.setFont(fontFor(style, initial_));
    p.setPen(style.color);
    p.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  QString initial_;
  double radius_;
};

// Flat tiles side by side in as many columns as fit at most 140 wide, start edge first.
class TileGrid : public QWidget {
 public:
  TileGrid() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of rows depends on the width given, so the surrounding layout has to ask
    // heightForWidth instead of relying on one fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Takes the tile as a child but does not place it: resizeEvent alone sets positions.
  // flatsSection therefore adds all tiles before the grid goes into a layout.
  void add(QWidget* tile) {
    tile->setParent(this);
    tiles_.append(tile);
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    // Rounds up, so a part-filled last row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows,
    // with 2 gaps between them. No tiles give 0 rows, and the check below keeps the gap term from
    // making the height negative.
    const int rows = (int(tiles_.size()) + columns(width) - 1) / columns(width);
    return rows == 0 ? 0 : rows * PlanLook::kPlaceTileHeight + (rows - 1) * PlanLook::kPlaceTileGap;
  }
  [[nodiscard]] QSize sizeHint() const override {
    // Just wide enough for three tiles of full width with their two gaps.
    const int w = 3 * PlanLook::kPlaceTileMaxWidth + 2 * PlanLook::kPlaceTileGap;
    return {w, heightForWidth(w)};
  }
  // The least height follows the width the grid has now, while the width itself may shrink to
  // nothing.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const int cols = columns(width()), gap = PlanLook::kPlaceTileGap;
    // The columns share what the gaps leave, so tiles get narrower than their maximum rather than
    // leaving a ragged end.
    const int w = std::min(PlanLook::kPlaceTileMaxWidth, (width() - (cols - 1) * gap) / cols);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < tiles_.size(); ++i) {
      const int x = (i % cols) * (w + gap), y = (i / cols) * (PlanLook::kPlaceTileHeight + gap);
      // Right to left mirrors the column: in a grid 300 wide, a first tile 94 wide starts at 300 -
      // 0 - 94 = 206.
      tiles_[i]->setGeometry(rtl ? width() - x - w : x, y, w, PlanLook::kPlaceTileHeight);
    }
  }

 private:
  static int columns(int width) {
    const int gap = PlanLook::kPlaceTileGap;
    // Divides width + gap by tile + gap, rounded up; the added gap stands for the one the last
    // tile lacks. With tiles of 140 and a gap of, say, 8, a width of 300 gives (308 + 147) / 148 =
    // 3 columns, each (300 - 16) / 3 = 94 wide. At least one column is kept, as callers divide by
    // the result.
    return std::max(1, (width + gap + PlanLook::kPlaceTileMaxWidth + gap - 1) / (PlanLook::kPlaceTileMaxWidth + gap));
  }
  QList<QWidget*> tiles_;
};

// A flat's tile: its name on one line, scaled down to fit.
class FlatTile : public QWidget {
 public:
  explicit FlatTile(const QString& name) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(10, 0, 10, 0);
    auto* text = new StyledText(name, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
    text->setShrinkToFit(true);
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(text, 0, Qt::AlignVCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), PlanLook::kPlaceTileRadius, AppTheme::colors().surface);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the one-pixel outline lies wholly inside the tile and
    // is not cut at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PlanLook::kPlaceTileRadius,
                      PlanLook::kPlaceTileRadius);
  }
};

// Wraps a row or tile for tapping; the key becomes its object name and the place's name is what
// assistive tools read.
PressFeedback* tappable(QWidget* body, PressKind kind, const QString& key, const QString& name,
                        std::function<void()> tap) {
  auto* press = new PressFeedback(body, kind);
  press->setObjectName(key);
  press->setAccessibleName(name);
  press->setOnTap(std::move(tap));
  return press;
}

// A section's caption on the start side and a second word on the end side.
QWidget* labelRow(const QString& title, const QString& aside) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  // Layout margins do not follow the direction: the end side is set by hand.
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  l->setContentsMargins(rtl ? 6 : 0, 0, rtl ? 0 : 6, 0);
  l->setSpacing(8);
  l->addWidget(new GlassSectionLabel(title), 1);
  auto* end = new StyledText(aside, [] { return AppType::style(500, 12, AppTheme::colors().faint); });
  end->setNoWrap(true);
  l->addWidget(end, 0, Qt::AlignBottom);
  return row;
}

}  // namespace

QString placeInitial(const QString& name) {
  const QString trimmed = name.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("·") : trimmed.left(1).toUpper();
}

PlaceSheetContent placeSheetContent(const QString& search, const QList<Flat>& flats,
                                    const QList<FlatOption>& buildings, const QString& noBuilding) {
  // Both sides are lower-cased, and the query may stand anywhere in a name. A search of blanks
  // trims to nothing and lets all places through. "oak" finds the building Oak House and, by their
  // building's name, all its flats; "12" finds Flat 12 even when its building's own row is
  // filtered out.
  const QString query = search.trimmed().toLower();
  const auto has = [&query](const QString& text) { return text.toLower().contains(query); };
  PlaceSheetContent out;
  for (const FlatOption& b : buildings)
    if (query.isEmpty() || has(b.label)) out.buildings << b;
  QList<Flat> shown;
  for (const Flat& f : flats)
    if (query.isEmpty() || has(f.name()) || has(f.buildingName().value_or(QString()))) shown << f;
  // Grouping runs on the flats that passed, so a building with no matching flat leaves no empty
  // heading.
  out.groups = groupFlatsByBuilding(shown, {}, noBuilding);
  return out;
}

NewJobPlaceSheet::NewJobPlaceSheet(QString eyebrow, QList<Flat> flats, QList<FlatOption> buildings, QWidget* parent)
    : QWidget(parent), flats_(std::move(flats)), buildings_(std::move(buildings)) {
  setObjectName(QStringLiteral("new-job-place"));
  const AppLocalizations& t = uiTexts(this);
  search_ = new GlassSearchField({.hint = &AppLocalizations::newJobSearchPlaces,
                                  .onChanged = [this](const QString&) { rebuild(); },
                                  .fieldKey = QStringLiteral("new-job-search")});
  list_ = new QWidget;
  auto* column = new QVBoxLayout(list_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* sheet = new GlassFullSheet({new GlassSheetHeader({.title = t.maintWhichPlace(), .eyebrow = eyebrow}),
                                    {search_, list_},
                                    nullptr,
                                    QStringLiteral("new-job-place-list")});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  // Fills the list for the first time, as onChanged only reports later edits. It has to come after
  // search_ and the layout of list_ exist, because rebuild reads both.
  rebuild();
}

void NewJobPlaceSheet::rebuild() {
  const AppLocalizations& t = uiTexts(this);
  // Set before the sections are built, since they read shown_ and not the full lists. flats_ and
  // buildings_ stay unfiltered, so a shorter search brings places back.
  shown_ = placeSheetContent(search_->text(), flats_, buildings_, t.flatsNoBuildingSection());
  QLayout* column = list_->layout();
  maintenance_views::clearRows(column);
  // Also reached with a blank search when there are no places at all.
  if (shown_.isEmpty()) {
    auto* none = new StyledText(t.newJobNoMatch(), [] { return AppType::style(400, 15, AppTheme::colors().muted); });
    none->setObjectName(QStringLiteral("new-job-no-match"));
    none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    none->setContentsMargins(16, 22, 16, 22);
    column->addWidget(none);
  }
  if (!shown_.buildings.isEmpty()) column->addWidget(buildingsSection());
  if (!shown_.groups.isEmpty()) column->addWidget(flatsSection());
}

QWidget* NewJobPlaceSheet::buildingsSection() const {
  const AppLocalizations& t = uiTexts(this);
  auto* rows = new QWidget;
  auto* l = new QVBoxLayout(rows);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  for (const FlatOption& b : shown_.buildings) {
    // A rule goes before each row but the first: three buildings get two rules.
    if (l->count() > 0) l->addWidget(new GlassRule);
    auto* body = new QWidget;
    body->setMinimumHeight(56);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new InitialBadge(b.label, PlanLook::kPlaceBadge, PlanLook::kPlaceBadgeRadius), 0, Qt::AlignVCenter);
    auto* label = new StyledText(b.label, [] { return AppType::style(600, 16, AppTheme::colors().inkText); });
    label->setNoWrap(true);
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 17, AppTheme::colors().accent), 0, Qt::AlignVCenter);
    // Captured by value below: b refers into shown_, which the next rebuild replaces, while the
    // tap comes later.
    const QString key = kBuildingKey + b.id;
    l->addWidget(tappable(body, PressKind::row, key, b.label, [this, key] { popSheet(this, QVariant(key)); }));
  }
  auto* section = new QWidget;
  auto* s = new QVBoxLayout(section);
  s->setContentsMargins(0, 0, 0, 0);
  s->setSpacing(6);
  s->addWidget(labelRow(t.pickerBuildings(), t.newJobSharedAreas()));
  s->addWidget(new GlassPanel(rows));
  return section;
}

QWidget* NewJobPlaceSheet::flatsSection() const {
  const AppLocalizations& t = uiTexts(this);
  auto* groups = new QWidget;
  auto* g = new QVBoxLayout(groups);
  g->setContentsMargins(14, 14, 14, 14);
  g->setSpacing(PlanLook::kPlaceGroupGap);
  for (const FlatGroup& group : shown_.groups) {
    auto* box = new QWidget;
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new InitialBadge(group.heading, PlanLook::kGroupBadge, PlanLook::kGroupBadgeRadius));
    auto* name = new StyledText(group.heading, [] { return AppType::style(600, 14, AppTheme::colors().softInk); });
    name->setNoWrap(true);
    head->addWidget(name, 1, Qt::AlignVCenter);
    b->addLayout(head);
    auto* tiles = new TileGrid;
    for (const Flat& f : group.flats) {
      const QString key = kFlatKey + f.id();
      tiles->add(tappable(new FlatTile(f.name()), PressKind::card, key, f.name(),
                          [this, key] { popSheet(this, QVariant(key)); }));
    }
    b->addWidget(tiles);
    g->addWidget(box);
  }
  auto* section = new QWidget;
  auto* s = new QVBoxLayout(section);
  s->setContentsMargins(0, 0, 0, 0);
  s->setSpacing(6);
  int shownFlats = 0;
  // Counts the flats shown, not all flats: groups of 4 and 3 left by a search give 7 in the
  // caption.
  for (const FlatGroup& group : shown_.groups) shownFlats += int(group.flats.size());
  s->addWidget(labelRow(t.pickerFlats(), t.placeRecordsFlatCount(shownFlats)));
  s->addWidget(new GlassPanel(groups));
  return section;
}

// The lists are parameters by value, so they live in the coroutine's frame across the wait, and
// the sheet works on copies. Dismissing the sheet gives no key and so no place.
QCoro::Task<std::optional<JobPlace>> showNewJobPlaceSheet(QWidget* context, QString eyebrow, QList<Flat> flats,
                                                          QList<FlatOption> buildings) {
  auto* sheet = new NewJobPlaceSheet(std::move(eyebrow), flats, buildings);
  auto showing = showLiquidGlassSheet<QString>(context, sheet);
  const std::optional<QString> key = co_await std::move(showing);
  if (!key) co_return std::nullopt;
  // Looked up in the kept lists: the sheet goes as it closes.
  for (const FlatOption& b : buildings)
    if (*key == kBuildingKey + b.id) co_return JobPlace{std::nullopt, b};
  for (const Flat& f : flats)
    if (*key == kFlatKey + f.id()) co_return JobPlace{f, std::nullopt};
  co_return std::nullopt;
}

}  // namespace app
