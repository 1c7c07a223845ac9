#include "app/core/ui/forms/segment_track.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/motion/selection_fade.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/accessibility.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QColor withAlphaF(QColor c, double a) {
  c.setAlphaF(float(a));
  return c;
}

double naturalWidth(const TextStyle& style, const QString& label, int count, std::optional<LumoGlyph> glyph) {
  const double glyphW = glyph ? 17 + 7 : 0;
  const double badgeW = count > 0 ? 7 + FrameCountBadge::widthFor(count) : 0;
  return glyphW + textWidth(style, label) + badgeW;
}

// How far a segment's content must shrink to fit its box.
double fitScale(double room, double natural) { return natural > room && natural > 0 ? std::max(0.0, room) / natural : 1.0; }

// The label sizes of the two controls.
double trackSize(bool compact) { return compact ? 13.5 : 14.5; }
constexpr double kGlassSize = 15;

// How a segment's content stands in its box: the scale it is drawn at (the row's shared one, never
// below the type scale's smallest size) and its label's width, on two lines when it has to wrap.
struct ContentFit {
  double scale = 1;
  double labelW = 0;
  double labelH = 0;
  double natural = 0;
  TextLayoutOptions o{Qt::AlignLeft | Qt::AlignVCenter, 1, false};
};

ContentFit fitContent(const QRectF& box, const TextStyle& style, const QString& label, int count,
                      std::optional<LumoGlyph> glyph, double scale) {
  ContentFit f;
  f.labelW = textWidth(style, label);
  f.natural = naturalWidth(style, label, count, glyph);
  const double fit = fitScale(box.width(), f.natural);
  // Never below the type scale's smallest size: the row gives each label the room it needs on one
  // line (see SegmentRow::resizeEvent); only a row too narrow for that wraps a label of words.
  f.scale = std::max(std::min(scale, fit), AppType::kSmallestSize / style.size);
  f.labelH = style.lineHeight();
  // At the smallest size a label that still does not fit wraps onto a second line.
  if (f.natural * f.scale > box.width() + 0.5 && label.trimmed().contains(QLatin1Char(' '))) {
    const double room = std::max(1.0, box.width() / f.scale - (f.natural - f.labelW));
    f.o = {Qt::AlignHCenter | Qt::AlignVCenter, 2, true};
    const QSizeF wrapped = measureText(style, label, room, f.o);
    f.labelH = wrapped.height();
    const double was = f.labelW;
    f.labelW = std::min(room, wrapped.width());
    f.natural = f.natural - was + f.labelW;
  }
  return f;
}

// Where the content stands, centred in its box.
QRectF contentRect(const QRectF& box, const ContentFit& f, const TextStyle& style) {
  const double w = f.natural * f.scale;
  const double h = std::max(f.labelH, style.lineHeight()) * f.scale;
  return {box.center().x() - w / 2, box.center().y() - h / 2, w, h};
}

// The content of a segment, centred and scaled down as a whole by `scale`, which the row shares so that
// every label stands at one size.
void paintContent(QPainter& p, const QRectF& box, const TextStyle& style, const QString& label, int count,
                  std::optional<LumoGlyph> glyph, QColor glyphColour, Qt::LayoutDirection dir, double scale) {
  const ContentFit f = fitContent(box, style, label, count, glyph, scale);
  p.save();
  p.translate(box.center());
  p.scale(f.scale, f.scale);
  const bool rtl = dir == Qt::RightToLeft;
  double x = -f.natural / 2;
  auto place = [&](double w) {
    // Start to end in reading order.
    const double at = rtl ? -x - w : x;
    x += w;
    return at;
  };
  if (glyph) {
    const double at = place(17);
    LumoIcon::paint(p, QRectF(at, -8.5, 17, 17), *glyph, glyphColour, 17, std::nullopt, dir);
    place(7);
  }
  const double textAt = place(f.labelW);
  drawText(p, QRectF(textAt, -f.labelH / 2, f.labelW + 1, f.labelH), style, label, f.o);
  if (count > 0) {
    place(7);
    const double at = place(FrameCountBadge::widthFor(count));
    FrameCountBadge::paint(p, QPointF(at, -11), count);
  }
  p.restore();
}

