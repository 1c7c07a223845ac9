/*
 * Builds the card of badge tiles and the sheet that opens for one badge. The card's constructor
 * turns badges and progress into a flat tile list, build lays out the frame once, and placeTiles
 * fills the grid again whenever the column count or the expanded state changes. A tap on a tile
 * goes to the callback the owner passed in. The sheet is a separate path: showBadgeSheet wraps
 * buildBadgeSheet so the content can be built again, and it offers sharing only for an earned
 * badge.
 */
#include "app/features/pride/ui/badge_cards.h"

#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/behaviour/new_words.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/logic/earned_badges.h"
#include "app/features/pride/ui/badge_mark.h"
#include "app/features/pride/ui/months/month_share_card.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/features/pride/ui/share_cards.h"
#include "app/l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

namespace {

// Serves both sorts of tile: an earned one gets the darker title and no fraction, an unearned one
// a muted title and a bar. Styles are passed as functions, so the colours are looked up when the
// text asks for them and not fixed here.
QWidget* tileView(BadgeKind kind, bool earned, const QString& name, const QString& line, std::optional<double> fraction) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(4, 10, 4, 10);
  col->setSpacing(4);
  col->addWidget(new BadgeMark(kind, 40, earned), 0, Qt::AlignHCenter);
  col->addSpacing(2);
  auto* title = new StyledText(name, [earned] {
    return AppType::style(600, 13, earned ? AppTheme::colors().inkText : AppTheme::colors().muted, 1.25);
  });
  title->setAlignment(Qt::AlignHCenter);
  // A long word of a level's name ("Aufgaben abgezeichnet 50") takes a line of its own.
  title->setMaxLines(3);
  col->addWidget(title);
  auto* sub = new StyledText(line, [] { return pride_pieces::figures(AppType::style(400, 11, AppTheme::colors().faint, 1.3)); });
  sub->setAlignment(Qt::AlignHCenter);
  sub->setMaxLines(2);
  col->addWidget(sub);
  if (fraction) {
    col->addSpacing(2);
    col->addWidget(new PrideBar(*fraction, 72, 6), 0, Qt::AlignHCenter);
  }
  col->addStretch(1);
  return body;
}

}  // namespace

BadgesCard::BadgesCard(QList<EarnedBadge> badges, BadgeProgress progress, Profile profile, Open onOpen, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("badges-card"));
  const AppLocalizations& t = uiTexts(this);
  // Refers to the badges parameter, which lives until the constructor ends; nothing may keep this
  // object beyond that.
  const EarnedBadges earned(badges);
  // One tile per kind, for its latest badge: a kind earned in March and again in May shows once,
  // with May's.
  for (const EarnedBadge& b : earned.latest(badge_kinds::kCount))
    tiles_.append({b.badge, true, badgeName(t, b.badge, true), badgeWhen(t, b), std::nullopt, b});
  // Must be taken before the unearned tiles are appended. With 3 earned kinds and 4 in progress
  // the heading counts 3, although tiles_ ends up with 7.
  earnedCount_ = int(tiles_.size());
  for (BadgeKind k : progress.nearest(earned.kinds(), profile_)) {
    const double f = progress.stepOf(k).fraction();
    // Kinds with no progress yet get no tile, so an empty bar is not drawn.
    if (f <= 0) continue;
    tiles_.append({k, false, badgeName(t, k, true), badgeStepLine(t, k, progress), f, std::nullopt});
  }
  build();
}

int BadgesCard::tileCount() const { return grid_ ? grid_->count() : 0; }

