/*
 * Builds the widgets for a confirmation, a menu, a notice and a one-field prompt, pushes each as a
 * route and suspends the calling coroutine until that route closes. Buttons, rows and key handlers
 * share no result variable: they call popSheet with a value, and the awaiting function reads it
 * from the route result. The value's type carries the meaning, bool for a confirmation, int for a
 * row index and QString for a prompt, and a missing or differently typed value counts as no
 * answer. Menus first choose between a popover card at the last pointer-down and a sheet of cards;
 * both report indices into the same row list.
 */
#include "app/core/ui/prompts/sheet_menu.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/sheets/sheet_glyph_well.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/sheets/shrink_scroll.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {


// Body text indented 6 at both sides, in a scroll view that may shrink.
ShrinkScroll* messageView(const QString& text, double lineHeight, const QString& key) {
  // The text sits in a holder with its own layout because confirmWithGlyph later reaches it
  // through widget()->layout() to remove the side indent. Replacing the holder with the bare text
  // would break that call.
  auto* holder = new QWidget;
  auto* l = new QVBoxLayout(holder);
  l->setContentsMargins(6, 0, 6, 0);
  // The style is passed as a function that reads the theme colours when it is called. lineHeight
  // is captured by value, so the function does not depend on this call's frame.
  l->addWidget(SheetLook::keyedText(text, [lineHeight] { return AppType::style(400, 15, AppTheme::colors().softInk, lineHeight); }, key));
  auto* scroll = new ShrinkScroll(holder);
  scroll->setObjectName(key + QStringLiteral("-scroll"));
  return scroll;
}

// Two buttons sharing the width 10 to 13, 12 apart.
QHBoxLayout* buttonRow(QWidget* cancel, QWidget* confirm) {
  // The stretch factors split what is left after the gap: at 242 wide, 230 remain, so cancel gets
  // 100 and confirm 130, as long as neither needs more than its share.
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(cancel, 10);
  row->addWidget(confirm, 13);
  return row;
}

// Gives a content widget its object name and a column without margins or spacing, so every gap in
// the sheet comes from an explicit addSpacing. A caller that wants margins sets them afterwards,
// as confirmWithGlyph does.
QVBoxLayout* column(QWidget* w, const QString& key) {
  w->setObjectName(key);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  return l;
}

// ---- confirmation content

QWidget* confirmPlain(const SheetConfirmAsk& ask, const AppLocalizations& l) {
  // The closures below capture w as a raw pointer. The header and buttons become children of w
  // through its layout, so they live no longer than it does.
  auto* w = new QWidget;
  QVBoxLayout* col = column(w, QStringLiteral("sheet-confirm"));
  col->addWidget(new GlassSheetHeader({.title = ask.title,
                                       .eyebrow = {},
                                       .subtitle = {},
                                       .glyph = {},
                                       .closeKey = QStringLiteral("sheet-confirm-close"),
                                       .onClose = [w] { popSheet(w, false); }}));
  col->addSpacing(12);
  // Stretch 1 gives the message the spare height, and as it sits in a shrinking scroll view, a
  // long text scrolls while the buttons below stay in view.
  col->addWidget(messageView(ask.message, 1.5, QStringLiteral("sheet-confirm-message")), 1);
  col->addSpacing(16);
  GlassSheetButton::Options cancel;
  cancel.label = ask.cancelLabel.value_or(l.commonCancel());
  cancel.onPressed = [w] { popSheet(w, false); };
  cancel.key = QStringLiteral("sheet-confirm-cancel");
  GlassSheetButton::Options yes;
  yes.label = ask.confirmLabel;
  // Only this button answers true; cancel and the header's close button both answer false.
  yes.onPressed = [w] { popSheet(w, true); };
  yes.primary = true;
  yes.danger = ask.danger;
  yes.key = QStringLiteral("sheet-confirm-yes");
  col->addLayout(buttonRow(new GlassSheetButton(cancel), new GlassSheetButton(yes)));
  return w;
}

