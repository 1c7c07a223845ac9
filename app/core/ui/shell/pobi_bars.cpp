/*
 * Builds the glass top bar and the bottom tab bar. The top bar assembles its row once, then
 * settles its leading slot, title spacing and title width when shown; a scroll offset slides and
 * fades the row while any strip below it moves up and stays. The bottom bar hands its tabs to an
 * inner widget that paints one highlight beneath the tab faces and drives it with a spring from
 * the old index to the new. The highlight's shape and the slots' places come from static functions
 * that work left to right, and the inner widget mirrors the results for right-to-left layouts when
 * placing and painting.
 */
#include "app/core/ui/shell/pobi_bars.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace app {

// ---------------------------------------------------------------------------------------------------
// The glass top bar

namespace {
// Runs `then` whenever the row's layout is asked to lay out again: an action that changed its size
// (a name pill whose name arrived) changes the title's room.
class LayoutWatch : public QObject {
 public:
  LayoutWatch(QWidget* watched, std::function<void()> then) : QObject(watched), then_(std::move(then)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) then_();
    // The event goes on, so the row's own layout still handles the request.
    return false;
  }

 private:
  std::function<void()> then_;
};
}  // namespace

PobiGlassAppBar::PobiGlassAppBar(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  // Has to come before build(), which creates the title from `title_`.
  if (options_.title) title_ = options_.title(uiTexts(this));
  setObjectName(QStringLiteral("pobi-top-glass"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  build();
}

bool PobiGlassAppBar::titleOnDetailSide(const QWidget* place) {
  DetailPane* pane = DetailPane::maybeOf(place);
  return pane && pane->deeper();
}

// The text scale counts from 1 to 1.6, so small text does not lower the row. A base of 56 at scale
// 1.3 gives 72.8; the result is capped at kRowAway, which must not be less than the base.
double PobiGlassAppBar::rowHeightOf(const QWidget* place, double textScale) {
  const double s = std::clamp(textScale, 1.0, 1.6);
  const double base = pobi::Desktop::of(place) && !titleOnDetailSide(place) ? 72 : 56;
  return std::clamp(base * s, base, kRowAway);
}

// Nine stops in steps of an eighth. dissolveColors runs the same loop, and paintEvent pairs the
// two by index, so their counts must stay equal.
std::vector<double> PobiGlassAppBar::dissolveStops() {
  std::vector<double> stops;
  for (int i = 0; i <= 8; ++i) stops.push_back(i / 8.0);
  return stops;
}

std::vector<QColor> PobiGlassAppBar::dissolveColors(const QColor& colour) {
  std::vector<QColor> out;
  // The page colour's opacity goes from 0.3 at the top to 0 at the lower edge. An ease-in curve
  // starts slowly, so most of the fading happens low in the bar.
  for (int i = 0; i <= 8; ++i) out.push_back(AppTheme::alpha(colour, 0.3 * (1 - Curves::easeIn().valueForProgress(i / 8.0))));
  return out;
}

double PobiGlassAppBar::topInsetOf(const PobiGlassAppBar* bar) { return bar ? bar->preferredHeight() : 0; }

bool PobiGlassAppBar::firstInPane() const {
  DetailPane* pane = DetailPane::maybeOf(this);
  if (!pane || !pane->deeper()) return false;
  pobi::Route* route = pobi::Route::of(this);
  return route && route->name() == QLatin1String(DetailPane::kPaneRouteName);
}

// Leaves the scroll offset out, unlike drawnHeight, so the room reserved for the bar does not
// change while the page scrolls.
double PobiGlassAppBar::preferredHeight() const {
  return rowHeight() + (options_.bottom ? kStrip : 0);
}

// A 56-high row at offset 20 still shows 36; from offset 56 on it shows 0.
double PobiGlassAppBar::visibleRow() const {
  const double r = rowHeight();
  return r - std::clamp(offset_, 0.0, r);
}

double PobiGlassAppBar::rowOpacity() const {
  const double r = rowHeight();
  return Curves::easeIn().valueForProgress(std::clamp(visibleRow() / r, 0.0, 1.0));
}

double PobiGlassAppBar::drawnHeight() const { return visibleRow() + (options_.bottom ? kStrip : 0); }

void PobiGlassAppBar::setScrollOffset(double offset) {
  // Overscroll above the top becomes 0, and everything past kRowAway becomes the same value. A
  // long scroll therefore stops moving and repainting the bar once the row is gone.
  offset = std::clamp(offset, 0.0, kRowAway);
  if (offset == offset_) return;
  offset_ = offset;
  place();
  update();
}

void PobiGlassAppBar::build() {
  row_ = new QWidget(this);
  row_->setObjectName(QStringLiteral("pobi-top-row"));
  auto* row = new QHBoxLayout(row_);
  // Margins as spacers: a layout's left and right margins do not swap sides in right to left.
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QWidget* leading = options_.leading;
  // A bar that tracks scrolling gets no back button of its own; otherwise one is made whenever the
  // caller gave no leading widget.
  if (!leading && !options_.tracksScroll) {
    auto* back = new PressFeedback(new LumoIcon(LumoGlyph::back, 24, AppTheme::colors().inkText), PressKind::pill);
    back->setObjectName(QStringLiteral("pobi-top-back"));
    back->setAccessibleName(uiTexts(this).commonBack());
    back->setFixedSize(44, 44);
    back->setOnTap([this] {
      // The signal goes out before the navigator is asked to pop. Where there is no navigator, the
      // signal is all that happens.
      emit backRequested();
      if (auto* nav = pobi::Navigator::maybeOf(this)) nav->maybePop();
    });
    leading = back;
  }
  // The leading button stands centred in its own slot at the start; the title keeps its spacing
  // from that slot, or from the start edge when there is no button.
  leadSlot_ = new QWidget;
  leadSlot_->setObjectName(QStringLiteral("pobi-top-leading"));
  leadSlot_->setFixedWidth(int(kLeadingWidth));
  auto* slot = new QHBoxLayout(leadSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  if (leading) slot->addWidget(leading, 0, Qt::AlignCenter);
  leadSlot_->setVisible(false);  // decided when shown
  row->addWidget(leadSlot_);
  // Kept as a member because showEvent changes its width once the bar's place is known; the row
  // layout owns it.
  titleGap_ = new QSpacerItem(int(options_.titleSpacing.value_or(16)), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  row->addItem(titleGap_);
  // A caller's own title view takes the place of the text title, and showTitle and keepTitleRoom
  // then have nothing to act on.
  if (options_.titleView) {
    row->addWidget(options_.titleView, 1);
  } else {
    addTitle(row);
  }
  for (QWidget* a : options_.actions) {
    row->addSpacing(4);
    row->addWidget(a);
  }
  // Actions keep a gap from the end edge; a title alone runs to the edge.
  if (!options_.actions.empty()) {
    row->addSpacing(16);
    new LayoutWatch(row_, [this] { keepTitleRoom(); });
  }
  // Parented to the bar, not the row, so it neither slides nor fades with the row; place()
  // positions it.
  if (options_.bottom) options_.bottom->setParent(this);
}

void PobiGlassAppBar::addTitle(QHBoxLayout* row) {
  // Given as a function because the style depends on where the bar stands, which may not be
  // settled while the bar is being built. On the desktop, a title on the detail side is small and
  // muted, any other is large.
  auto* title = new StyledText(title_, [this] {
    const bool d = pobi::Desktop::of(this);
    if (!d) return AppType::titleLarge();
    if (titleOnDetailSide(this)) return AppType::style(600, 15, AppTheme::colors().muted, 1.2);
    return AppType::style(600, 28, {}, 1.15, -0.56);
  });
  title->setObjectName(QStringLiteral("pobi-top-title"));
  // Scaled to fit by a caller, it stays readable: past the smallest size it wraps or is cut.
  title->setShrinkFloor(AppType::kSmallestSize);
  title->setNoWrap(true);
  title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  if (options_.titleTap) {
    // The title and its chevron are one tap target that hugs the text; the rest of the row stays free.
    auto* face = new QWidget;
    auto* l = new QHBoxLayout(face);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    l->addWidget(title, 1);
    auto* chevron = new DirectionalChevron;
    chevron->setObjectName(QStringLiteral("pobi-top-title-chevron"));
    l->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* tap = new PressFeedback(face, PressKind::pill);
    // showTitle looks the tap target up by this name to renew its accessible name, so the key must
    // stay the object's name.
    tap->setObjectName(options_.titleTap->key);
    tap->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    tap->setOnTap(options_.titleTap->onTap);
    tap->setAccessibleName(title_);
    setAccessibleRole(tap, QAccessible::Button);
    row->addWidget(tap, 1);
    row->addStretch(0);
  } else {
    row->addWidget(title, 1);
  }
}

void PobiGlassAppBar::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  const AppLocalizations& t = uiTexts(this);
  if (auto* back = row_->findChild<PressFeedback*>(QStringLiteral("pobi-top-back")))
    back->setAccessibleName(t.commonBack());
  // The title option is a function of the texts, so it is simply called again for the new
  // language.
  if (options_.title) showTitle(options_.title(t));
}

void PobiGlassAppBar::showTitle(const QString& title) {
  if (title == title_ || options_.titleView) return;
  title_ = title;
  if (auto* text = row_->findChild<StyledText*>(QStringLiteral("pobi-top-title"))) text->setText(title);
  if (options_.titleTap)
    if (auto* tap = row_->findChild<PressFeedback*>(options_.titleTap->key)) tap->setAccessibleName(title);
  // A new text has a new natural width, so the minimum set for the old title no longer fits.
  keepTitleRoom();
}

void PobiGlassAppBar::showEvent(QShowEvent*) {
  // Where the bar stands decides its leading button and title spacing, known once it is shown.
  const bool first = firstInPane();
  bool lead = false;
  // The built-in back button needs a route that is not modal and is not the first in its pane. A
  // caller's leading widget needs no route and is hidden only on a pane's first page.
  if (row_->findChild<PressFeedback*>(QStringLiteral("pobi-top-back"))) {
    pobi::Route* route = pobi::Route::of(this);
    lead = !options_.tracksScroll && !first && route && !route->isModal();
  } else {
    lead = options_.leading && !first;
  }
  leadSlot_->setVisible(lead);
  titleGap_->changeSize(first ? 24 : int(options_.titleSpacing.value_or(16)), 0, QSizePolicy::Fixed,
                        QSizePolicy::Minimum);
  // Changing a spacer's size does not notify the layout that holds it; without this the old gap
  // would stay.
  row_->layout()->invalidate();
  updateGeometry();
  keepTitleRoom();
  place();
}

void PobiGlassAppBar::place() {
  const double r = rowHeight();
  const double visible = visibleRow();
  row_->setVisible(visible > 0);
  // The row keeps its full height and moves up instead of shrinking, so its contents are not
  // squeezed: 56 high with 36 visible puts it at y -20.
  row_->setGeometry(0, int(std::round(visible - r)), width(), int(r));
  const double opacity = rowOpacity();
  // The effect exists only while the row is partly faded. Setting null deletes it, so a fully
  // visible row is painted directly, without an offscreen pass.
  if (opacity < 1) {
    auto* e = qobject_cast<QGraphicsOpacityEffect*>(row_->graphicsEffect());
    if (!e) {
      e = new QGraphicsOpacityEffect(row_);
      row_->setGraphicsEffect(e);
    }
    e->setOpacity(opacity);
  } else {
    row_->setGraphicsEffect(nullptr);
  }
  if (options_.bottom) options_.bottom->setGeometry(0, int(std::round(visible)), width(), int(kStrip));
}

void PobiGlassAppBar::resizeEvent(QResizeEvent*) {
  updateGeometry();
  keepTitleRoom();
  place();
}

void PobiGlassAppBar::keepTitleRoom() {
  // A title scaled to fit keeps up to 60 % of what the fixed pieces leave, so an action that can
  // shrink (a name pill) gives way before the title drops to an unreadable size.
  auto* title = row_->findChild<StyledText*>(QStringLiteral("pobi-top-title"));
  QLayout* row = row_->layout();
  // Applies only to a shrinking title standing directly in a row with actions. Inside a tap target
  // the title is not an item of this layout, so indexOf gives -1.
  if (!title || !title->shrinksToFit() || options_.actions.empty() || row->indexOf(title) < 0) return;
  int others = 0;
  for (int i = 0; i < row->count(); ++i)
    if (QLayoutItem* item = row->itemAt(i); item->widget() != title) others += item->minimumSize().width();
  // With a bar 400 wide and 200 taken by the rest, the title may claim 120; one that needs just 90
  // claims 90.
  const int want = std::min(title->sizeHint().width(), int(std::max(0, width() - others) * 0.6));
  // A new minimum raises a layout request, which LayoutWatch sends straight back here. The
  // comparison is what ends that loop.
  if (title->minimumWidth() != want) title->setMinimumWidth(want);
}

void PobiGlassAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double h = drawnHeight();
  if (h <= 0) return;
  // The gradient spans the drawn height, so it always fades out at the visible lower edge, also
  // while the row slides away.
  QLinearGradient g(0, 0, 0, h);
  const auto stops = dissolveStops();
  const auto colours = dissolveColors(AppTheme::colors().page);
  for (size_t i = 0; i < stops.size(); ++i) g.setColorAt(stops[i], colours[i]);
  p.fillRect(QRectF(0, 0, width(), h), g);
}

// ---------------------------------------------------------------------------------------------------
// The bottom bar

// One tab slot's face: glyph, badge and label.
class PobiNavSlotFace : public QWidget {
 public:
  PobiNavSlotFace(PobiNavItem item, bool selected) : item_(std::move(item)), selected_(selected) {
    // Clicks pass through to the PressFeedback around the face, which handles the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setSelected(bool s) {
    selected_ = s;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QColor colour = selected_ ? c.deepBrass : c.barGrey;
    const TextStyle label = AppType::style(selected_ ? 600 : 500, 11, colour, 1.1);
    const double labelH = label.lineHeight();
    // Glyph 22, gap 3 and one label line are centred as a block; the text's offset of 25 below is
    // the glyph plus the gap.
    const double total = 22 + 3 + labelH;
    const double top = (height() - total) / 2;
    const QRectF icon(width() / 2.0 - 11, top, 22, 22);
    LumoIcon::paint(p, icon, item_.glyph, colour, 22, selected_ ? std::optional<double>(1.8) : std::nullopt,
                    layoutDirection());
    if (item_.badge > 0) {
      const QString n = QString::number(item_.badge);
      const TextStyle bs = AppType::style(700, 10, c.onInk, 1.0);
      // At least as wide as it is high, so one digit gives a circle; a count 14 wide gives a pill
      // of 22.
      const double bw = std::max(16.0, textWidth(bs, n) + 8);
      const QRectF badge(icon.center().x() + 4, icon.top() - 4, bw, 16);
      fillRounded(p, badge, 8, c.danger);
      TextLayoutOptions o;
      o.wrap = false;
      o.align = Qt::AlignCenter;
      drawText(p, badge, bs, n, o);
    }
    const QRectF text(2, top + 25, width() - 4, labelH);
    const double natural = textWidth(label, item_.label);
    p.save();
    // A label too wide for its slot is scaled about its centre instead of being cut: 100 wide in
    // 80 gives a factor of 0.8. It is laid out at its natural width, which the scaling brings down
    // to the slot's.
    if (natural > text.width()) {
      const double k = text.width() / natural;
      p.translate(text.center());
      p.scale(k, k);
      p.translate(-text.center());
    }
    TextLayoutOptions o;
    o.wrap = false;
    o.align = Qt::AlignHCenter | Qt::AlignTop;
    drawText(p, QRectF(text.center().x() - std::max(natural, text.width()) / 2, text.top(),
                       std::max(natural, text.width()), labelH),
             label, item_.label, o);
    p.restore();
  }

 private:
  PobiNavItem item_;
  bool selected_;
};

// Holds the tab buttons and the travelling highlight. `from_` and `to_` are slot indexes and the
// spring's value runs from 0 to 1 between them, so position() can be fractional or start from a
// move cut short.
class PobiBottomBar::Slots : public QWidget {
 public:
  Slots(PobiBottomBar* bar) : QWidget(bar), bar_(bar) {
    spring_ = new SpringAnimation(this);
    connect(spring_, &SpringAnimation::valueChanged, this, [this] { update(); });
    // With both ends equal, position() gives the current index whatever the spring's value is. The
    // bar must have set `index_` before creating this.
    from_ = to_ = bar->index_;
  }
  // Throws away every button and builds new ones, so pointers to old slots or faces are invalid
  // afterwards. The two lists are filled together and share the tab's index.
  void rebuild() {
    qDeleteAll(slots_);
    slots_.clear();
    faces_.clear();
    for (int i = 0; i < int(bar_->items_.size()); ++i) {
      auto* face = new PobiNavSlotFace(bar_->items_[i], i == bar_->index_);
      auto* press = new PressFeedback(face, PressKind::pill, this);
      press->setPressedScale(0.94);
      press->setPressedOpacity(0.7);
      press->setObjectName(QStringLiteral("pobi-bar-slot-%1").arg(i));
      press->setAccessibleName(bar_->items_[i].label);
      setAccessibleSelected(press, i == bar_->index_);
      press->setOnTap([this, i] {
        // Tapping the current tab gives no tick but still calls the handler. The highlight does
        // not move from here; it waits for setIndex.
        if (i != bar_->index_) AppHaptics::tick();
        if (bar_->onTap_) bar_->onTap_(i);
      });
      // Children added to a parent already on screen stay hidden until shown, as happens when the
      // items are replaced later.
      press->show();
      slots_.push_back(press);
      faces_.push_back(face);
    }
    place();
  }
  void moveTo(int index) {
    const double velocity = spring_->state() == QAbstractAnimation::Running ? spring_->velocity() : 0;
    // Read before `to_` and the spring change, since it depends on both. Halfway from 0 to 2 it is
    // 1, so a new move to 0 starts at 1 without a jump, and the spring keeps its speed.
    from_ = position();
    to_ = index;
    if (PobiMotion::isReduced()) {
      // With reduced motion the value goes straight to 1, which puts the highlight at the new tab.
      spring_->setValueNow(1);
    } else {
      spring_->run(0, 1, velocity);
    }
    for (int i = 0; i < int(faces_.size()); ++i) {
      faces_[i]->setSelected(i == index);
      setAccessibleSelected(slots_[i], i == index);
    }
  }
  [[nodiscard]] double t() const { return spring_->value(); }
  [[nodiscard]] double position() const { return from_ + (to_ - from_) * t(); }
  [[nodiscard]] std::vector<QRectF> rects() const {
    return PobiBottomBar::slotRects(int(slots_.size()), width(), height());
  }
  [[nodiscard]] QRectF highlight() const {
    return PobiBottomBar::highlightRect(rects(), position(), t(), width(), height());
  }
  [[nodiscard]] bool animating() const { return spring_->state() == QAbstractAnimation::Running; }
  void place() {
    const auto r = rects();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < int(slots_.size()); ++i) {
      QRectF g = r[i];
      // Mirrors the slot: in a width of 300, one from 0 to 100 moves to 200 to 300. paintEvent has
      // to mirror the highlight in the same way, or it would sit under the wrong tab.
      if (rtl) g.moveLeft(width() - g.right());
      slots_[i]->setGeometry(g.toAlignedRect());
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // A parent paints before its children, so the highlight lies beneath the glyphs and labels.
  void paintEvent(QPaintEvent*) override {
    if (slots_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF h = highlight();
    if (layoutDirection() == Qt::RightToLeft) h.moveLeft(width() - h.right());
    const AppColorRoles& c = AppTheme::colors();
    paintShadows(p, h, kIndicatorRadius, softShadow(this, {{AppTheme::alpha(c.shadeBrown, 0.078), {0, 2}, 6, 0}}));
    fillRounded(p, h, kIndicatorRadius, c.tabHighlight);
    strokeRounded(p, h, kIndicatorRadius, AppTheme::alpha(QColor(255, 255, 255), 0.7), 1);
  }

 private:
  PobiBottomBar* bar_;
  SpringAnimation* spring_;
  double from_ = 0, to_ = 0;
  std::vector<PressFeedback*> slots_;
  std::vector<PobiNavSlotFace*> faces_;
  friend class PobiBottomBar;
};

PobiBottomBar::PobiBottomBar(std::vector<PobiNavItem> items, int index, std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), index_(index), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("pobi-bottom-bar"));
  ToastHost::standAbove(this);  // the page's foot: toasts float above it
  const AppColorRoles& c = AppTheme::colors();
  GlassLook look;
  look.radius = Corners::all(30);
  look.tint = AppTheme::alpha(c.glassTint, 0.5);
  look.liteColor = c.glassCream;
  look.blur = 10;
  look.shadows = {{AppTheme::alpha(c.shadeBrown, 0.16), {0, 10}, 26, 0}};
  look.lens = 1.06;
  look.rim = true;
  look.rimStrength = 1;
  glass_ = new GlassSurface(look, this);
  slots_ = new Slots(this);
  // Moved from the bar into the glass surface, so the slots reach the bar through `bar_`, not
  // through their parent.
  slots_->setParent(glass_);
  slots_->setObjectName(QStringLiteral("pobi-bar-slots"));
  auto* indicator = new QWidget(slots_);
  indicator->setObjectName(QStringLiteral("pobi-bar-indicator"));
  indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
  indicator->hide();  // a marker: the highlight itself is painted by the slots
  slots_->rebuild();
  setFixedHeight(int(std::ceil(barHeight())));
}

void PobiBottomBar::setIndex(int index) {
  // Repeating the current index must not restart a spring that is still running.
  if (index == index_) return;
  index_ = index;
  slots_->moveTo(index);
}

void PobiBottomBar::setItems(std::vector<PobiNavItem> items) {
  items_ = std::move(items);
  slots_->rebuild();
}

QRectF PobiBottomBar::highlight() const {
  QRectF h = slots_->highlight();
  return h.translated(slots_->mapTo(this, QPoint(0, 0)));
}

bool PobiBottomBar::animating() const { return slots_->animating(); }

// At scale 1 the slot is 52 high. Scale 1.6 adds 6.6 * 1.1 and gives 59.26, and larger scales add
// no more; scale 0.8 gives 49.58.
double PobiBottomBar::slotHeight(double textScale) {
  const double s = std::min(textScale, 1.6);  // a smaller text scale makes the slot lower too
  return (11 * s - 11) * 1.1 + 52;
}

// Divides the width evenly, or parts the slots around a hinge given as its left and right edges.
// Four slots in 400 with a hinge from 190 to 210 become two of 89 ending at 178 and two of 89
// starting at 222.
std::vector<QRectF> PobiBottomBar::slotRects(int count, double width, double height,
                                             std::optional<std::pair<double, double>> hinge) {
  std::vector<QRectF> out;
  if (count <= 0) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(i * width / count, 0, width / count, height);
  // A hinge wholly outside the bar leaves the even split.
  if (!hinge || hinge->second <= 0 || hinge->first >= width) return out;
  int before = 0;
  for (const QRectF& r : out)
    if (r.center().x() < hinge->first) ++before;
  // With all slot centres on one side there is nothing to part.
  if (before == 0 || before == count) return out;
  const double leftEnd = std::clamp(hinge->first - 12, 0.0, width);
  const double rightStart = std::clamp(hinge->second + 12, 0.0, width);
  for (int i = 0; i < before; ++i) out[i] = QRectF(i * leftEnd / before, 0, leftEnd / before, height);
  const int after = count - before;
  const double span = width - rightStart;
  for (int i = 0; i < after; ++i) out[before + i] = QRectF(rightStart + i * span / after, 0, span / after, height);
  return out;
}

QRectF PobiBottomBar::highlightRect(const std::vector<QRectF>& rects, double position, double t, double barWidth,
                                    double slotHeight) {
  if (rects.empty()) return {};
  const double tt = std::clamp(t, 0.0, 1.0);
  // 1 at both ends of a move and 0 halfway. The highlight is therefore stretched most in the
  // middle: a slot of 100 by 52 becomes 145 by 45.76 there, and is back to its own size on
  // arrival.
  const double b = std::abs(2 * tt - 1);
  const int last = int(rects.size()) - 1;
  // Position 1.25 mixes slots 1 and 2 with a quarter of the second. Clamping keeps a spring that
  // overshoots, or an index beyond the last slot, within the list.
  const int lo = std::clamp(int(std::floor(position)), 0, last);
  const int hi = std::clamp(int(std::ceil(position)), 0, last);
  const double f = std::clamp(position - std::floor(position), 0.0, 1.0);
  auto mix = [f](double a, double c) { return a + (c - a) * f; };
  const QRectF r(mix(rects[lo].left(), rects[hi].left()), 0, mix(rects[lo].width(), rects[hi].width()), slotHeight);
  const double w = r.width() * (1 + 0.45 * (1 - b));
  const double h = slotHeight * (1 - 0.12 * (1 - b));
  double x;
  // Centres a highlight that fills the bar; this also keeps the division below from meeting a zero
  // width.
  if (rects.size() == 1 || barWidth <= w) {
    x = (barWidth - w) / 2;
  } else {
    // Works out as the centre less half the width, held inside the bar. In a bar of 300, a
    // highlight of 120 centred on 50 would start at -10 and is held at 0.
    const double align = std::clamp((r.center().x() - w / 2) / (barWidth - w) * 2 - 1, -1.0, 1.0);
    x = (align + 1) / 2 * (barWidth - w);
  }
  return {x, 0, w, h};
}

QRectF PobiBottomBar::frameIn(const QRectF& shell, double bottomInset) {
  const double h = slotHeight() + 2 * kPadding;
  // The bar may reach 14 into the bottom inset but stays at least 8 above the shell's edge: an
  // inset of 34 gives 20, none gives 8.
  const double bottom = std::max(8.0, bottomInset - 14);
  return {shell.left() + kSideGap, shell.bottom() - bottom - h, shell.width() - 2 * kSideGap, h};
}

void PobiBottomBar::resizeEvent(QResizeEvent*) {
  glass_->setGeometry(rect());
  // These are the glass surface's coordinates; they match the bar's because the glass fills it
  // from its origin.
  slots_->setGeometry(QRectF(kPadding, kPadding, width() - 2 * kPadding, slotHeight()).toAlignedRect());
}

}  // namespace app
