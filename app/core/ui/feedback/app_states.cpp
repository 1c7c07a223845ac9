/*
 * Builds the views a screen shows in place of its content: empty, failed, a retry row and loading
 * placeholders. AsyncView swaps one current view for the next and gives AppErrorState its stored
 * retry function and the failure, whose text decides between the offline wording and the caller's
 * message. Empty and error states fill a column and pass it to centred(), which wraps it in a
 * scroll area. The placeholders collect their blocks in a path and hand it to a Sweep after the
 * plain fill. Texts are looked up while a view is built, so new words need a new view.
 */
#include "app/core/ui/feedback/app_states.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/net/offline.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/sweep.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {


// Both styles are functions rather than constants, so that theme values such as the muted colour
// are read at each call.
TextStyle stateTitle() { return AppType::style(600, 20, {}, {}, -0.2); }
TextStyle stateLine() { return AppType::style(400, 14.5, AppTheme::colors().muted, 1.5); }

// The empty and error states' column: centred with 32 of padding, scrolling when taller than the space.
void centred(QWidget* owner, QVBoxLayout* column) {
  auto* scroll = new QScrollArea(owner);
  scroll->setFrameShape(QFrame::NoFrame);
  // The inner widget grows to the viewport, which gives the two equal stretches room to centre the
  // column. When the column is taller than the space, the stretches shrink to nothing and the area
  // scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(32, 32, 32, 32);
  v->addStretch(1);
  // Nesting the column reparents its widgets to the inner one, including a tile that was created
  // with the owner as parent. Texts made without a parent get their owner here.
  v->addLayout(column);
  v->addStretch(1);
  scroll->setWidget(inner);
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

// The 64-point tile of the empty and error states.
class StateTile : public QWidget {
 public:
  StateTile(LumoGlyph glyph, double glyphSize, std::optional<double> stroke, bool danger, QWidget* parent)
      : QWidget(parent), glyph_(glyph), glyphSize_(glyphSize), stroke_(stroke), danger_(danger) {
    // The widget is 64 + 2 * 16 = 96 on a side, because painting is clipped to the widget and the
    // shadow falls outside the 64-point tile. Callers take the extra 16 off the gap below.
    setFixedSize(64 + 2 * kRoom, 64 + 2 * kRoom);
  }
  // Drawn size relative to 64 points; the layout size stays the same. Whoever changes it must call
  // update() as well, since a plain field triggers no repaint.
  double scale = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF tile(kRoom, kRoom, 64, 64);
    // Moving to the centre, scaling and moving back makes the tile grow around its middle instead
    // of its top left corner.
    p.translate(tile.center());
    p.scale(scale, scale);
    p.translate(-tile.center());
    // The danger tile is a flat tint with neither shadow nor border, so it returns before those
    // are painted.
    if (danger_) {
      fillRounded(p, tile, 19, AppTheme::alpha(c.danger, 0.08));
      LumoIcon::paint(p, tile, glyph_, c.danger, glyphSize_, stroke_, layoutDirection());
      return;
    }
    paintShadows(p, tile, 19, softShadow(this, {{AppTheme::alpha(c.shadeBrown, 0.08), {0, 3}, 14, 0}}));
    fillRounded(p, tile, 19, c.surface);
    strokeRounded(p, tile, 19, c.hairline, 1);
    LumoIcon::paint(p, tile, glyph_, c.accent, glyphSize_, stroke_, layoutDirection());
  }

 private:
  static constexpr int kRoom = 16;  // for the shadow
  LumoGlyph glyph_;
  double glyphSize_;
  std::optional<double> stroke_;
  bool danger_;
};

StyledText* centredText(const QString& text, StyledText::StyleFn style) {
  auto* t = new StyledText(text, std::move(style));
  t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return t;
}

// A full-width view that never grows past 420.
QWidget* capped(QWidget* w) {
  // Keeps the vertical policy the view came with and returns the same pointer, so the call can sit
  // inside addWidget.
  w->setMaximumWidth(420);
  w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
  return w;
}

}  // namespace

QString toString(AsyncLoadingShape shape) {
  return shape == AsyncLoadingShape::cards ? QStringLiteral("AsyncLoadingShape.cards")
                                           : QStringLiteral("AsyncLoadingShape.rows");
}

// ---------------------------------------------------------------------------------------------------