// The glyph form of the confirmation. ask.glyph must be set, since it is dereferenced without a
// check; showSheetConfirm calls this only in that case. Content, message and button keys match
// those of confirmPlain, so code that finds them by object name works with either form.
QWidget* confirmWithGlyph(const SheetConfirmAsk& ask, const AppLocalizations& l) {
  auto* w = new QWidget;
  QVBoxLayout* col = column(w, QStringLiteral("sheet-confirm"));
  col->setContentsMargins(6, 10, 6, 0);
  col->addWidget(new SheetGlyphWell(*ask.glyph, ask.danger, QStringLiteral("sheet-confirm-well")), 0, Qt::AlignLeading);
  col->addSpacing(16);
  col->addWidget(SheetLook::keyedText(ask.title, [] { return AppType::style(600, 24, {}, 1.2, -0.48); }, QStringLiteral("sheet-confirm-title")));
  col->addSpacing(8);
  auto* message = messageView(ask.message, 1.45, QStringLiteral("sheet-confirm-message"));
  // This column already has side margins of 6, so the message's own 6 are cleared; otherwise the
  // text would start 6 further in than the title.
  message->widget()->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(message, 1);
  col->addSpacing(22);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  const QString cancelLabel = ask.cancelLabel.value_or(l.commonCancel());
  row->addWidget(sheetTextButton(cancelLabel, [w] { popSheet(w, false); }, QStringLiteral("sheet-confirm-cancel")));
  GlassSheetButton::Options yes;
  yes.label = ask.confirmLabel;
  yes.onPressed = [w] { popSheet(w, true); };
  yes.primary = true;
  yes.danger = ask.danger;
  // The confirm button repeats the glyph of the well and takes all the width the text button
  // leaves.
  yes.glyph = ask.glyph;
  yes.key = QStringLiteral("sheet-confirm-yes");
  row->addWidget(new GlassSheetButton(yes), 1);
  col->addLayout(row);
  return w;
}

}  // namespace

// ---- EnterConfirms

EnterConfirms::EnterConfirms(QWidget* child, QWidget* parent) : QWidget(parent) {
  // StrongFocus lets the wrapper itself hold the keyboard focus, which showEvent asks for; key
  // presses then arrive here without a focused button.
  setObjectName(QStringLiteral("enter-confirms"));
  setFocusPolicy(Qt::StrongFocus);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(child);
}

// Enter on the number pad carries KeypadModifier, so that bit is masked out before the test for no
// modifiers. Shift+Enter or Ctrl+Enter fails the test and goes to the base class, as does any
// other key.
void EnterConfirms::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    e->accept();
    popSheet(this, true);  // a held key answers once: the route is no longer on top
    return;
  }
  QWidget::keyPressEvent(e);
}

// Focus is taken only once, at the first show, so a later hide and show does not pull it away from
// a control the member has moved to. The zero timer defers the request until control returns to
// the event loop, and the visibility test skips it if the sheet has been hidden by then.
void EnterConfirms::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (focused_) return;
  focused_ = true;
  QPointer<EnterConfirms> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
  });
}

