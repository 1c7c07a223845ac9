/*
 * Builds white rounded cards, the rows inside them and the small painted pieces beside the text. A
 * card paints its own fill, lets a vertical layout place the content, and keeps a
 * mouse-transparent overlay on top for the border, so a row with its own background cannot cover
 * it. Pressable rows put their content in a plain body widget and wrap that in a PressFeedback,
 * which carries the callbacks and the accessible name. Widgets handed in through the options are
 * reparented by the layouts they join. Rows have no setters, so a changed title or count means
 * building the row again.
 */
#include "app/core/ui/forms/frame_list.h"

#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace FrameLook {

QColor cardBorder() { return QColor(230, 224, 212); }

QColor paleWell() { return AppTheme::colors().disabledFill; }

QColor greyGlyph() { return AppTheme::colors().faint; }

void paintCard(QPainter& p, const QRectF& box, double radius, const QWidget*) {
  fillRounded(p, box, radius, AppTheme::colors().surface);
}

void castCardShadow(QWidget* card, double radius) {
  ShadowUnderlay::castSoft(card, radius, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.05), {0, 1}, 3, 0}});
}

}  // namespace FrameLook

namespace {

// Shared by the fill, the shadow and the border of both cards; they must agree, or the corners of
// one would show past the other.
constexpr double kCardRadius = 20;

// Returns a square well without a parent, so the caller must add it to a layout. A `size` of 0
// leaves the glyph out and paints the fill alone; FrameMenuRow uses that to hold a caller's icon
// view. The colours are kept as given, not read from the theme again at paint time.
QWidget* glyphWell(LumoGlyph glyph, double box, double radius, double size, QColor fill, QColor ink) {
  class Well : public QWidget {
   public:
    Well(LumoGlyph g, double b, double r, double s, QColor f, QColor i) : g_(g), r_(r), s_(s), f_(f), i_(i) {
      setFixedSize(int(b), int(b));
      // In Qt this covers the well's children too, so a press on an icon view placed inside goes
      // to the widget beneath the well.
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      fillRounded(p, rect(), r_, f_);
      if (s_ > 0) LumoIcon::paint(p, rect(), g_, i_, s_, std::nullopt, layoutDirection());
    }

   private:
    LumoGlyph g_;
    double r_, s_;
    QColor f_, i_;
  };
  return new Well(glyph, box, radius, size, fill, ink);
}

// `y` is the top edge of the line: 56 fills from 56 to 57 over the given width.
void hline(QPainter& p, double y, double width) {
  p.fillRect(QRectF(0, y, width, 1), AppTheme::colors().hairline);
}

}  // namespace

// ---- the list card

// Hairlines between rows and the border, drawn over the rows.
class FrameListCard::Over : public QWidget {
 public:
  // The overlay covers the whole card, so without this attribute it would take the clicks meant
  // for the rows.
  explicit Over(FrameListCard* card) : QWidget(card), card_(card) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The positions are asked for at paint time, so rows shown or hidden since the last paint are
    // accounted for. The overlay has the card's own rect, so they need no translation.
    for (int y : card_->ruleTops()) hline(p, y, width());
    // A stroke of width 1 is centred on its path. Running the path half a point inside the rect,
    // with the radius cut from 20 to 19.5, keeps the whole stroke inside the widget and its outer
    // edge on the fill's rounded edge.
    strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius - 0.5, FrameLook::cardBorder(), 1);
  }

 private:
  FrameListCard* card_;
};

