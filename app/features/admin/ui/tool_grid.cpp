/*
 * Builds the tool tiles and positions them by hand, with no Qt layout over the grid itself. Show
 * and resize events both go through follow(), which rebuilds the tiles when the desktop state has
 * changed and then places them. heightForWidth() and place() share toolColumns() and rowHeight(),
 * so the height told to the parent matches where the tiles land. tiles_ is the lasting data, while
 * the widgets in rows_ are thrown away on each rebuild.
 */
#include "app/features/admin/ui/tool_grid.h"

#include "app/core/domain/admin/logic/home_counts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/needs_you_card.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr int kGap = 10;

// Null for an absent, zero or negative count, so both callers check before adding it. The style
// function copies `urgent` because it can outlive the tile reference.
StyledText* countOf(const ToolTile& tile) {
  if (!tile.count || *tile.count <= 0) return nullptr;
  const bool urgent = tile.urgent;
  auto* n = new StyledText(QString::number(*tile.count), [urgent] {
    return AppType::style(600, 22, urgent ? AppTheme::colors().danger : AppTheme::colors().inkText, 1.0);
  });
  n->setObjectName(tile.countKey);
  return n;
}

QWidget* wordsOf(const ToolTile& tile) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* title = new StyledText(tile.title, [] { return AppType::style(600, 15, AppTheme::colors().inkText); });
  title->setShrinkToFit(true);
  v->addWidget(title);
  // A long status wraps at its own size rather than shrinking to a size nobody can read.
  auto* status = new StyledText(tile.status.value_or(QString()), [] { return AppType::style(400, 12, AppTheme::colors().muted); });
  status->setMaxLines(3);
  status->setObjectName(tile.statusKey);
  // The label is made and named even without a status; hidden, it takes no room in the layout.
  if (!tile.status) status->hide();
  v->addWidget(status);
  return box;
}

}  // namespace

ToolRow::ToolRow(const ToolTile& tile, bool tall, QWidget* parent) : QWidget(parent) {
  // Keeps what follows the second dash of the status key: "a-b-tasks" gives "tool-tasks".
  setObjectName(QStringLiteral("tool-") + tile.statusKey.section(QLatin1Char('-'), 2));
  setAccessibleName(tile.status ? tile.title + QStringLiteral(", ") + *tile.status : tile.title);
  auto* body = new QWidget;
  if (tall) {
    // 28 is twice the 14 passed to SectionCard below, taken off the 112 that rowHeight() sets as
    // the least height of a tall tile.
    body->setMinimumHeight(112 - 28);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new GlyphTile(tile.glyph, 34, 10, 18, AppTheme::colors().sand, AppTheme::colors().inkText), 0, Qt::AlignTop);
    top->addStretch(1);
    if (StyledText* n = countOf(tile)) top->addWidget(n, 0, Qt::AlignTop);
    v->addLayout(top);
    v->addStretch(1);
    v->addWidget(wordsOf(tile));
  } else {
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new LumoIcon(tile.glyph, 20, AppTheme::colors().inkText), 0, Qt::AlignVCenter);
    h->addWidget(wordsOf(tile), 1, Qt::AlignVCenter);
    if (StyledText* n = countOf(tile)) h->addWidget(n, 0, Qt::AlignVCenter);
  }
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new SectionCard(body, std::nullopt, nullptr, tile.onTap, 14));
}

ToolGrid::ToolGrid(QList<ToolTile> tiles, QWidget* parent) : QWidget(parent), tiles_(std::move(tiles)) {
  setObjectName(QStringLiteral("home-tools"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  rebuild();
}

int ToolGrid::columns() const { return toolColumns(tall_, width(), int(rows_.size())); }

// Deletes the old tiles at once and makes new ones in the current form. They have no position
// until place() runs, and need show() because a child added to a visible parent starts hidden.
void ToolGrid::rebuild() {
  qDeleteAll(rows_);
  rows_.clear();
  for (const ToolTile& tile : tiles_) {
    auto* row = new ToolRow(tile, tall_, this);
    row->show();
    rows_ << row;
  }
}

// Gaps lie only between columns: 360 wide in 3 columns gives (360 - 20) / 3 = 113.33.
double ToolGrid::columnWidth(int width, int columns) { return (width - (kGap * columns - kGap)) / double(columns); }

int ToolGrid::rowHeight(int width) const {
  // Rounded down, so heights are measured at the narrowest width place() can give a tile: 113 for
  // 113.33.
  const int tileWidth = int(columnWidth(width, toolColumns(tall_, width, int(rows_.size()))));
  int h = 0;
  for (ToolRow* r : rows_)
    h = std::max({h, r->sizeHint().height(), r->hasHeightForWidth() ? r->heightForWidth(tileWidth) : 0});
  return tall_ ? std::max(h, 112) : h;
}

int ToolGrid::heightForWidth(int w) const {
  // Without this, zero lines would count minus one gap and give a height of -10.
  if (rows_.isEmpty()) return 0;
  const int n = toolColumns(tall_, w, int(rows_.size()));
  // Rounds up: 5 tiles in 2 columns make (5 + 2 - 1) / 2 = 3 lines.
  const int lines = int((rows_.size() + n - 1) / n);
  return lines * rowHeight(w) + (lines - 1) * kGap;
}

QSize ToolGrid::sizeHint() const { return {360, heightForWidth(360)}; }

void ToolGrid::showEvent(QShowEvent*) { follow(); }

void ToolGrid::resizeEvent(QResizeEvent*) { follow(); }

void ToolGrid::follow() {
  // Crossing the desktop width switches every tile between its two forms.
  const bool tall = pobi::Desktop::of(this);
  if (tall != tall_) {
    tall_ = tall;
    rebuild();
    updateGeometry();
  }
  place(width());
}

void ToolGrid::place(int width) {
  const int n = toolColumns(tall_, width, int(rows_.size()));
  const double w = columnWidth(width, n);
  const int h = rowHeight(width);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < rows_.size(); ++i) {
    const int col = i % n;
    const int line = i / n;
    // Both edges are rounded rather than the width, so errors don't add up: at 113.33 the tiles
    // span 0-113, 123-237 and 247-360.
    const int left = int(std::round(col * (w + kGap)));
    const int right = int(std::round(col * (w + kGap) + w));
    // Mirrors the column: 360 wide in 2 columns, the first tile spans 0-175 and moves to 185-360.
    const int x = rtl ? width - right : left;
    rows_[i]->setGeometry(x, line * (h + kGap), right - left, h);
  }
}

}  // namespace app