// Everything but a route result that holds the bool true becomes false: no result, an invalid
// value, another type, or false itself. ask is taken by value so that it lives in the coroutine
// frame.
QCoro::Task<bool> showSheetConfirm(QWidget* context, SheetConfirmAsk ask) {
  const AppLocalizations& l = uiTexts(context);
  QWidget* content = ask.glyph ? confirmWithGlyph(ask, l) : confirmPlain(ask, l);
  SheetOptions options;
  options.dismissible = ask.dismissible;
  QWidget* page = new EnterConfirms(content);
  const pobi::RouteResult answer = co_await showLiquidGlassSheetResult(context, page, options);
  co_return answer && answer->isValid() && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// ---- popover

PopoverPlace PopoverPlace::of(const QRectF& anchor, double topInset, double bottomInset, QSizeF area,
                              double cardHeight) {
  // Places the card under or over the anchor, then clamps it into the area. Take a 1 by 1 anchor
  // at (1000, 700) in a 1200 by 800 area without insets and a card 170 high. The centre lies in
  // the right half, so left is 1001 - 236 = 765. Below would end at 701 + 4 + 170 = 875, past 790,
  // so top becomes 700 - 4 - 170 = 526. Both alignments are 1, and the card grows from its bottom
  // right corner.
  PopoverPlace place;
  const bool towardsRight = anchor.center().x() < area.width() / 2;
  double left = towardsRight ? anchor.left() : anchor.right() - kWidth;
  // std::clamp needs a lower bound no greater than the upper one. In an area narrower than 256 the
  // subtraction falls below the margin, so the maximum keeps the bounds valid and the card stays
  // at the left margin.
  const double maxLeft = std::max(kMargin, area.width() - kMargin - kWidth);
  left = std::clamp(left, kMargin, maxLeft);
  const bool below = anchor.bottom() + kGap + cardHeight <= area.height() - bottomInset - kMargin;
  double top = below ? anchor.bottom() + kGap : anchor.top() - kGap - cardHeight;
  const double minTop = topInset + kMargin;
  // The same guard for the height: a card too tall for the area is pinned to the top margin and
  // overflows at the bottom.
  const double maxTop = std::max(minTop, area.height() - bottomInset - kMargin - cardHeight);
  top = std::clamp(top, minTop, maxTop);
  place.left = left;
  place.top = top;
  // The corner is taken from the side choices made before clamping, so it may lie away from the
  // anchor when the card had to be shifted.
  place.alignX = towardsRight ? -1 : 1;
  place.alignY = below ? -1 : 1;
  return place;
}

// Must agree with the fixed row heights in PopoverRowBody and the insets and dividers in
// PopoverCard, because the route's box is sized from this before the card is laid out. Three rows,
// one of them with a line, give 12 + 52 + 62 + 52 + 2 = 180. The maximum keeps an empty list at 12
// instead of 11.
double popoverHeightFor(const std::vector<PopoverEntry>& entries) {
  double h = 12;
  for (const PopoverEntry& e : entries) h += e.line ? 62 : 52;
  return h + std::max(0, int(entries.size()) - 1);
}

namespace {

// Card and row refer to each other: the card's constructor creates rows, and a row asks its card
// which index is active. Hence this declaration, and the row's event handlers defined after the
// card.
class PopoverCard;

// One row of the popover: its glyph chip, title and line, and a chevron unless destructive or a row
// that only closes the menu.
class PopoverRowBody : public QWidget {
 public:
  PopoverRowBody(PopoverCard* card, int index, PopoverEntry entry)
      : card_(card), index_(index), e_(std::move(entry)) {
    // These two heights are repeated in popoverHeightFor; change them together.
    setFixedHeight(e_.line ? 62 : 52);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;

 private:
  // The card owns this row through the widget tree, so the back pointer is not owning.
  PopoverCard* card_;
  int index_;
  PopoverEntry e_;
};

// The popover's surface and its keyboard handling. Hover and arrow keys write the same active_
// index, so at most one row is highlighted whichever was used last. Rows keep no highlight state
// of their own and read it from the card when painting.
class PopoverCard : public QWidget {
 public:
  explicit PopoverCard(const std::vector<PopoverEntry>& entries) : count_(int(entries.size())) {
    setObjectName(QStringLiteral("glass-popover"));
    setFocusPolicy(Qt::StrongFocus);
    // The card's deep shadow lies outside it, under the route's box.
    ShadowUnderlay::castSoft(this, 22, {{AppTheme::alpha(AppTheme::colors().ink, 0.30), {0, 28}, 64, 0}});
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(6, 6, 6, 6);
    l->setSpacing(0);
    for (int i = 0; i < count_; ++i) {
      if (i > 0) {
        auto* divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setObjectName(QStringLiteral("glass-popover-divider"));
        l->addWidget(divider);
        dividers_.push_back(divider);
      }
      auto* press = new PressFeedback(new PopoverRowBody(this, i, entries[std::size_t(i)]), PressKind::row);
      press->setBorderRadius(14);
      // An entry without a key leaves the row's object name untouched.
      if (!entries[std::size_t(i)].key.isEmpty()) press->setObjectName(entries[std::size_t(i)].key);
      press->setAccessibleName(entries[std::size_t(i)].label);
      press->setOnTap([this, i] { choose(i); });
      l->addWidget(press);
      rows_.push_back(press);
    }
  }
  [[nodiscard]] int active() const { return active_; }
  // Each row compares its index with active_ while painting, so all are repainted: the old row has
  // to lose its highlight and the new one gain it.
  void setActive(int i) {
    if (i == active_) return;
    active_ = i;
    for (PressFeedback* r : rows_) r->child()->update();
  }
  // Steps the highlight with wrap-around; without one, Down starts at the first row and Up at the
  // last. C++ keeps the sign of a remainder, hence the added count_: from row 0 of 3, a step of -1
  // gives -1 % 3 = -1, then -1 + 3 = 2, the last row. The early return avoids a division by zero
  // for an empty menu.
  void move(int step) {
    if (count_ == 0) return;
    if (active_ < 0) {
      setActive(step > 0 ? 0 : count_ - 1);
      return;
    }
    setActive(((active_ + step) % count_ + count_) % count_);
  }
  // The index must be sent as an int, since showGlassPopoverMenu accepts no other type.
  void choose(int i) { popSheet(this, i); }

 protected:
  // Handled keys return without reaching the base class, which would pass them on to the parent.
  // That includes Enter with no highlighted row, which does nothing, and Escape, which closes
  // without a value and so yields no choice.
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Down: move(1); return;
      case Qt::Key_Up: move(-1); return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (active_ >= 0) choose(active_);
        return;
      case Qt::Key_Escape: popSheet(this); return;
      default: QWidget::keyPressEvent(e);
    }
  }
  // The arrow keys work only while the card has focus, so it is requested from the event loop on
  // every show, where EnterConfirms does it only on the first.
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    QPointer<PopoverCard> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    });
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 22, 22);
    p.setClipPath(shape);
    // Without a backdrop blur on this build, lightened rendering turns the card solid cream.
    const double a = RenderLite::amountOf(this);
    // Opacity is at least 0.85 and follows the lightening amount above that: 0 gives 0.85, 0.9
    // gives 0.9 and 1 gives full cover.
    p.fillRect(r, AppTheme::alpha(AppTheme::colors().popoverCream, std::max(a, 0.85)));
    QLinearGradient g(QPointF(r.center().x() - r.width() * 0.1, r.top()), QPointF(r.center().x() + r.width() * 0.1, r.bottom()));
    g.setColorAt(0, SheetLook::white(0.62));
    g.setColorAt(0.45, AppTheme::alpha(AppTheme::colors().popoverCream, 0.40));
    g.setColorAt(1, AppTheme::alpha(AppTheme::colors().sand, 0.50));
    p.fillRect(r, g);
    p.setClipping(false);
    // The 1.5 wide stroke is inset by half its width so that its outer edge meets the card's
    // border, and the radius shrinks with it: 22 - 0.75 = 21.25. Clipping is off by now, so the
    // clip path does not cut into the stroke.
    strokeRounded(p, r.adjusted(0.75, 0.75, -0.75, -0.75), 21.25, SheetLook::white(0.95), 1.5);
    // The divider widgets only reserve a point of height in the layout. The card paints the lines
    // itself at their positions, 12 in from either end.
    for (QWidget* d : dividers_) {
      const QRect dr = d->geometry();
      p.fillRect(QRectF(dr.left() + 12, dr.top(), dr.width() - 24, 1), SheetLook::shade(0.08));
    }
  }

 private:
  int count_;
  // -1 means no row is highlighted, the state in which the menu opens.
  int active_ = -1;
  std::vector<PressFeedback*> rows_;
  std::vector<QWidget*> dividers_;
};