// Header first, then the rows in order, then the overlay. The rows are moved out of the options in
// the initialiser, so the body must use `rows_` and not `o.rows`.
FrameListCard::FrameListCard(Options o, QWidget* parent) : QWidget(parent), rows_(std::move(o.rows)) {
  setObjectName(QStringLiteral("frame-list-card"));
  FrameLook::castCardShadow(this, kCardRadius);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Only a title creates the header, and ruleTops() depends on that: with a header, the first row
  // gets a hairline as well.
  if (o.title) {
    header_ = new QWidget;
    auto* row = new QHBoxLayout(header_);
    setStartEndMargins(header_, row, QMargins(16, 14, 12, 12));
    row->setSpacing(8);
    // Centred on the trailing pill's line when the pill is the taller.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Equal stretches above and below keep the texts in the middle when the trailing piece makes
    // the header taller than they are.
    texts->addStretch(1);
    texts->addWidget(new StyledText(*o.title, [] { return AppType::style(600, 16.5); }));
    if (o.subtitle)
      texts->addWidget(new StyledText(*o.subtitle, [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (o.onAdd) {
      row->addWidget(new FrameAddPill(o.addLabel.value_or(QString()), std::move(o.onAdd), o.addKey), 0, Qt::AlignVCenter);
      // The add pill has taken the trailing place. This widget joined no layout and got no parent
      // here, so it is deleted rather than left without an owner.
      if (o.trailing) o.trailing->deleteLater();
    } else if (o.trailing) {
      row->addWidget(o.trailing, 0, Qt::AlignVCenter);
    }
    column->addWidget(header_);
  } else if (o.trailing) {
    // With no header there is nowhere to put it, so it is disposed of in the same way.
    o.trailing->deleteLater();
  }
  // Adding a row to the column makes the card its parent, and so its owner.
  for (QWidget* r : rows_) column->addWidget(r);
  // Created after the rows so that it stacks above them. It stays out of the column, which would
  // otherwise give it a slot of its own; resizeEvent sizes it instead.
  over_ = new Over(this);
  over_->raise();
}

// A line belongs to the top of a row, and the first row has one only below a header. Three visible
// rows 56 high without a header lie at 0, 56 and 112 and give {56, 112}. Below a header 60 high,
// with the middle row hidden, the result is {60, 116}.
std::vector<int> FrameListCard::ruleTops() const {
  std::vector<int> out;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i == 0 && !header_) continue;
    // isVisibleTo asks whether the row would show if the card did, so the answer also holds before
    // the card is on screen. A hidden row is skipped because the layout no longer updates its y.
    if (!rows_[i]->isVisibleTo(this)) continue;
    out.push_back(rows_[i]->y());
  }
  return out;
}

void FrameListCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  FrameLook::paintCard(p, rect(), kCardRadius, this);
}

void FrameListCard::resizeEvent(QResizeEvent*) {
  over_->setGeometry(rect());
  over_->raise();
}

bool FrameListCard::event(QEvent* e) {
  const bool done = QWidget::event(e);
  // A row that is shown, hidden or grows can move the others without the card changing size, and
  // then resizeEvent does not run. The hairlines are repainted here for that case.
  if (e->type() == QEvent::LayoutRequest) over_->update();
  return done;
}

// ---- rows

FrameRow::FrameRow(Options o, QWidget* parent) : QWidget(parent) {
  if (!o.key.isEmpty()) setObjectName(o.key);
  auto* body = new QWidget;
  // With the margins of 10 above and below, 56 leaves 36 for the content, just the height of a
  // FrameGlyphWell. Longer texts make the row grow.
  body->setMinimumHeight(56);
  auto* row = new QHBoxLayout(body);
  // A leading piece starts nearer the edge and brings its own gap: a well 36 wide puts the text at
  // 8 + 36 + 10 = 54 from the start, against 16 without one.
  setStartEndMargins(body, row, QMargins(o.leading ? 8 : 16, 10, 4, 10));
  row->setSpacing(0);
  if (o.leading) {
    row->addWidget(o.leading, 0, Qt::AlignVCenter);
    row->addSpacing(10);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addStretch(1);
  const TextStyle titleStyle = o.titleStyle.value_or(AppType::style(500, 15.5));
  // The style is settled once, but the colour is set each time the function runs, so a colour
  // inside `o.titleStyle` gives way to inkText.
  auto* title = new StyledText(o.title, [titleStyle] { return titleStyle.withColor(AppTheme::colors().inkText); });
  title->setObjectName(QStringLiteral("frame-row-title"));
  if (o.titleEnd) {
    title->setMaxLines(1);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(title, 1);
    head->addWidget(o.titleEnd, 0, Qt::AlignVCenter);
    column->addLayout(head);
  } else {
    column->addWidget(title);
  }
  // A given view wins and the `line` text is then not used. An empty text counts as no line, so it
  // adds no gap and showsLine() stays false.
  if (o.lineView) {
    column->addSpacing(2);
    column->addWidget(o.lineView);
    showsLine_ = true;
  } else if (o.line && !o.line->isEmpty()) {
    column->addSpacing(2);
    auto* line = new StyledText(*o.line, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.4); });
    line->setObjectName(QStringLiteral("frame-row-line"));
    column->addWidget(line);
    showsLine_ = true;
  }
  column->addStretch(1);
  row->addLayout(column, 1);
  if (o.trailing) row->addWidget(o.trailing, 0, Qt::AlignVCenter);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Without a callback the body goes in bare, so the row gives no press feedback and press()
  // returns null. Callers must check it before use.
  if (o.onTap || o.onLongPress) {
    press_ = new PressFeedback(body, PressKind::row);
    if (o.onTap) press_->setOnTap(std::move(o.onTap));
    if (o.onLongPress) press_->setOnLongPress(std::move(o.onLongPress));
    press_->setAccessibleName(o.title);
    outer->addWidget(press_);
  } else {
    outer->addWidget(body);
  }
}

