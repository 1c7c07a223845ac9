/*
 * Builds the home card in one pass from its inputs: the rows with something waiting, or else the
 * all-clear line, and below either one the line for hidden rows. A row is hidden through its menu
 * or by a swipe, and the card passes the choice on through the callbacks in `in_` without storing
 * it. Items and counts are read once, in the constructor, so changed ones need a new card. Taps,
 * swipes and the menu's answer come later, which is why they reach the card through a guarded
 * pointer.
 */
#include "app/features/admin/ui/needs_you_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

GlyphTile::GlyphTile(LumoGlyph glyph, int box, double radius, double glyphSize, QColor fill, QColor color,
                     QWidget* parent)
    : QWidget(parent), glyph_(glyph), radius_(radius), glyphSize_(glyphSize), fill_(fill), color_(color) {
  // The box is fixed, so a layout can neither stretch the tile nor squash its rounded square.
  setFixedSize(box, box);
}

void GlyphTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The fill goes first, since the glyph is painted on top of it in the same rectangle.
  fillRounded(p, rect(), radius_, fill_);
  LumoIcon::paint(p, rect(), glyph_, color_, glyphSize_, std::nullopt, layoutDirection());
}

namespace {

// Builds the end of a row: the number if the item shows one, then an arrow if a tap leads
// somewhere. With neither, the box still holds the end spacing.
QWidget* trailingOf(const NeedsYouItem& row) {
  auto* box = new QWidget;
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  if (row.showCount) {
    auto* n = new StyledText(QString::number(row.count), [] { return AppType::style(600, 28, AppTheme::colors().inkText, 1.0); });
    n->setObjectName(QStringLiteral("needs-you-count-") + row.rowKey);
    l->addWidget(n, 0, Qt::AlignVCenter);
  }
  if (row.onTap) l->addWidget(new LumoIcon(LumoGlyph::arrowUpRight, 14, AppTheme::colors().faint), 0, Qt::AlignVCenter);
  // Room from the card's end edge, on whichever side that is.
  l->addSpacing(6);
  return box;
}

}  // namespace