// Pointer entry moves the shared highlight. Leaving a row does not clear it, so the arrow keys
// carry on from the last hovered row.
void PopoverRowBody::enterEvent(QEnterEvent*) { card_->setActive(index_); }

// All positions are worked out left to right and mirrored only when drawn. In a row 224 wide the
// chip spans 12 to 44; right to left it spans 180 to 212. With chip and chevron the text runs from
// 56 to 224 - 12 - 15 - 8 = 189, leaving 133 before the title and line are elided.
void PopoverRowBody::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = AppTheme::colors();
  if (card_->active() == index_) fillRounded(p, rect(), 14, QColor(245, 238, 224));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  double start = 12;
  const double end = width() - 12;
  auto mirrored = [&](const QRectF& r) { return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r; };
  if (e_.glyph) {
    const QRectF chip = mirrored(QRectF(start, (height() - 32) / 2.0, 32, 32));
    fillRounded(p, chip, 10, SheetLook::fill(0.7));
    strokeRounded(p, chip.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, SheetLook::white(1), 1);
    LumoIcon::paint(p, chip, *e_.glyph, e_.danger ? c.danger : c.accent, 17, {}, layoutDirection());
    start += 32 + 12;
  }
  double textEnd = end;
  if (!e_.danger && !e_.dismisses) {
    LumoIcon::paint(p, mirrored(QRectF(end - 15, (height() - 15) / 2.0, 15, 15)), LumoGlyph::chevronNext, c.faint, 15, {},
                    layoutDirection());
    textEnd = end - 15 - 8;
  }
  const TextLayoutOptions o = SheetLook::oneLine();
  const TextStyle title = AppType::style(500, 16, e_.danger ? c.danger : c.inkText);
  const TextStyle line = AppType::style(400, 12.5, c.muted);
  // A very narrow row could leave less than nothing between chip and chevron; the text width then
  // stops at zero.
  const double w = std::max(0.0, textEnd - start);
  const double total = title.lineHeight() + (e_.line ? line.lineHeight() : 0);
  double y = (height() - total) / 2;
  QFontMetricsF tm(title.font);
  drawText(p, mirrored(QRectF(start, y, w, title.lineHeight())), title, tm.elidedText(e_.label, Qt::ElideRight, w), o);
  if (e_.line) {
    y += title.lineHeight();
    QFontMetricsF lm(line.font);
    drawText(p, mirrored(QRectF(start, y, w, line.lineHeight())), line, lm.elidedText(*e_.line, Qt::ElideRight, w), o);
  }
}

}  // namespace