// Runs once, from the constructor, after tiles_ and earnedCount_ are filled, because the heading,
// the hint and the "show rest" row depend on them.
void BadgesCard::build() {
  const AppLocalizations& t = uiTexts(this);
  auto* body = new QWidget;
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(16, 14, 16, 6);
  column_->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->addWidget(new StyledText(t.prideBadgesTitle(), [] { return AppType::titleSmall(); }), 1);
  auto* count = new StyledText(earnedCount_ > 0 ? t.prideBadgesEarned(earnedCount_) : t.prideBadgesNone(),
                               [] { return pride_pieces::figures(AppType::style(500, 13, AppTheme::colors().muted)); });
  count->setObjectName(QStringLiteral("badges-count"));
  head->addWidget(count, 0, Qt::AlignVCenter);
  column_->addLayout(head);
  // Only admins and managers without a single earned badge see this hint; unearned tiles in
  // progress do not suppress it.
  if (earnedCount_ == 0 && (profile_.role() == AppRole::admin || profile_.role() == AppRole::manager)) {
    auto* hint = new StyledText(t.prideBadgesOfficeHint(), [] { return AppType::bodySmall(); });
    hint->setObjectName(QStringLiteral("badges-office-hint"));
    hint->setAlignment(Qt::AlignHCenter);
    column_->addWidget(hint);
  }
  tileArea_ = new QWidget;
  grid_ = new QGridLayout(tileArea_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(0);
  column_->addWidget(tileArea_);
  // Zero or negative when everything fits in the collapsed grid, and then no row is made. Three
  // tiles more than kCollapsed give a row that offers 3.
  const int hidden = int(tiles_.size()) - kCollapsed;
  if (hidden > 0) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addStretch(1);
    auto* label = new StyledText(QString(), [] { return AppType::style(600, 13, AppTheme::colors().deepBrass); });
    h->addWidget(label, 0, Qt::AlignVCenter);
    auto* chevron = new LumoIcon(LumoGlyph::chevronDown, 14, AppTheme::colors().deepBrass);
    h->addWidget(chevron, 0, Qt::AlignVCenter);
    h->addStretch(1);
    row->setFixedHeight(44);
    auto* press = new PressFeedback(row, PressKind::row);
    QPointer<BadgesCard> self(this);
    label->setText(t.prideBadgesShowRest(hidden));
    press->setObjectName(QStringLiteral("badges-show-all"));
    press->setOnTap([self, press, label, chevron, hidden] {
      // The label, the chevron and the row are inside the card, so this one check also covers the
      // plain pointers used below.
      if (!self) return;
      AppHaptics::tick();
      self->expanded_ = !self->expanded_;
      const AppLocalizations& tt = uiTexts(self);
      label->setText(self->expanded_ ? tt.prideBadgesHideRest() : tt.prideBadgesShowRest(hidden));
      chevron->setGlyph(self->expanded_ ? LumoGlyph::chevronUp : LumoGlyph::chevronDown);
      // The object name follows the state, so a lookup by name must use the one for what the next
      // tap will do.
      press->setObjectName(self->expanded_ ? QStringLiteral("badges-hide-rest") : QStringLiteral("badges-show-all"));
      self->growTiles();
    });
    moreRow_ = press;
    column_->addWidget(press);
  } else {
    // Stands in for the missing row: with the bottom margin of 6 it makes 14, the same as at the
    // top.
    column_->addSpacing(8);
  }
  auto* shell = new FrameCardShell(body);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);
  // Uses the column count columns_ starts with; resizeEvent lays the tiles out again once the real
  // width calls for another count.
  placeTiles();
}