FrameMenuRow::FrameMenuRow(Options o, QWidget* parent) : QWidget(parent) {
  if (!o.key.isEmpty()) setObjectName(o.key);
  auto* body = new QWidget;
  body->setMinimumHeight(62);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(0);
  if (o.iconView) {
    // Size 0 keeps the well's own glyph out from behind the icon view; `o.glyph` is not drawn in
    // this case.
    auto* tile = glyphWell(o.glyph, 40, 12, 0, AppTheme::colors().warmWell, Qt::transparent);
    auto* inner = new QVBoxLayout(tile);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(o.iconView, 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
  } else {
    row->addWidget(glyphWell(o.glyph, 40, 12, 20, AppTheme::colors().warmWell, AppTheme::colors().accent), 0,
                   Qt::AlignVCenter);
  }
  row->addSpacing(13);
  // The words stand in the row's middle, a lone title beside the glyph's centre.
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addStretch(1);
  column->addWidget(new StyledText(o.title, [] { return AppType::style(650, 16, AppTheme::colors().inkText); }));
  if (o.subtitle)
    column->addWidget(
        new StyledText(*o.subtitle, [] { return AppType::style(400, 13.5, AppTheme::colors().muted, 1.35); }));
  column->addStretch(1);
  row->addLayout(column, 1);
  // Zero and negative counts show neither badge nor gap.
  if (o.count > 0) {
    row->addSpacing(8);
    row->addWidget(new FrameCountBadge(o.count), 0, Qt::AlignVCenter);
  }
  if (o.trailing) {
    row->addSpacing(8);
    row->addWidget(o.trailing, 0, Qt::AlignVCenter);
  } else if (o.onTap) {
    // The chevron marks a row that can be tapped and has no trailing piece of its own. This test
    // has to come before `o.onTap` is moved into the press below, since a moved-from function can
    // no longer be relied on to tell.
    row->addSpacing(8);
    auto* chevron = new LumoIcon(LumoGlyph::chevronNext, 17, FrameLook::greyGlyph());
    row->addWidget(chevron, 0, Qt::AlignVCenter);
  }
  // Made even without a tap callback, unlike in FrameRow, so press() is never null here.
  press_ = new PressFeedback(body, PressKind::row);
  if (o.onTap) press_->setOnTap(std::move(o.onTap));
  press_->setAccessibleName(o.title);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press_);
}

FrameBrassRow::FrameBrassRow(const QString& label, std::function<void()> onTap, const QString& key, QWidget* parent)
    : QWidget(parent) {
  if (!key.isEmpty()) setObjectName(key);
  auto* body = new QWidget;
  body->setFixedHeight(56);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(10);
  row->addWidget(new LumoIcon(LumoGlyph::plus, 16, AppTheme::colors().accent, 2.0));
  row->addWidget(new StyledText(label, [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); }), 1,
                 Qt::AlignVCenter);
  // The whole body is the press target, not just the plus and the label.
  press_ = new PressFeedback(body, PressKind::row);
  press_->setOnTap(std::move(onTap));
  press_->setAccessibleName(label);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press_);
}

// ---- small pieces

FrameGlyphWell::FrameGlyphWell(LumoGlyph glyph, bool muted, QWidget* parent)
    : QWidget(parent), glyph_(glyph), muted_(muted) {
  setFixedSize(36, 36);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameGlyphWell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // 12 is the corner radius; a muted well changes both its fill and its glyph to the pale pair of
  // colours.
  fillRounded(p, rect(), 12, muted_ ? FrameLook::paleWell() : AppTheme::colors().warmWell);
  LumoIcon::paint(p, rect(), glyph_, muted_ ? FrameLook::greyGlyph() : AppTheme::colors().accent, 17, std::nullopt,
                  layoutDirection());
}

FrameCountBadge::FrameCountBadge(int count, QWidget* parent) : QWidget(parent), text_(QString::number(count)) {
  setObjectName(QStringLiteral("frame-count-badge"));
  // The virtual call resolves to this class's own sizeHint() during construction, and it reads
  // `text_`, which the initialiser has already set.
  setFixedSize(sizeHint());
}

// Leaves 7 on each side of the digits but never goes below the height of 22, so a short count
// gives a circle. Digits 7.4 wide make 21.4, rounded up to 22; digits 15.2 wide make 29.2, rounded
// up to 30.
double FrameCountBadge::widthFor(int count) {
  return std::max(22.0, std::ceil(textWidth(AppType::style(600, 12.5), QString::number(count)) + 14));
}