// Turns the anchor into navigator coordinates, works out the card's place from its computed height
// and awaits the pushed route. A view in at.anchor wins over a point in at.atGlobal; with neither,
// the global origin is used.
QCoro::Task<std::optional<int>> showGlassPopoverMenu(QWidget* context, std::vector<PopoverEntry> entries,
                                                     PopoverAnchor at) {
  pobi::Navigator* nav = pobi::Navigator::of(context);
  QRectF anchor;
  if (at.anchor) {
    // mapTo requires the navigator to be an ancestor of the anchor view.
    anchor = QRectF(QRect(at.anchor->mapTo(nav, QPoint(0, 0)), at.anchor->size()));
  } else {
    const QPointF local = nav->mapFromGlobal(at.atGlobal.value_or(QPointF()));
    anchor = QRectF(local, QSizeF(1, 1));
  }
  const double height = popoverHeightFor(entries);
  // A desktop window has no safe-area insets and no hinge: the area is the navigator.
  const PopoverPlace place = PopoverPlace::of(anchor, 0, 0, QSizeF(nav->size()), height);
  const PobiMotion motion = PobiMotion::of(context);
  FadeScaleTransition::Spec spec;
  spec.inMs = motion.overlay;
  spec.outMs = 150;
  spec.fade = Curves::easeOut();
  spec.grow = Curves::easeOutCubic();
  // Reduced motion starts at full size, so the card only fades in.
  spec.scaleFrom = motion.reduced ? 1.0 : 0.9;
  // Converts the -1 or 1 alignment into a 0 or 1 fraction of the card, making the corner nearest
  // the anchor the fixed point of the scaling.
  spec.anchor = QPointF(place.alignX < 0 ? 0 : 1, place.alignY < 0 ? 0 : 1);
  QWidget* card = new PopoverCard(entries);
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Dialog;
  options.name = QStringLiteral("glass-popover");
  options.dismissible = true;
  options.transition = new FadeScaleTransition(spec);
  // The height is rounded up so that a fraction cannot cut off the last row. The box is captured
  // by value and returned whatever size the route passes in, so the place worked out at opening
  // stays.
  const QRect box(int(std::lround(place.left)), int(std::lround(place.top)), int(PopoverPlace::kWidth), int(std::ceil(height)));
  options.place = [box](const QSize&, QWidget*) { return box; };
  // On a desktop window the barrier is invisible; elsewhere it is a faint dark tint with alpha 26
  // of 255.
  options.barrier = pobi::Desktop::of(context) ? QColor(0, 0, 0, 0) : QColor(26, 24, 20, 26);
  const pobi::RouteResult result = co_await nav->push(card, options);
  // The type check matters because toInt() returns 0 for a value it cannot convert, which would
  // read as the first row.
  if (!result || !result->isValid() || result->typeId() != QMetaType::Int) co_return std::nullopt;
  co_return result->toInt();
}

// ---- menu sheet

bool menuUsesPopover(bool desktop, bool pointerKnown, bool titled, const std::vector<MenuRow>& rows) {
  // A single row the popover cannot draw sends the whole menu to the sheet. For an empty list
  // all_of is true, so only the three flags decide.
  if (!desktop || !pointerKnown || titled) return false;
  return std::all_of(rows.begin(), rows.end(), [](const MenuRow& r) { return r.popoverDraws(); });
}