bool AppErrorState::looksOfflineText(const QString& text) {
  // A plain substring test on lowercased text: "Connection reset" counts as offline, "Bad format"
  // does not. The words are English, so a translated failure text without them is not recognised.
  const QString t = text.toLower();
  return t.contains(QLatin1String("socket")) || t.contains(QLatin1String("network")) ||
         t.contains(QLatin1String("failed host lookup")) || t.contains(QLatin1String("connection"));
}

bool AppErrorState::looksOffline(std::exception_ptr error) {
  // Without an error there is no text to judge, so the state keeps the caller's message.
  if (!error) return false;
  return looksOfflineText(failureText(error));
}

AppEmptyState::AppEmptyState(const QString& title, std::optional<QString> line, std::optional<LumoGlyph> glyph,
                             QWidget* action, bool celebrate, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("app-empty-state"));
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  // Celebrating overrides a glyph the caller gave; otherwise a missing glyph falls back to the
  // archive one. The explicit 1.9 stroke goes with the tick, and other glyphs leave the stroke
  // unset.
  auto* tile = new StateTile(celebrate ? LumoGlyph::tickBold : glyph.value_or(LumoGlyph::archive), 28,
                             celebrate ? std::optional<double>(1.9) : std::nullopt, false, this);
  tile->setObjectName(QStringLiteral("app-empty-tile"));
  column->addWidget(tile, 0, Qt::AlignHCenter);
  if (celebrate) {
    tile->setProperty("celebrate", true);
    auto* wrapper = tile;  // the tile itself carries the celebrate key's animation
    wrapper->setAccessibleName(QStringLiteral("empty-celebrate"));
    // With reduced motion the tile keeps its initial scale of 1 and no animation is made.
    // Otherwise 0.85 is set before the start, so the tile does not first appear at full size.
    if (!PobiMotion::isReduced()) {
      tile->scale = 0.85;
      auto* grow = new QVariantAnimation(tile);
      grow->setObjectName(QStringLiteral("empty-celebrate"));
      grow->setStartValue(0.85);
      grow->setEndValue(1.0);
      grow->setDuration(450);
      grow->setEasingCurve(Curves::easeOutBack());
      // The tile is both the animation's parent and the connection's context, so a view closed
      // halfway takes the animation with it and the lambda cannot run on a deleted tile.
      connect(grow, &QVariantAnimation::valueChanged, tile, [tile](const QVariant& v) {
        tile->scale = v.toDouble();
        tile->update();
      });
      grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }
  // The tile widget already has 16 points of empty room under the drawn tile, so adding 2 leaves
  // 18 between the tile and the title.
  column->addSpacing(18 - 16);
  column->addWidget(centredText(title, stateTitle));
  // A line of nothing but spaces counts as no line, so it leaves no gap under the title either.
  if (line && !line->trimmed().isEmpty()) {
    column->addSpacing(8);
    column->addWidget(centredText(line->trimmed(), stateLine));
  }
  // The action is optional; once laid out it belongs to this state and is deleted with it.
  if (action) {
    column->addSpacing(22);
    column->addWidget(capped(action), 0, Qt::AlignHCenter);
  }
  centred(this, column);
}

double AppEmptyState::tileScale() const {
  // The search goes through all descendants, because centred() has moved the tile into the scroll
  // area. The cast relies on the name being given to a StateTile; without a match the result is
  // the resting scale of 1.
  auto* tile = findChild<QWidget*>(QStringLiteral("app-empty-tile"));
  return tile ? static_cast<StateTile*>(tile)->scale : 1.0;
}

