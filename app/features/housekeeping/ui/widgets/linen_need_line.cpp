/*
 * Shows what a flat or a building needs as a heading with text chips that wrap to the width.
 * render() turns the watched providers into texts_ and hides the widget when there is nothing to
 * show. place() then serves both heightForWidth() and paintEvent(), so the measured height and the
 * drawing come from the same arithmetic.
 */
#include "app/features/housekeeping/ui/widgets/linen_need_line.h"

#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/logic/linen.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/flat_work_look.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace L = FlatWorkLook;

namespace {

// The card's column already leaves this much between its rows.
constexpr double kColumnGap = 10;
constexpr double kNeedHeadGap = 7;
constexpr double kChipsBelowHead = 8;

TextStyle headStyle() { return AppType::sectionLabel(); }
TextStyle chipStyle() { return AppType::style(500, 13, AppTheme::colors().inkText); }
TextStyle noneStyle() { return AppType::style(400, 14, AppTheme::colors().faint); }

// The taller of glyph and text, so neither is cut and both can be centred on one line.
double headHeight() { return std::max(L::kBringGlyph, QFontMetricsF(headStyle().font).height()); }

}  // namespace

// If both a building and a flat are given, the building wins; with neither, the widget stays
// hidden. The height-for-width flag makes layouts ask heightForWidth(), which the wrapping chips
// depend on.
LinenNeedLine::LinenNeedLine(pobi::ProviderContainer& providers, std::optional<Flat> flat,
                             std::optional<QString> building, QWidget* parent)
    : QWidget(parent), providers_(providers), flat_(std::move(flat)), building_(std::move(building)) {
  setObjectName(QStringLiteral("linen-need"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// texts_ has three states: unset hides the widget, an empty list shows the "nothing to bring"
// text, and a filled list shows chips. It stays unset until all providers needed for the branch
// have a value.
void LinenNeedLine::render() {
  const std::optional<QStringList> before = texts_;
  texts_.reset();
  const auto sets = watch_->watch(linenSetsProvider);
  if (building_) {
    const auto lines = watch_->watch(buildingLinenProvider);
    // A building without lines shows no block at all.
    if (lines.hasValue() && sets.hasValue()) {
      const QList<LinenLine> list = lines.valueOrNull()->value(*building_);
      if (!list.isEmpty()) drawn(list, *sets.valueOrNull());
    }
  } else if (flat_) {
    const auto rules = watch_->watch(linenRulesProvider);
    const auto own = watch_->watch(flatLinenProvider);
    if (rules.hasValue() && own.hasValue() && sets.hasValue()) {
      const LinenNeed need = linenFor(*flat_, *own.valueOrNull(), *rules.valueOrNull());
      if (need.source != LinenSource::none) drawn(need.lines, *sets.valueOrNull());
    }
  }
  // Hidden takes no room in the card's column; shown only inside it (a parentless show is a window).
  if (!texts_) hide();
  else if (isHidden() && parentWidget()) show();
  // The old value is compared so that a provider change with the same outcome causes no new layout
  // or repaint.
  if (texts_ != before) {
    updateGeometry();
    update();
  }
}

void LinenNeedLine::drawn(const QList<LinenLine>& lines, const QList<LinenSet>& sets) {
  const auto contents = watch_->watch(linenSetContentsProvider);
  const auto items = watch_->watch(stockItemsProvider);
  QHash<QString, StockItem> byId;
  if (items.hasValue())
    for (const StockItem& item : *items.valueOrNull()) byId.insert(item.id, item);
  const AppLocalizations& t = uiTexts(this);
  texts_ = expandLinenNeed(lines, contents.hasValue() ? *contents.valueOrNull() : LinenSetContents{}, byId,
                           t.linenRemovedSet(), sets, t.stockUnknownItem());
}

// Lays out from top to bottom and returns the height needed; with a null painter it only measures.
// Any change to y must therefore stay outside the painter checks, or height and drawing drift
// apart.
int LinenNeedLine::place(int width, QPainter* p) const {
  if (!texts_) return 0;
  const AppLocalizations& t = uiTexts(this);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Flips a box for right-to-left: at width 300, a box from 0 to 20 lands at 280 to 300.
  // AlignAbsolute below keeps Qt from swapping the chosen side a second time.
  auto mirrored = [&](const QRectF& r) {
    return rtl ? QRectF(width - r.right(), r.top(), r.width(), r.height()) : r;
  };
  double y = L::kBringTop - kColumnGap;
  const double head = headHeight();
  if (p) {
    const QRectF glyph = mirrored(QRectF(0, y + (head - L::kBringGlyph) / 2, L::kBringGlyph, L::kBringGlyph));
    LumoIcon::paint(*p, glyph, LumoGlyph::bed, AppTheme::colors().accent, L::kBringGlyph, std::nullopt,
                    layoutDirection());
    const TextStyle s = headStyle();
    p->setFont(fontFor(s, t.linenBringEyebrow()));
    p->setPen(s.color);
    const double x = L::kBringGlyph + kNeedHeadGap;
    p->drawText(mirrored(QRectF(x, y, width - x, head)),
                Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, t.linenBringEyebrow());
  }
  y += head + kChipsBelowHead;
  if (texts_->isEmpty()) {
    const TextStyle s = noneStyle();
    const double h = QFontMetricsF(s.font).height();
    if (p) {
      p->setFont(fontFor(s, t.linenNothingToBring()));
      p->setPen(s.color);
      p->drawText(mirrored(QRectF(0, y, width, h)), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                  t.linenNothingToBring());
    }
    return int(std::ceil(y + h));
  }
  const TextStyle s = chipStyle();
  double x = 0;
  for (const QString& text : *texts_) {
    // Capped at the full width, so one very long text gets a row of its own instead of running
    // over the edge.
    const double w = std::min<double>(width, std::ceil(textWidth(s, text)) + 1 + 2 * L::kBringChipPadding);
    // The x > 0 test keeps a row's first chip in place. At width 200, chips of 120 and 100 do not
    // fit together, so the second starts a new row at x = 0.
    if (x > 0 && x + w > width) x = 0, y += L::kBringChipHeight + L::kBringChipGap;
    if (p) {
      const QRectF box = mirrored(QRectF(x, y, w, L::kBringChipHeight));
      // The rim is drawn half a point inside; the text measures against the whole chip.
      const QRectF chip = box.adjusted(0.5, 0.5, -0.5, -0.5);
      fillRounded(*p, chip, L::kBringChipRadius, AppTheme::colors().surface);
      strokeRounded(*p, chip, L::kBringChipRadius, AppTheme::colors().hairline, 1);
      drawText(*p, box.adjusted(L::kBringChipPadding, 0, -L::kBringChipPadding, 0), s, text,
               {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false});
    }
    x += w + L::kBringChipGap;
  }
  // y is the top of the last chip row, so one chip height completes the total.
  return int(std::ceil(y + L::kBringChipHeight));
}

int LinenNeedLine::heightForWidth(int width) const { return place(std::max(1, width), nullptr); }

// A width below 200 is reckoned as 200, so a widget still narrow before layout does not report a
// height for needlessly many rows.
QSize LinenNeedLine::sizeHint() const {
  const int w = std::max(200, width());
  return {w, heightForWidth(w)};
}

void LinenNeedLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  place(width(), &p);
}

void LinenNeedLine::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace app