namespace {

// The leading square of a card. With neither glyph nor icon it paints nothing but keeps its fixed
// size, which is how reserveLead holds a blank column.
class DestinationWell : public QWidget {
 public:
  DestinationWell(const GlassDestinationCard::Options& o, double side, double radius)
      : glyph_(o.glyph), icon_(o.icon), danger_(o.danger), radius_(radius) {
    setFixedSize(int(side), int(side));
    full_ = o.line.has_value();
    // The caller's icon size counts only on a full card; a compact one uses 19 for a glyph and 20
    // for a toolkit icon.
    iconSize_ = full_ ? o.iconSize : (glyph_ ? 19 : 20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!glyph_ && !icon_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = AppTheme::colors();
    fillRounded(p, rect(), radius_, danger_ ? c.dangerWell : c.warmWell);
    const QColor colour = danger_ ? c.danger : c.accent;
    if (glyph_) {
      LumoIcon::paint(p, rect(), *glyph_, colour, iconSize_, {}, layoutDirection());
    } else {
      const QSize s{int(iconSize_), int(iconSize_)};
      QPixmap pm = icon_->pixmap(s, devicePixelRatioF());
      // The toolkit icon takes the row's colour.
      QPainter tint(&pm);
      // SourceIn keeps the pixmap's alpha and replaces its colour, so the icon's shape remains in
      // a single tint. The painter is ended before the pixmap is drawn below.
      tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
      tint.fillRect(pm.rect(), colour);
      tint.end();
      p.drawPixmap(QRectF((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_, iconSize_), pm, QRectF(pm.rect()));
    }
  }

 private:
  std::optional<LumoGlyph> glyph_;
  std::optional<QIcon> icon_;
  bool danger_;
  double radius_;
  bool full_ = false;
  double iconSize_ = 22;
};

class DestinationBody : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    GlassPanel::paintDecoration(p, rect(), this);
  }
};

}  // namespace

// Builds either a full card, when a line is given, or a compact one, and wraps it in a
// PressFeedback that handles taps. On a compact card the text starts at 12 + 40 + 13 = 65 with a
// lead column and at 12 + 6 = 18 without; on a full card with one it starts at 16 + 46 + 14 = 76.
GlassDestinationCard::GlassDestinationCard(Options o, QWidget* parent) : QWidget(parent), o_(std::move(o)) {
  const bool isFull = full();
  auto* body = new DestinationBody;
  auto* row = new QHBoxLayout(body);
  if (isFull)
    setStartEndMargins(body, row, QMargins(16, 16, 14, 16));
  else
    setStartEndMargins(body, row, QMargins(12, 9, 14, 9));
  row->setSpacing(0);
  body->setMinimumHeight(isFull ? 76 : 60);
  const bool lead = o_.glyph || o_.icon;
  const double side = isFull ? 46 : 40;
  if (lead || o_.reserveLead) {
    row->addWidget(new DestinationWell(o_, side, isFull ? 14 : 12), 0, Qt::AlignVCenter);
    row->addSpacing(isFull ? 14 : 13);
  } else {
    row->addSpacing(6);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  const bool danger = o_.danger;
  auto* title = SheetLook::keyedText(o_.label, [danger, isFull] {
    return AppType::style(600, isFull ? 17 : 16, danger ? AppTheme::colors().danger : AppTheme::colors().inkText, {},
                          isFull ? -0.17 : 0.0);
  });
  if (!o_.wrap) title->setNoWrap(true);
  texts->addWidget(title);
  if (o_.line) {
    texts->addSpacing(3);
    auto* line = SheetLook::keyedText(*o_.line, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    if (!o_.wrap) line->setNoWrap(true);
    texts->addWidget(line);
  }
  if (o_.wrap) {
    // A view, not a bare layout: an aligned layout gets its one-line height and a wrapped title
    // would run out of it, where an aligned view gets the height its width needs.
    auto* box = new QWidget;
    texts->setContentsMargins(0, 0, 0, 0);
    box->setLayout(texts);
    row->addWidget(box, 1, Qt::AlignVCenter);
  } else {
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);  // the title (and line) centred in the card's height
  }
  // Shared by both forms, as the tick stands before the chevron on a full card and last on a
  // compact one.
  auto tick = [&] {
    row->addSpacing(10);
    auto* t = new LumoIcon(LumoGlyph::tick, 18, AppTheme::colors().accent);
    t->setObjectName(QStringLiteral("destination-selected"));
    row->addWidget(t, 0, Qt::AlignVCenter);
  };
  if (isFull) {
    // The two gaps of 14 surround the optional tick. Unselected, the chevron follows 28 after the
    // text; selected, it follows 14 + 10 + 18 + 14 = 56 after it.
    row->addSpacing(14);
    if (o_.selected) tick();
    row->addSpacing(14);
    row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().accent, 2.0), 0, Qt::AlignVCenter);
  } else if (o_.selected) {
    tick();
  }
  press_ = new PressFeedback(body, PressKind::card);
  press_->setBorderRadius(isFull ? 22 : 20);
  // Without a handler an empty function is installed, so the press always has something callable.
  press_->setOnTap(o_.onTap ? o_.onTap : [] {});
  // Label and line are joined into one name, so "Move" with the line "To another day" reads as
  // "Move, To another day".
  press_->setAccessibleName(o_.line ? o_.label + QStringLiteral(", ") + *o_.line : o_.label);
  setAccessibleSelected(press_, o_.selected);
  if (!o_.key.isEmpty()) setObjectName(o_.key);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
}