AppErrorState::AppErrorState(const QString& message, std::function<void()> retry, std::exception_ptr error,
                             QWidget* parent)
    : QWidget(parent), offline_(looksOffline(error)) {
  setObjectName(QStringLiteral("app-error-state"));
  const AppLocalizations& l = uiTexts(this);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  // offline_ was settled in the initialiser list, before any view is built, and picks the glyph,
  // both texts and the strip below, so these agree with each other.
  auto* tile = new StateTile(offline_ ? LumoGlyph::wifiOff : LumoGlyph::alertCircle, 30, std::nullopt, true, this);
  tile->setObjectName(QStringLiteral("error-state-tile"));
  column->addWidget(tile, 0, Qt::AlignHCenter);
  column->addSpacing(18 - 16);
  // When offline, the caller's message is dropped in favour of the common offline title.
  auto* title = centredText(offline_ ? l.commonOffline() : message, stateTitle);
  title->setObjectName(QStringLiteral("error-state-title"));
  column->addWidget(title);
  column->addSpacing(8);
  auto* line = centredText(offline_ ? l.errorOfflineCheck() : l.errorGenericBody(), stateLine);
  line->setObjectName(QStringLiteral("error-state-line"));
  column->addWidget(line);
  // An empty retry function means no button at all, unlike InlineRetry, which keeps a disabled
  // one.
  if (retry) {
    column->addSpacing(22);
    auto* button = new StateActionButton(l.commonRetry(), std::move(retry), LumoGlyph::refresh);
    button->setObjectName(QStringLiteral("error-state-retry"));
    column->addWidget(capped(button), 0, Qt::AlignHCenter);
  }
  if (offline_) {
    column->addSpacing(16);
    class Strip : public QWidget {
     public:
      using QWidget::QWidget;

     protected:
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        fillRounded(p, rect(), 14, AppTheme::colors().surface);
        strokeRounded(p, rect(), 14, AppTheme::colors().hairline, 1);
      }
    };
    auto* strip = new Strip;
    strip->setObjectName(QStringLiteral("error-offline-safe"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new LumoIcon(LumoGlyph::lock, 18, AppTheme::colors().accent), 0, Qt::AlignTop);
    row->addWidget(new StyledText(l.errorOfflineSafe(), [] { return AppType::style(400, 13.5); }), 1);
    column->addWidget(capped(strip), 0, Qt::AlignHCenter);
  }
  centred(this, column);
}