class TrackSegment : public QWidget {
 public:
  TrackSegment(SegmentItem item, bool selected, bool compact) : item_(std::move(item)), compact_(compact) {
    fade_ = new SelectionFade(selected, this);
    connect(fade_, &SelectionFade::changed, this, qOverload<>(&QWidget::update));
    setFixedHeight(compact ? 40 : 38);
    setMinimumWidth(0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  SelectionFade* fade_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double t = fade_->value();
    const double radius = compact_ ? 12 : 19;
    const QColor on = compact_ ? c.ink : QColor(Qt::white);
    if (!compact_ && t > 0)
      paintShadows(p, rect(), radius, softShadow(this, {{AppTheme::alpha(c.shadeBrown, 0.12 * t), {0, 1}, 3, 0}}), true);
    if (t > 0) fillRounded(p, rect(), radius, withAlphaF(on, on.alphaF() * t));
    const QColor offText = compact_ ? QColor(59, 58, 54) : c.muted;
    const QColor onText = compact_ ? QColor(Qt::white) : c.inkText;
    paintContent(p, QRectF(rect()).adjusted(contentInset(), 0, -contentInset(), 0),
                 AppType::style(650, trackSize(compact_), mixColors(offText, onText, t), 1.2), item_.label, item_.count,
                 std::nullopt, {}, layoutDirection(), SegmentRow::sharedScaleOf(this));
  }

 public:
  [[nodiscard]] QRectF contentBox() const {
    const QRectF box = QRectF(rect()).adjusted(contentInset(), 0, -contentInset(), 0);
    const TextStyle style = AppType::style(650, trackSize(compact_), {}, 1.2);
    return contentRect(box, fitContent(box, style, item_.label, item_.count, std::nullopt, SegmentRow::sharedScaleOf(this)),
                       style);
  }
  [[nodiscard]] double ownScale() const { return fitScale(width() - 2 * contentInset(), natural()); }
  [[nodiscard]] double natural() const {
    return naturalWidth(AppType::style(650, trackSize(compact_)), item_.label, item_.count, std::nullopt);
  }
  [[nodiscard]] double inset() const { return compact_ ? 2 : 10; }
  // The narrow segments keep their labels one more clear of their edges: with the room the row spreads
  // among them, a selected pill holds its label and neighbouring labels never read as one line.
  [[nodiscard]] double contentInset() const { return compact_ ? inset() + 1 : inset(); }

 private:
  SegmentItem item_;
  bool compact_;
};

class GlassSegment : public QWidget {
 public:
  GlassSegment(SegmentItem item, bool selected) : item_(std::move(item)) {
    fade_ = new SelectionFade(selected, this);
    connect(fade_, &SelectionFade::changed, this, qOverload<>(&QWidget::update));
    setFixedHeight(44);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  SelectionFade* fade_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double t = fade_->value();
    if (t > 0) {
      paintShadows(p, rect(), 11,
                   fadeShadows({{AppTheme::alpha(c.shadeBrown, 0.12 * t), {0, 2}, 6, 0}}, RenderLite::amountOf(this)),
                   true);
      const QColor on = QColor(Qt::white);
      fillRounded(p, rect(), 11, withAlphaF(on, t));
    }
    paintContent(p, QRectF(rect()).adjusted(8, 0, -8, 0), AppType::style(600, kGlassSize, mixColors(c.muted, c.inkText, t), 1.2),
                 item_.label, 0, item_.glyph, c.accent, layoutDirection(), SegmentRow::sharedScaleOf(this));
  }

 public:
  [[nodiscard]] QRectF contentBox() const {
    const QRectF box = QRectF(rect()).adjusted(8, 0, -8, 0);
    const TextStyle style = AppType::style(600, kGlassSize, {}, 1.2);
    return contentRect(box, fitContent(box, style, item_.label, 0, item_.glyph, SegmentRow::sharedScaleOf(this)), style);
  }
  [[nodiscard]] double ownScale() const { return fitScale(width() - 16, natural()); }
  [[nodiscard]] double natural() const { return naturalWidth(AppType::style(600, kGlassSize), item_.label, 0, item_.glyph); }

 private:
  SegmentItem item_;
};

// Ticks when the tap picks another value; every tap reaches the caller.
std::function<void()> segmentTap(std::function<void(int)> onTap, int index, const int* selected) {
  return [onTap = std::move(onTap), index, selected] {
    if (index != *selected) AppHaptics::tick();
    onTap(index);
  };
}

}  // namespace

// ---- the track

SegmentRow::SegmentRow(int selected, int spacing, double labelSize, QWidget* parent)
    : QWidget(parent), labelSize_(labelSize), selected_(selected) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(spacing);
}

double SegmentRow::sharedScale() const {
  if (byLabel_) return byLabelScale_;
  double scale = 1;
  for (const auto& own : scales_) scale = std::min(scale, own());
  return std::max(scale, AppType::kSmallestSize / labelSize_);
}

double SegmentRow::sharedScaleOf(const QWidget* face) {
  for (const QWidget* w = face; w; w = w->parentWidget())
    if (auto* row = qobject_cast<const SegmentRow*>(w)) return row->sharedScale();
  return 1;
}