QCoro::Task<std::optional<int>> showSheetMenuRows(QWidget* context, std::vector<MenuRow> rows,
                                                  std::optional<QString> title) {
  // The pointer position is read before any suspension, so it is the press known when the menu was
  // asked for.
  RecentTap::ensureListening();
  const std::optional<QPointF> down = RecentTap::lastDown();
  if (menuUsesPopover(pobi::Desktop::of(context), down.has_value(), title.has_value(), rows)) {
    std::vector<PopoverEntry> entries;
    for (const MenuRow& r : rows) {
      std::optional<LumoGlyph> glyph = r.glyph;
      // A destructive row without a glyph gets the bin. A row with only a toolkit icon cannot get
      // here, since popoverDraws rejects it. One entry is pushed per row in order, so the picked
      // index fits rows unchanged.
      if (!glyph && r.danger) glyph = LumoGlyph::trashBin;
      entries.push_back({r.label, glyph, r.line, r.danger, r.key, r.dismisses});
    }
    PopoverAnchor at;
    at.atGlobal = down;
    const std::optional<int> picked = co_await showGlassPopoverMenu(context, std::move(entries), at);
    co_return picked;
  }
  auto* w = new QWidget;
  QVBoxLayout* col = column(w, QStringLiteral("sheet-menu"));
  if (title) {
    col->addWidget(new GlassSheetHeader({.title = *title, .eyebrow = {}, .subtitle = {}, .glyph = {}, .closeKey = {}, .onClose = {}}));
    col->addSpacing(16);
  }
  // If one row has something to lead with, all of them reserve the column, so their labels line
  // up. A danger row counts even without glyph or icon, because it may be given the bin below.
  const bool reserve = std::any_of(rows.begin(), rows.end(), [](const MenuRow& r) { return r.glyph || r.icon || r.danger; });
  for (int i = 0; i < int(rows.size()); ++i) {
    const MenuRow& r = rows[std::size_t(i)];
    if (i > 0) col->addSpacing(10);
    GlassDestinationCard::Options o;
    o.label = r.label;
    o.line = r.line;
    o.glyph = r.glyph;
    // The row's own glyph comes first, then its toolkit icon, and the bin only for a danger row
    // with neither. The icon is passed on only without a glyph.
    if (!o.glyph && !r.icon && r.danger) o.glyph = LumoGlyph::trashBin;
    if (!o.glyph) o.icon = r.icon;
    o.iconSize = 22;
    o.danger = r.danger;
    o.selected = r.selected;
    o.wrap = r.wrap;
    o.reserveLead = reserve;
    o.key = r.key;
    o.onTap = [w, i] { popSheet(w, i); };
    col->addWidget(new GlassDestinationCard(o));
  }
  const pobi::RouteResult result = co_await showLiquidGlassSheetResult(context, w);
  if (!result || !result->isValid() || result->typeId() != QMetaType::Int) co_return std::nullopt;
  co_return result->toInt();
}

// ---- notice

QCoro::Task<void> showSheetNotice(QWidget* context, SheetNoticeAsk ask) {
  const AppLocalizations& l = uiTexts(context);
  auto* w = new QWidget;
  QVBoxLayout* col = column(w, QStringLiteral("sheet-notice"));
  col->addWidget(new GlassSheetHeader({.title = ask.title, .eyebrow = {}, .subtitle = {}, .glyph = {}, .closeKey = {}, .onClose = {}}));
  col->addSpacing(12);
  col->addWidget(messageView(ask.message, 1.5, QStringLiteral("sheet-notice-message")), 1);
  col->addSpacing(16);
  GlassSheetButton::Options ok;
  ok.label = l.commonOk();
  ok.primary = true;
  ok.onPressed = [w] { popSheet(w); };
  ok.key = QStringLiteral("sheet-notice-ok");
  col->addWidget(new GlassSheetButton(ok));
  co_await showLiquidGlassSheetResult(context, w);
}

// ---- prompt

PromptCheck checkPrompt(const QString& raw, const std::function<std::optional<QString>(const QString&)>& validate) {
  // Trimming comes first, so the validator and the caller see the same text: "  Milk " is checked
  // and returned as "Milk". Without a validator any text is accepted, even an empty one.
  PromptCheck c{raw.trimmed(), std::nullopt};
  if (validate) c.error = validate(c.text);
  return c;
}