StateActionButton::StateActionButton(const QString& label, std::function<void()> action, LumoGlyph glyph,
                                     QWidget* parent)
    : QWidget(parent) {
  class Pill : public QWidget {
   public:
    Pill(const QString& label, LumoGlyph glyph) : label_(label), glyph_(glyph) {
      setFixedHeight(54);
      // The pill is just the picture of the button: mouse events pass through it to the
      // PressFeedback around it, which runs the action.
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const AppColorRoles& c = AppTheme::colors();
      fillRounded(p, rect(), 27, c.ink);
      const TextStyle s = AppType::style(600, 16, c.onInk);
      const double tw = textWidth(s, label_);
      double total = 19 + 10 + tw;
      // A label too long for the pill is scaled down together with its icon, leaving 16 points
      // free on either side. With a width of 200 and a text of 181, the total is 210 against 168
      // available, so k is 0.8.
      const double k = total > width() - 32 ? (width() - 32) / total : 1.0;
      p.translate(rect().center());
      p.scale(k, k);
      p.translate(-QPointF(rect().center()));
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      // Positions are worked out at full size, since the painter already scales around the centre.
      // For width 300 and text 100 the total is 129 and left is 85.5: the icon stands at 85.5 and
      // the text at 114.5, or right to left the text at 85.5 and the icon at 195.5.
      const double left = (width() - total) / 2;
      const QRectF icon(rtl ? left + tw + 10 : left, (height() - 19) / 2.0, 19, 19);
      LumoIcon::paint(p, icon, glyph_, c.gold, 19);
      const QRectF text(rtl ? left : left + 29, 0, tw + 1, height());
      TextLayoutOptions o;
      o.wrap = false;
      o.align = Qt::AlignLeft | Qt::AlignVCenter;
      drawText(p, text, s, label_, o);
    }

   private:
    QString label_;
    LumoGlyph glyph_;
  };
  auto* press = new PressFeedback(new Pill(label, glyph), PressKind::pill, this);
  press->setOnTap(std::move(action));
  press->setAccessibleName(label);
  press->setObjectName(QStringLiteral("state-action-press"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(press);
  setMaximumWidth(420);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Focus given to this outer widget goes on to the press view, which is the part that can be
  // activated.
  setFocusProxy(press);
}

// A detail from the caller switches off the offline test, so offline_ stays false and the message
// is kept as the title even for a network failure.
InlineRetry::InlineRetry(const QString& message, std::function<void()> retry, std::exception_ptr error,
                         std::optional<QString> detail, QWidget* parent)
    : QWidget(parent), offline_(!detail && error && AppErrorState::looksOffline(error)) {
  setObjectName(QStringLiteral("inline-retry-row"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setLiveRegion(this);
  const AppLocalizations& l = uiTexts(this);
  // With a detail line, the dot and the button line up with the top of the text; otherwise they
  // are centred on it, also when the offline hint adds a second line.
  const Qt::Alignment align = detail ? Qt::AlignTop : Qt::AlignVCenter;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  class Dot : public QWidget {
   public:
    Dot() { setFixedSize(30, 30); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::colors().dangerWell);
      p.drawEllipse(rect());
      LumoIcon::paint(p, rect(), LumoGlyph::info, AppTheme::colors().danger, 15);
    }
  };
  row->addWidget(new Dot, 0, align);
  row->addSpacing(12);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  const QString title = offline_ ? l.commonOffline() : message;
  column->addWidget(new StyledText(title, [] { return AppType::style(600, 15); }));
  QString second;
  // The caller's detail comes first, then the offline hint. An empty detail adds no second line,
  // yet it still keeps the offline wording away.
  if (detail) second = *detail;
  else if (offline_) second = l.offlineCheckConnection();
  if (!second.isEmpty()) column->addWidget(new StyledText(second, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
  row->addLayout(column, 1);
  row->addSpacing(8);
  auto* label = new StyledText(l.commonRetry(), [] { return AppType::style(600, 14.5, AppTheme::colors().deepBrass); });
  label->setShrinkToFit(true);
  label->setAlignment(Qt::AlignCenter);
  label->setMaximumWidth(128);
  // A short label keeps its natural width and a long one is held at 128, where it has to shrink. A
  // hint of 90 gives a minimum of 90; a hint of 170 gives 128 for both minimum and maximum.
  label->setMinimumWidth(std::min(128, label->sizeHint().width()));
  auto* button = new PressFeedback(label, PressKind::pill);
  button->setObjectName(QStringLiteral("inline-retry"));
  button->setAccessibleName(l.commonRetry());
  button->setMinimumHeight(40);
  // Without a retry function the button keeps its place in the row but is disabled.
  if (retry) button->setOnTap(std::move(retry));
  else button->setEnabled(false);
  row->addWidget(button, 0, align);
  // The row is announced as a whole, so its name joins the title and the second line when there is
  // one.
  setAccessibleName(second.isEmpty() ? title : title + QLatin1Char('\n') + second);
}

// ---------------------------------------------------------------------------------------------------
// Placeholders

SkeletonCard::SkeletonCard(double height, QWidget* parent) : QWidget(parent), height_(height) {
  setObjectName(QStringLiteral("skeleton-card"));
  // The fixed vertical policy makes the height from sizeHint() binding, so a layout cannot stretch
  // the card.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sweep_ = new Sweep(this);
}

QSize SkeletonCard::sizeHint() const {
  // Inner padding 18, two bars (14 and 10 high, 12 apart), at least height - 36 of content.
  const double content = std::max(14.0 + 12 + 10, std::max(0.0, height_ - 36));
  // A height of 76 leaves 40 for the content and comes out as 76. A height of 50 would leave 14,
  // less than the 36 the bars need, so the card becomes 72, its smallest size.
  return {320, int(std::ceil(content + 36))};
}

void SkeletonCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // Set before the first fill, so with reduced motion the whole card, border included, is drawn
  // paler.
  if (PobiMotion::isReduced()) p.setOpacity(0.65);
  fillRounded(p, rect(), 14, c.surface);
  strokeRounded(p, rect(), 14, c.hairline, 1);
  const double inner = width() - 36;
  QPainterPath bars;
  bars.addRoundedRect(QRectF(18, 18, inner * 0.55, 14), 7, 7);
  bars.addRoundedRect(QRectF(18, 18 + 14 + 12, inner * 0.8, 10), 5, 5);
  // The transform maps x to width - x. In a card 300 wide, the first bar runs from 18 to 163.2 and
  // is mirrored to 136.8 to 282.
  if (layoutDirection() == Qt::RightToLeft) bars = QTransform(-1, 0, 0, 1, width(), 0).map(bars);
  p.fillPath(bars, c.hairline);
  sweep_->paint(p, bars, c.surface, c.hairline);
}

SkeletonRows::SkeletonRows(int count, QWidget* parent) : QWidget(parent), count_(count) {
  setObjectName(QStringLiteral("skeleton-rows"));
  sweep_ = new Sweep(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The height follows from the row count and is fixed once, so count_ must be set before this
  // call, as the initialiser list does.
  setFixedHeight(sizeHint().height());
}

void SkeletonRows::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  fillRounded(p, rect(), 18, c.surface);
  QPainterPath blocks;
  const double pad = 14;
  for (int i = 0; i < count_; ++i) {
    // Each row takes 62 points: 61 of content and, before the next row, a divider of 1. Hence the
    // middle lies 30.5 below the top; for the second row that is 92.5, with the divider from 61 to
    // 62.
    const double top = i * 62.0;
    if (i > 0) p.fillRect(QRectF(0, top - 1, width(), 1), c.hairline);
    const double mid = top + 30.5;
    blocks.addEllipse(QRectF(pad, mid - 18, 36, 36));
    // What is left for the text bars after both paddings, the circle, two gaps of 12 and the
    // trailing block. A width of 332 leaves 200, so the bars are 116 and 72 wide.
    const double free = width() - 2 * pad - 36 - 12 - 12 - 44;
    const double x = pad + 36 + 12;
    // The two bars and their gap are 12 + 7 + 10 = 29 high, so starting 14.5 above the middle
    // centres the pair on the circle.
    blocks.addRoundedRect(QRectF(x, mid - 14.5, free * 0.58, 12), 6, 6);
    blocks.addRoundedRect(QRectF(x, mid - 14.5 + 12 + 7, free * 0.36, 10), 5, 5);
    blocks.addRoundedRect(QRectF(width() - pad - 44, mid - 11, 44, 22), 11, 11);
  }
  // Just the blocks need mirroring; the dividers span the full width and look the same both ways.
  if (layoutDirection() == Qt::RightToLeft) blocks = QTransform(-1, 0, 0, 1, width(), 0).map(blocks);
  p.fillPath(blocks, c.skeleton);
  QColor clear = c.surface;
  clear.setAlpha(0);
  sweep_->paint(p, blocks, c.surface, clear);
  // The border comes last, because the dividers run to the very edges and would otherwise cross
  // it.
  strokeRounded(p, rect(), 18, c.hairline, 1);
}

SkeletonList::SkeletonList(int count, double itemHeight, AsyncLoadingShape shape, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("skeleton-list"));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  // The rows shape is one block holding all rows, and itemHeight plays no part in it. The cards
  // shape makes separate cards of that height, with 12 points after each, the last included.
  if (shape == AsyncLoadingShape::rows) {
    column->addWidget(new SkeletonRows(count));
  } else {
    for (int i = 0; i < count; ++i) {
      column->addWidget(new SkeletonCard(itemHeight));
      column->addSpacing(12);
    }
  }
  // Takes up the spare height, so that a short list stays at the top of the area.
  column->addStretch(1);
  scroll->setWidget(inner);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

SkeletonClockCard::SkeletonClockCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("skeleton-clock"));
  setFixedHeight(186);
  sweep_ = new Sweep(this);
}

void SkeletonClockCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  fillRounded(p, rect(), 26, c.ink);
  const double pad = 20, w = width() - 2 * pad;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Fills one block in its own tint and also adds it to the shared path, so the sweep can cross
  // all blocks in a single pass. The side is chosen here instead of mirroring later: in a width of
  // 340, the 0.62 block is 186 wide and starts at 20, or at 134 right to left.
  auto block = [&](double y, double factor, double h, double radius, QColor fill, QPainterPath& all) {
    const double bw = w * factor;
    QRectF r(rtl ? width() - pad - bw : pad, y, bw, h);
    QPainterPath one;
    one.addRoundedRect(r, radius, radius);
    p.fillPath(one, fill);
    all.addPath(one);
  };
  QPainterPath all;
  block(pad, 0.38, 10, 5, AppTheme::alpha(c.gold, 0.28), all);
  block(pad + 24, 0.62, 34, 8, AppTheme::alpha(c.onInk, 0.10), all);
  block(pad + 68, 0.46, 10, 5, AppTheme::alpha(c.onInk, 0.08), all);
  // Placed from the bottom edge: with the fixed height of 186 it runs from 116 to 166, clear of
  // the block above, which ends at 98.
  block(height() - pad - 50, 1.0, 50, 25, AppTheme::alpha(c.cream, 0.14), all);
  sweep_->paint(p, all, AppTheme::alpha(c.onInk, 0.12), QColor(255, 255, 255, 0));
}

SkeletonMapScreen::SkeletonMapScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("skeleton-map"));
  class Area : public QWidget {
   public:
    Area() { sweep_ = new Sweep(this); }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      QPainterPath path;
      path.addRoundedRect(rect(), 20, 20);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(path, AppTheme::colors().skeleton);
      QColor clear = AppTheme::colors().surface;
      clear.setAlpha(0);
      sweep_->paint(p, path, AppTheme::colors().surface, clear);
    }

   private:
    Sweep* sweep_;
  };
  class Sheet : public QWidget {
   public:
    Sheet() {
      sweep_ = new Sweep(this);
      auto* column = new QVBoxLayout(this);
      // The top margin of 95 keeps the rows below what paintEvent draws by hand: handle, two bars
      // and the gaps between them. The same numbers appear there, so change both together.
      column->setContentsMargins(16, 14 + 5 + 14 + 26 + 10 + 10 + 16, 16, 0);
      column->addWidget(new SkeletonRows(2));
      column->addStretch(1);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const AppColorRoles& c = AppTheme::colors();
      // The shape reaches 30 points past the bottom, more than the corner radius of 26. The lower
      // corners and border are therefore clipped away and the sheet seems to continue below the
      // screen.
      const QRectF r = QRectF(rect()).adjusted(0, 0, 0, 30);
      fillRounded(p, r, 26, c.glassCream);
      strokeRounded(p, r, 26, c.hairline, 1);
      fillRounded(p, QRectF((width() - 38) / 2.0, 14, 38, 5), 3, c.darkerSand);
      QPainterPath bars;
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const double w = width() - 32;
      auto bar = [&](double y, double f, double h, double rr) {
        bars.addRoundedRect(QRectF(rtl ? width() - 16 - w * f : 16, y, w * f, h), rr, rr);
      };
      // The bars start at 33 and 69; the second ends at 79, which leaves 16 before the rows at 95.
      bar(14 + 5 + 14, 0.34, 26, 8);
      bar(14 + 5 + 14 + 26 + 10, 0.52, 10, 6);
      p.fillPath(bars, c.skeleton);
      QColor clear = c.surface;
      clear.setAlpha(0);
      sweep_->paint(p, bars, c.surface, clear);
    }

   private:
    Sweep* sweep_;
  };
  area_ = new Area;
  area_->setParent(this);
  area_->setObjectName(QStringLiteral("skeleton-map-area"));
  // Created after the area, so it is stacked on top where the two overlap.
  sheet_ = new Sheet;
  sheet_->setParent(this);
  sheet_->setObjectName(QStringLiteral("skeleton-map-sheet"));
}