// Empties the grid and fills it from tiles_. It divides by columns_, which therefore must not be
// zero.
void BadgesCard::placeTiles() {
  while (QLayoutItem* item = grid_->takeAt(0)) {
    // Deletion waits for the event loop, so the old tile is hidden at once to keep it from showing
    // among the new ones. The layout item belongs to whoever took it and is deleted by hand.
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    delete item;
  }
  const int shown = expanded_ ? int(tiles_.size()) : std::min<int>(kCollapsed, int(tiles_.size()));
  // A grid layout remembers stretch for columns that no longer hold anything. Going from 4 columns
  // to 3, the last must return to 0 or it would still claim a share of the width.
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
  QPointer<BadgesCard> self(this);
  for (int i = 0; i < shown; ++i) {
    const TileData& d = tiles_[i];
    auto* press = new PressFeedback(tileView(d.kind, d.earned, d.name, d.line, d.fraction), PressKind::pill);
    press->setObjectName(QStringLiteral("badge-tile-") + badge_kinds::wireName(d.kind));
    // Copied out of the tile data so the tap handler does not hold a reference into tiles_.
    const BadgeKind kind = d.kind;
    const std::optional<EarnedBadge> badge = d.badge;
    press->setOnTap([self, kind, badge] {
      if (self && self->onOpen_) self->onOpen_(kind, badge);
    });
    // Fills row by row: with 3 columns, the fifth tile (i = 4) lands in row 1, column 1, counted
    // from zero.
    grid_->addWidget(press, i / columns_, i % columns_);
  }
}

// Animates the change by moving the area's maximum height from the old height to the one the new
// tiles ask for. It works in both directions, since collapsing simply gives an end value below the
// start.
void BadgesCard::growTiles() {
  // Read before placeTiles changes the content, as the old height is the starting point.
  const int from = tileArea_->height();
  placeTiles();
  tileArea_->setMaximumHeight(QWIDGETSIZE_MAX);
  const int to = tileArea_->sizeHint().height();
  // Created on the first tap and reused, so the two connections are made once and do not pile up
  // with every toggle.
  if (!grow_) {
    grow_ = new QVariantAnimation(this);
    grow_->setEasingCurve(Curves::easeOutCubic());
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { tileArea_->setMaximumHeight(v.toInt()); });
    // Lifts the cap at the end, so the area can still grow later, for instance when fewer columns
    // need more rows.
    connect(grow_, &QVariantAnimation::finished, this, [this] { tileArea_->setMaximumHeight(QWIDGETSIZE_MAX); });
  }
  // A second tap may arrive mid-run; the running animation is halted before its values change.
  grow_->stop();
  grow_->setDuration(PobiMotion::of(this).resize);
  grow_->setStartValue(from);
  grow_->setEndValue(to);
  // Put back to the old height before the start, so the full new height does not flash up first.
  tileArea_->setMaximumHeight(from);
  grow_->start();
}

void BadgesCard::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int cols = columnsFor(e->size().width());
  // Tiles are rebuilt only when the count changes; within the same count the grid's stretch takes
  // up the new width.
  if (cols != columns_) {
    columns_ = cols;
    placeTiles();
  }
}