namespace {

// The prompt's content, which closes its sheet with a string only through save(); its cancel and
// close buttons send no value. The localizations are used only during construction and are not
// stored.
class PromptContent : public QWidget {
 public:
  PromptContent(SheetPromptAsk ask, const AppLocalizations& l) : ask_(std::move(ask)) {
    QVBoxLayout* col = column(this, QStringLiteral("sheet-prompt"));
    col->addWidget(new GlassSheetHeader({.title = ask_.title,
                                         .eyebrow = ask_.eyebrow,
                                         .subtitle = ask_.body,
                                         .glyph = {},
                                         .closeKey = QStringLiteral("sheet-prompt-close"),
                                         .onClose = [this] { popSheet(this); }}));
    col->addSpacing(16);
    GlassTextBox::Options box;
    box.initial = ask_.initial;
    if (ask_.label) box.hint = storedWords(*ask_.label);
    box.autofocus = true;
    // The submitted string is ignored because save() reads the field itself, so Enter and the Save
    // button follow the same path.
    box.onSubmitted = [this](const QString&) { save(); };
    box.fieldKey = ask_.fieldKey.isEmpty() ? QStringLiteral("sheet-prompt-field") : ask_.fieldKey;
    box.keyboard = ask_.keyboardType;
    box.capitalization = ask_.capitalization;
    box.suffix = ask_.suffixText;
    box.lines = ask_.minLines;
    box_ = new GlassTextBox(box);
    auto* scroll = new ShrinkScroll(box_);
    scroll->setObjectName(QStringLiteral("sheet-prompt-scroll"));
    col->addWidget(new GlassScrollFade(scroll, scroll, true, true), 1);
    error_ = SheetLook::keyedText(QString(), [] { return AppType::style(500, 13, AppTheme::colors().danger); },
                   QStringLiteral("sheet-prompt-error"));
    auto* errorRow = new QWidget;
    auto* el = new QVBoxLayout(errorRow);
    setStartEndMargins(errorRow, el, QMargins(6, 8, 0, 0));
    el->addWidget(error_);
    errorRow_ = errorRow;
    // The whole row is hidden, not just the text, so that its top margin of 8 takes no room until
    // there is an error.
    errorRow_->hide();
    setLiveRegion(error_);
    col->addWidget(errorRow_);
    col->addSpacing(16);
    GlassSheetButton::Options cancel;
    cancel.label = l.commonCancel();
    cancel.onPressed = [this] { popSheet(this); };
    cancel.key = QStringLiteral("sheet-prompt-cancel");
    GlassSheetButton::Options saveButton;
    saveButton.label = ask_.confirmLabel.value_or(l.commonSave());
    saveButton.primary = true;
    saveButton.onPressed = [this] { save(); };
    saveButton.key = QStringLiteral("sheet-prompt-save");
    col->addLayout(buttonRow(new GlassSheetButton(cancel), new GlassSheetButton(saveButton)));
    // Any change of the field (its text or its cursor) clears a shown error.
    connect(box_, &GlassTextBox::edited, this, [this] {
      // isHidden() reports only the row's own hidden flag, so the test does not depend on whether
      // the sheet around it is on screen.
      if (errorRow_->isHidden()) return;
      errorRow_->hide();
      error_->setText(QString());
    });
  }

  // Closes with the trimmed text if it is accepted; otherwise the sheet stays open with the error
  // shown. The text and accessible name are set before the row appears and is announced, so the
  // announcement does not carry an earlier message.
  void save() {
    const PromptCheck c = checkPrompt(box_->text(), ask_.validate);
    if (!c.error) {
      popSheet(this, c.text);
      return;
    }
    error_->setText(*c.error);
    error_->setAccessibleName(*c.error);
    errorRow_->show();
    announce(error_);
  }

 private:
  SheetPromptAsk ask_;
  // These three are children in the widget tree, which owns them; the pointers are kept for save()
  // and the edit handler.
  GlassTextBox* box_;
  StyledText* error_;
  QWidget* errorRow_;
};

}  // namespace

QCoro::Task<std::optional<QString>> showSheetPrompt(QWidget* context, SheetPromptAsk ask) {
  const AppLocalizations& l = uiTexts(context);
  QWidget* content = new PromptContent(std::move(ask), l);
  const pobi::RouteResult result = co_await showLiquidGlassSheetResult(context, content);
  // An accepted empty text comes back as an empty string inside the optional, distinct from
  // nullopt for a prompt that was cancelled or closed. Callers should test the optional, not the
  // text.
  if (!result || !result->isValid() || result->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return result->toString();
}

}  // namespace app