// Takes its width from widthFor(), so a view that reserves room with that gets a matching badge.
// It sets no render hint; a caller with its own painter should turn antialiasing on first, as
// paintEvent does.
void FrameCountBadge::paint(QPainter& p, QPointF topLeft, int count) {
  const QRectF box(topLeft, QSizeF(widthFor(count), 22));
  fillRounded(p, box, 11, AppTheme::colors().ink);
  drawText(p, box, AppType::style(600, 12.5, AppTheme::colors().gold, 1.0), QString::number(count),
           {Qt::AlignCenter, 1, false, Qt::LeftToRight});
}

QSize FrameCountBadge::sizeHint() const { return {int(widthFor(text_.toInt())), 22}; }

void FrameCountBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The number is read back from the text that QString::number wrote, which gives the same value
  // again.
  paint(p, {0, 0}, text_.toInt());
}

class FrameCardShell::Border : public QWidget {
 public:
  explicit Border(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius - 0.5, FrameLook::cardBorder(), 1);
  }
};

FrameCardShell::FrameCardShell(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frame-card-shell"));
  FrameLook::castCardShadow(this, kCardRadius);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  // A null child is accepted and leaves an empty card.
  if (child) l->addWidget(child);
  // Made after the child is added, so it lies above it, and kept out of the layout, so resizeEvent
  // has to size it.
  border_ = new Border(this);
}

void FrameCardShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  FrameLook::paintCard(p, rect(), kCardRadius, this);
}

void FrameCardShell::resizeEvent(QResizeEvent*) {
  border_->setGeometry(rect());
  border_->raise();
}

FrameRule::FrameRule(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameRule::paintEvent(QPaintEvent*) {
  QPainter p(this);
  hline(p, 0, width());
}

FrameRowChevron::FrameRowChevron(QWidget* parent) : QWidget(parent) {
  setFixedSize(26, 16);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameRowChevron::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The box is 10 wider than the glyph and the spare room stays at the end edge in both
  // directions: the glyph spans 0 to 16 left to right, and 10 to 26 right to left.
  const QRectF box(rtl ? 10 : 0, 0, 16, 16);
  LumoIcon::paint(p, box, LumoGlyph::chevronNext, FrameLook::greyGlyph(), 16, std::nullopt, layoutDirection());
}

// Unlike the chevron, the handle stays open to mouse events, though it handles none itself.
FrameDragHandle::FrameDragHandle(QWidget* parent) : QWidget(parent) { setFixedSize(26, 40); }

void FrameDragHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  LumoIcon::paint(p, rect(), LumoGlyph::dragDots, AppTheme::colors().darkerSand, 16);
}

FrameAddPill::FrameAddPill(const QString& label, std::function<void()> onTap, const QString& key, QWidget* parent)
    : QWidget(parent) {
  class Body : public QWidget {
   public:
    explicit Body(const QString& label) : label_(label) {
      setFixedHeight(36);
      // Padding 14, glyph 14, gap 6, label, padding 14. A label 40.3 wide gives 88.3, rounded up
      // to 89, because cutting it to 88 would leave the label too little room. paintEvent repeats
      // these numbers, so change both together.
      const double w = 14 + 14 + 6 + textWidth(style(), label_) + 14;
      setMinimumWidth(int(std::ceil(w)));
    }
    static TextStyle style() {
      return AppType::style(600, 14, QColor(122, 84, 36), 1.0);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      fillRounded(p, rect(), height() / 2.0, AppTheme::colors().warmWell);
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const QRectF glyph(rtl ? width() - 14 - 14 : 14, (height() - 14) / 2.0, 14, 14);
      LumoIcon::paint(p, glyph, LumoGlyph::plus, AppTheme::colors().accent, 14, 2.0);
      // Both rects leave out the same 48 (padding, glyph, gap, padding); only the side of the 34
      // that holds the glyph is swapped.
      const QRectF text = rtl ? QRectF(14, 0, width() - 14 - 14 - 20, height()) : QRectF(34, 0, width() - 48, height());
      drawText(p, text, style(), label_, {Qt::AlignVCenter | Qt::AlignLeading, 1, false});
    }

   private:
    QString label_;
  };
  auto* body = new Body(label);
  press_ = new PressFeedback(body, PressKind::pill);
  press_->setOnTap(std::move(onTap));
  // Half of the body's fixed height of 36, to match the rounded ends that the body paints.
  press_->setBorderRadius(18);
  press_->setAccessibleName(label);
  // The key names the press widget inside, not the pill itself as the row classes do, so a search
  // by name finds the part that takes the tap.
  if (!key.isEmpty()) press_->setObjectName(key);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
}

}  // namespace app