void SkeletonMapScreen::resizeEvent(QResizeEvent*) {
  // The area runs on to the bottom behind the sheet. At 390 by 800 it is 362 by 740 from (14, 60),
  // and the sheet takes the lowest 336. The lower limit of 0 covers sizes smaller than the insets.
  area_->setGeometry(14, 60, std::max(0, width() - 28), std::max(0, height() - 60));
  const int h = int(height() * 0.42);
  sheet_->setGeometry(0, height() - h, width(), h);
}

// ---------------------------------------------------------------------------------------------------

AsyncView::AsyncView(std::function<void()> retry, UiWords errorMessage, int skeletonCount,
                     AsyncLoadingShape shape, QWidget* parent)
    : QWidget(parent), retry_(std::move(retry)), errorMessage_(std::move(errorMessage)), count_(skeletonCount),
      shape_(shape) {
  // The layout starts empty; a view appears with the first showLoading, showError or showData.
  setObjectName(QStringLiteral("async-view"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void AsyncView::put(QWidget* w, Shown shown) {
  // Deletion is deferred because the old view may still be running code: a tap on the error
  // state's retry button can lead straight back here through showLoading(). Pass a new widget each
  // time, since the current one is scheduled for deletion even if it is passed again.
  if (current_) current_->deleteLater();
  current_ = w;
  shown_ = shown;
  // Adding the widget to the layout makes it a child of this view, which then owns it.
  layout()->addWidget(w);
}

void AsyncView::showLoading() {
  // Repeated calls keep the placeholders already on screen instead of building them afresh.
  if (shown_ == Shown::loading) return;
  put(new SkeletonList(count_, 76, shape_), Shown::loading);
}

// Rebuilds even when an error is already showing, so a newer failure replaces the older one;
// changeEvent() depends on this too. The retry function is copied, not moved, because later errors
// need it again.
void AsyncView::showError(std::exception_ptr error) {
  const AppLocalizations& t = uiTexts(this);
  const QString message = errorMessage_ ? errorMessage_(t) : t.commonSomethingWentWrong();
  // Kept so that a change of language can build the state again from the same failure.
  error_ = error;
  put(new AppErrorState(message, retry_, error), Shown::error);
}

void AsyncView::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The state was made in the words of its moment; a loader's placeholders say nothing.
  if (e->type() == QEvent::LanguageChange && shown_ == Shown::error) showError(error_);
}

// Takes ownership of the view, which is deleted when another state replaces it.
void AsyncView::showData(QWidget* view) { put(view, Shown::data); }

}  // namespace app