NeedsYouCard::NeedsYouCard(Inputs inputs, QWidget* parent) : QWidget(parent), in_(std::move(inputs)) {
  setObjectName(QStringLiteral("needs-you"));
  const auto& t = uiTexts(this);
  QList<NeedsYouItem> rows;
  // Zero and negative counts drop out here, so the tests on `rows` below mean that something
  // really waits.
  for (const NeedsYouItem& item : in_.items)
    if (item.count > 0) rows << item;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  // With no rows left, the card still shows once all counts are known (all clear) or while
  // something is hidden. No rows, counts still loading and `hiddenCount` 0 gives false, and the
  // card hides itself.
  shows_ = !rows.isEmpty() || in_.allCountsKnown || in_.hiddenCount > 0;
  if (!shows_) {
    hide();
    return;
  }

  QPointer<NeedsYouCard> self(this);
  if (!rows.isEmpty()) {
    std::vector<QWidget*> views;
    for (const NeedsYouItem& row : rows) {
      // The callbacks hold a copy of `row`, because `rows` ends with the constructor. A row
      // without `onTap` gets a handler that does nothing, matching the arrow that `trailingOf`
      // leaves out.
      auto* frameRow = new FrameRow({.title = row.title,
                                     .line = row.line,
                                     .leading = new GlyphTile(row.glyph, 40, 12, 20, AppTheme::colors().sand, AppTheme::colors().inkText),
                                     .trailing = trailingOf(row),
                                     .onTap = row.onTap ? row.onTap : std::function<void()>([] {}),
                                     .onLongPress = [self, row] { if (self) self->openHideMenu(row); },
                                     .key = QStringLiteral("needs-you-row-") + row.rowKey});
      // A right click opens the same menu as a long press.
      frameRow->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(frameRow, &QWidget::customContextMenuRequested, this, [self, row] { if (self) self->openHideMenu(row); });
      // A swipe asks nothing: `confirm` answers true at once and the row goes to `onHide`. Hiding
      // for good is offered in the menu alone.
      auto* swipe = new SwipeToRemove({.content = frameRow,
                                       .confirm = []() -> QCoro::Task<bool> { co_return true; },
                                       .onRemoved = [self, row]() -> QCoro::Task<void> {
                                         if (self && self->in_.onHide) self->in_.onHide(row);
                                         co_return;
                                       },
                                       .panelColor = AppTheme::colors().ink,
                                       .glyph = LumoGlyph::eyeOff,
                                       .radius = 0,
                                       .panelKey = QStringLiteral("needs-you-hide-panel-") + row.rowKey});
      swipe->setObjectName(QStringLiteral("needs-you-swipe-") + row.rowKey);
      views.push_back(swipe);
    }
    col->addWidget(new FrameListCard({.rows = views}));
  } else if (in_.allCountsKnown) {
    auto* clear = new QWidget;
    clear->setObjectName(QStringLiteral("needs-you-clear"));
    auto* l = new QHBoxLayout(clear);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(10);
    l->addWidget(new LumoIcon(LumoGlyph::tick, 18, AppTheme::colors().inkText), 0, Qt::AlignVCenter);
    auto* words = new StyledText(t.homeNeedsYouItems(0), [] { return AppType::style(500, 15, AppTheme::colors().softInk); });
    l->addWidget(words, 1, Qt::AlignVCenter);
    col->addWidget(clear);
  }

  if (in_.hiddenCount > 0) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("needs-you-hidden-line"));
    auto* l = new QHBoxLayout(line);
    l->setContentsMargins(4, 0, 0, 0);
    l->setSpacing(10);
    // One row hidden for good among the hidden ones is enough to switch to the other wording.
    const QString words = in_.anyHiddenAlways ? t.needsYouHiddenCountAny(in_.hiddenCount) : t.needsYouHiddenCount(in_.hiddenCount);
    l->addWidget(new StyledText(words, [] { return AppType::style(400, 13, AppTheme::colors().muted); }), 1, Qt::AlignVCenter);
    auto* show = new ActionPill(t.needsYouShowHidden(), [self] {
      AppHaptics::tick();
      if (self && self->in_.onShowHidden) self->in_.onShowHidden();
    }, LumoGlyph::eye, true);
    show->setObjectName(QStringLiteral("needs-you-show-hidden"));
    l->addWidget(show, 0, Qt::AlignVCenter);
    col->addWidget(line);
  }
}

void NeedsYouCard::openHideMenu(const NeedsYouItem& row) {
  const auto& t = uiTexts(this);
  QPointer<NeedsYouCard> self(this);
  // A coroutine keeps its parameters in its own frame but not a lambda's captures, which would be
  // gone once this method returns. So the card, the row and the entries are all passed by value.
  auto ask = [](QPointer<NeedsYouCard> self, NeedsYouItem row, std::vector<SheetMenuEntry<QString>> entries) -> QCoro::Task<void> {
    const std::optional<QString> picked = co_await showSheetMenu<QString>(self, std::move(entries));
    // No pick means the menu was dismissed; the card may also have gone while it was open. Either
    // way nothing is hidden.
    if (!picked || !self) co_return;
    AppHaptics::commit();
    // "always" has to match the value of the second entry below; any other pick, here "today",
    // takes the `onHide` path.
    if (*picked == QLatin1String("always")) {
      if (self->in_.onHideAlways) self->in_.onHideAlways(row);
    } else if (self->in_.onHide) {
      self->in_.onHide(row);
    }
  };
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("today"), .label = t.needsYouHide(), .glyph = LumoGlyph::eyeOff,
       .line = t.needsYouHideLine(), .key = QStringLiteral("needs-you-hide-") + row.rowKey},
      {.value = QStringLiteral("always"), .label = t.needsYouHideAlways(), .glyph = LumoGlyph::eyeOff,
       .line = t.needsYouHideAlwaysLineComputer(), .key = QStringLiteral("needs-you-hide-always-") + row.rowKey}};
  (void)ask(self, row, std::move(entries));
}

}  // namespace app