// Returns the sheet's content without a parent, so the caller has to place it. The container may
// be null, in which case there is no share button.
QWidget* buildBadgeSheet(const BadgeSheetAsk& ask, QWidget* context, pobi::ProviderContainer* container) {
  const AppLocalizations& t = uiTexts(context);
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("badge-sheet"));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  // The buttons' handlers hold this guarded pointer, so a press after the sheet is gone does
  // nothing.
  QPointer<QWidget> sheet(card);
  auto* head = new QHBoxLayout;
  head->addStretch(1);
  head->addWidget(new GlassCloseDisc([sheet] { if (sheet) popSheet(sheet); }, QStringLiteral("badge-sheet-close")), 0,
                  Qt::AlignTop);
  v->addLayout(head);
  v->addWidget(new BadgeMark(ask.kind, 96, ask.badge.has_value()), 0, Qt::AlignHCenter);
  v->addSpacing(4);
  auto* name = new StyledText(badgeName(t, ask.kind), [] { return AppType::style(600, 22, AppTheme::colors().inkText, 1.2); });
  name->setAlignment(Qt::AlignHCenter);
  v->addWidget(name);
  std::optional<QString> second;
  // The earned date wins over a caption; an unearned badge without a caption gets no second line.
  if (ask.badge) second = t.prideBadgeEarnedOn(badgeWhen(t, *ask.badge));
  else if (ask.caption) second = ask.caption;
  if (second) {
    auto* when = new StyledText(*second, [] { return pride_pieces::figures(AppType::style(500, 14, AppTheme::colors().accent)); });
    when->setObjectName(QStringLiteral("badge-sheet-when"));
    when->setAlignment(Qt::AlignHCenter);
    v->addWidget(when);
  }
  auto* rule = new StyledText(badgeRule(t, ask.kind, ask.profile), [] { return AppType::style(400, 15, AppTheme::colors().softInk, 1.4); });
  rule->setObjectName(QStringLiteral("badge-sheet-rule"));
  rule->setAlignment(Qt::AlignHCenter);
  rule->setMaximumWidth(280);
  // Between stretches rather than aligned, so the rule is measured at the width it gets and a
  // second line has its room.
  auto* ruleRow = new QHBoxLayout;
  // The weights 1, 100, 1 give the rule nearly all the width until it reaches its maximum. In a
  // row 400 wide it stops at 280 and about 60 remain on each side.
  ruleRow->addStretch(1);
  ruleRow->addWidget(rule, 100);
  ruleRow->addStretch(1);
  v->addLayout(ruleRow);
  // Only for a badge not yet earned that has a level before it; the line names that earlier level.
  if (!ask.badge)
    if (const auto before = badge_kinds::levelBefore(ask.kind)) {
      auto* next = new StyledText(t.prideBadgeNextLevel(badgeName(t, *before)), [] { return AppType::bodySmall(); });
      next->setObjectName(QStringLiteral("badge-sheet-next-level"));
      next->setAlignment(Qt::AlignHCenter);
      v->addWidget(next);
    }
  v->addSpacing(8);
  // Requiring the container here is what allows the share handler to dereference it. Without
  // sharing, "done" is the only button and becomes the primary one.
  const bool share = ask.badge && ask.canShare && container;
  auto* done = new GlassSheetButton({.label = t.commonDone(),
                                     .onPressed = [sheet] { if (sheet) popSheet(sheet); },
                                     .primary = !share,
                                     .key = QStringLiteral("badge-sheet-done")});
  if (!share) {
    v->addWidget(done);
    return card;
  }
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addWidget(done, 1);
  // The handler runs long after this function has returned, when the ask reference may be gone, so
  // it captures copies.
  const EarnedBadge badge = *ask.badge;
  const QString first = ask.firstName;
  const QString initials = ask.initials;
  auto* send = new GlassSheetButton({.label = t.commonShare(),
                                     .onPressed =
                                         [sheet, container, badge, first, initials] {
                                           if (!sheet) return;
                                           // Over the badge sheet, which stays open beneath.
                                           (void)showShareCardSheet(sheet, *container, new BadgeShareCard(badge, first, initials),
                                                                    badgeShareFileName(badge.badge),
                                                                    uiTexts(sheet).prideShareBadgeTitle());
                                         },
                                     .primary = true,
                                     .glyph = LumoGlyph::shareUpTray,
                                     .key = QStringLiteral("badge-sheet-share")});
  buttons->addWidget(send, 1);
  v->addLayout(buttons);
  return card;
}

// Takes ask by value because the coroutine outlives the call. The container is kept as a plain
// pointer and must outlive the sheet.
QCoro::Task<void> showBadgeSheet(QWidget* context, pobi::ProviderContainer& container, BadgeSheetAsk ask) {
  pobi::ProviderContainer* c = &container;
  QPointer<QWidget> from(context);
  // Hands over a builder instead of a finished widget, with its own copy of ask, so each rebuild
  // starts from the same data.
  auto* sheet = new RemadeInNewWords([ask, from, c]() -> QWidget* { return buildBadgeSheet(ask, from, c); });
  co_await showLiquidGlassSheetResult(context, sheet);
}

}  // namespace app