void SegmentRow::addSegment(QWidget* face, SelectionFade* fade, const SegmentItem& item, double radius,
                            const std::function<void(int)>& onTap, std::function<double()> ownScale,
                            std::function<double()> natural, double pad, std::function<QRectF()> contentBox) {
  boxes_.push_back(std::move(contentBox));
  faces_.push_back(face);
  scales_.push_back(std::move(ownScale));
  naturals_.push_back(std::move(natural));
  pads_.push_back(pad);
  const int index = int(segments_.size());
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(item.key);
  press->setAccessibleName(item.label);
  press->setBorderRadius(radius);
  if (onTap) press->setOnTap(segmentTap(onTap, index, &selected_));
  setAccessibleSelected(press, index == selected_);
  static_cast<QHBoxLayout*>(layout())->addWidget(press, 1);
  segments_.push_back(press);
  fades_.push_back(fade);
}

// Segments share the row equally while every label fits its share at full size. Otherwise each
// takes room by what its label needs, at full size while the row holds them all, else at the one
// scale that makes them fill it (never below the type scale's smallest size), and the room left over
// is shared equally. The stretches take effect in the layout pass this resize schedules.
void SegmentRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  auto* row = static_cast<QHBoxLayout*>(layout());
  const int n = int(naturals_.size());
  if (n == 0) return;
  const QMargins m = row->contentsMargins();
  const double room = double(width() - m.left() - m.right() - row->spacing() * (n - 1));
  std::vector<double> naturals;
  double fixed = 0, natural = 0;
  bool fits = true;
  for (int i = 0; i < n; ++i) {
    naturals.push_back(naturals_[size_t(i)]());
    const double pad = pads_[size_t(i)] + 2;  // 2: rounding of the widths
    fixed += pad;
    natural += naturals.back();
    fits = fits && naturals.back() + pad <= room / n;
  }
  byLabel_ = !fits;
  const double least = AppType::kSmallestSize / labelSize_;
  byLabelScale_ = natural > 0 ? std::clamp((room - fixed) / natural, least, 1.0) : 1.0;
  std::vector<double> needs;
  double needed = 0;
  for (int i = 0; i < n; ++i) {
    needs.push_back(naturals[size_t(i)] * byLabelScale_ + pads_[size_t(i)] + 2);
    needed += needs.back();
  }
  const double share = std::max(0.0, (room - needed) / n);
  for (int i = 0; i < n; ++i)
    row->setStretch(i, fits ? 1 : std::max(1, int(std::lround((needs[size_t(i)] + share) * 10))));
}

QRectF SegmentRow::contentBox(int index) const {
  const QWidget* face = faces_.at(size_t(index));
  return boxes_.at(size_t(index))().translated(face->mapTo(this, QPoint(0, 0)));
}

void SegmentRow::setSelected(int selected) {
  selected_ = selected;
  for (size_t i = 0; i < segments_.size(); ++i) {
    fades_[i]->setOn(int(i) == selected);
    setAccessibleSelected(segments_[i], int(i) == selected);
  }
}

SegmentTrack::SegmentTrack(std::vector<SegmentItem> items, int selected, std::function<void(int)> onTap, bool compact,
                           QWidget* parent)
    : SegmentRow(selected, 0, trackSize(compact), parent), compact_(compact) {
  setObjectName(QStringLiteral("segment-track"));
  for (size_t i = 0; i < items.size(); ++i) {
    const SegmentItem item = items[i];
    auto* face = new TrackSegment(std::move(items[i]), int(i) == selected, compact);
    addSegment(face, face->fade_, item, compact ? 12 : 19, onTap, [face] { return face->ownScale(); },
               [face] { return face->natural(); }, 2 * face->contentInset(), [face] { return face->contentBox(); });
  }
}

void SegmentTrack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = compact_ ? QColor(242, 238, 230) : QColor(239, 234, 224);
  fillRounded(p, rect(), compact_ ? 14 : 23, fill);
}

// ---- the glass segmented control

GlassSegmented::GlassSegmented(std::vector<SegmentItem> items, int selected, std::function<void(int)> onTap,
                               QWidget* parent)
    : SegmentRow(selected, 4, kGlassSize, parent) {
  setObjectName(QStringLiteral("glass-segmented"));
  for (size_t i = 0; i < items.size(); ++i) {
    const SegmentItem item = items[i];
    auto* face = new GlassSegment(std::move(items[i]), int(i) == selected);
    addSegment(face, face->fade_, item, 11, onTap, [face] { return face->ownScale(); }, [face] { return face->natural(); },
               16, [face] { return face->contentBox(); });
  }
}

void GlassSegmented::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, rect(), 14, AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06));
}

}  // namespace app
