/*
 * Builds the controls that float over a map and the markers drawn on it. The glass cards are put
 * together from small widgets that receive their callbacks when they are made, and an empty
 * callback turns a glyph button off. The markers are plain values that work out their extents
 * around the marked position, with y growing downwards. Their at() methods turn that into a
 * MapMarker: a size, an alignment that brings the right spot onto the coordinate, and a painter
 * that owns a copy of the marker. Person pins borrow the chip of the punch tags, so both measure
 * and draw it alike.
 */
#include "app/features/tracking/ui/widgets/map_pieces.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/map_look.h"
#include "app/core/ui/buttons/refresh_square.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace L = MapPieceLook;

namespace {

// Shared by the date row and the map controls, so the two cards differ only in their corner
// radius.
GlassLook frostedLook(double radius) {
  const AppColorRoles& c = AppTheme::colors();
  GlassLook look;
  look.radius = Corners::all(radius);
  look.tint = AppTheme::alpha(c.glassTint, 0.6);
  look.liteColor = c.glassCream;
  look.blur = 10;
  look.shadows = {{AppTheme::alpha(c.shadeBrown, 0.14), {0, 6}, 18, 0}};
  look.rim = true;
  look.rimStrength = 0.6;
  return look;
}

// A glyph button of the map pieces. A disabled one keeps no action and shows a pale glyph.
class MapGlyphButton : public QWidget {
 public:
  MapGlyphButton(LumoGlyph glyph, double side, const QString& key, UiWords tooltip,
                 std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), glyph_(glyph), onTap_(std::move(onTap)) {
    setAccessibleRole(this, QAccessible::Button);
    setObjectName(key);
    nameWith(this, std::move(tooltip), true);
    setFixedSize(int(side), int(side));
    // From here on the member is tested, because the parameter has been moved from. Enabled state,
    // focus and cursor all follow from whether there is an action.
    setEnabled(bool(onTap_));
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QColor ink = isEnabled() ? c.inkText : AppTheme::alpha(c.faint, 0.55);
    LumoIcon::paint(p, QRectF(rect()), glyph_, ink, L::kArrowGlyph, std::nullopt, layoutDirection());
    if (hasFocus()) paintFocusRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 10);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acting on release, and only inside the widget, lets the user cancel by dragging off before
    // letting go.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
      onTap_();
      return;
    }
    // Other keys go on to the base class, so a parent can still handle them.
    QWidget::keyPressEvent(e);
  }

 private:
  LumoGlyph glyph_;
  std::function<void()> onTap_;
};

class LiveDot : public QWidget {
 public:
  explicit LiveDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("map-live-dot"));
    setFixedSize(int(L::kLiveDot), int(L::kLiveDot));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().accent);
    p.drawEllipse(QRectF(rect()));
  }
};

// The date in the middle of the row; a tap picks another day when the row offers it.
class DayText : public QWidget {
 public:
  DayText(const QString& text, bool live, std::function<void()> onPick, QWidget* parent)
      : QWidget(parent), onPick_(std::move(onPick)) {
    // Without a pick action this stays plain text: no focus, no button role and no hand cursor.
    if (onPick_) {
      setObjectName(QStringLiteral("map-day-pick"));
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
      setAccessibleRole(this, QAccessible::Button);
    }
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    if (live) row->addWidget(new LiveDot(this), 0, Qt::AlignVCenter);
    const QString shown = live ? text + QStringLiteral(" · ") + AppLocalizations::of(this).mapLive() : text;
    label_ = new StyledText(shown, [] { return AppType::style(600, L::kDateSize); }, this);
    label_->setShrinkToFit(true);
    // Clicks on the text must land on this widget, which holds the release handler.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No stretch of its own: the two stretches centre the dot and the date together.
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onPick_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onPick_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (onPick_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
      onPick_();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  std::function<void()> onPick_;
  StyledText* label_ = nullptr;
};

class Hairline : public QWidget {
 public:
  // The height of 1 is counted in the fixed height of MapControls; change both together.
  explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedSize(int(L::kControl), 1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::colors().hairline); }
};

}  // namespace

// --------------------------------------------------------------------------------------------------

MapDateRow::MapDateRow(Options options, QWidget* parent)
    : GlassSurface(frostedLook(L::kRowRadius), parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("map-date-row"));
  setFixedHeight(int(L::kRowHeight));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  row->addWidget(new MapGlyphButton(LumoGlyph::chevronBack, L::kArrowSide, QStringLiteral("map-day-prev"),
                                    &AppLocalizations::dayPrevious, o_.onPrevious, this));
  // The stretch gives the date whatever width the two fixed arrows leave.
  row->addWidget(new DayText(o_.dateText, o_.live, o_.onPick, this), 1);
  // When there is no later day, an empty function takes the place of the action. The arrow turns
  // pale and inactive but keeps its space, so the date does not shift.
  row->addWidget(new MapGlyphButton(LumoGlyph::chevronNext, L::kArrowSide, QStringLiteral("map-day-next"),
                                    &AppLocalizations::dayNext, o_.canGoNext ? o_.onNext : std::function<void()>{}, this));
}

MapControls::MapControls(std::function<QCoro::Task<void>()> onRefresh, std::function<void()> onFit, QWidget* parent)
    : GlassSurface(frostedLook(L::kControlsRadius), parent) {
  setObjectName(QStringLiteral("map-controls"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new RefreshSquare(std::move(onRefresh), QStringLiteral("map-refresh"), &AppLocalizations::commonRefresh,
                                      LumoGlyph::refresh, RefreshSquareLook::bare, AppTheme::colors().inkText, this));
  column->addWidget(new Hairline(this));
  column->addWidget(new MapGlyphButton(LumoGlyph::fitAll, L::kControl, QStringLiteral("map-fit"), &AppLocalizations::mapFitEveryone,
                                       std::move(onFit), this));
  // Two square buttons with the one-pixel line between them.
  setFixedSize(int(L::kControl), int(2 * L::kControl + 1));
}

// --------------------------------------------------------------------------------------------------

MapAttribution::MapAttribution(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setObjectName(QStringLiteral("map-attribution"));
  // The credit lies over the map, and this lets drags and clicks pass through to what is beneath
  // it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(text_);
}

namespace {
// Used for both measuring and painting, so the size hint fits the text that is drawn.
TextStyle creditStyle() { return AppType::style(500, L::kCreditText, AppTheme::colors().softInk); }
}  // namespace

QSize MapAttribution::sizeHint() const {
  const TextStyle st = creditStyle();
  // Rounded up, as a fraction of a pixel lost here could cut the end of the text.
  return {int(std::ceil(textWidth(st, text_) + 2 * L::kCreditHPad)), int(std::ceil(st.lineHeight() + 2 * L::kCreditVPad))};
}

void MapAttribution::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  fillRounded(p, box, box.height() / 2, AppTheme::alpha(AppTheme::colors().surface, 0.82));
  // The direction is fixed from left to right, so the credit keeps its order in a right-to-left
  // interface.
  drawText(p, box.adjusted(L::kCreditHPad, 0, -L::kCreditHPad, 0), creditStyle(), text_,
           {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false, .direction = Qt::LeftToRight});
}

MapStatusChip::MapStatusChip(QString text, bool live, double fontSize, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), live_(live), size_(fontSize) {
  setObjectName(QStringLiteral("map-status-chip"));
  setAccessibleName(text_);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // The height is fixed once, from the font size that the initialisers have already stored.
  setFixedHeight(sizeHint().height());
}

// Small text gets the heavier weight. A size of exactly 12 still counts as small, and
// sidePaddingFor() splits at the same point.
TextStyle MapStatusChip::styleFor(double size) {
  return size > 12 ? AppType::style(500, size, {}, 1.2) : AppType::style(600, size, {}, 1.2);
}

double MapStatusChip::sidePaddingFor(double size) { return size > 12 ? 10 : 9; }

// Static, so a text can be measured before a chip exists. It adds up the same parts that
// paintEvent() lays out: at size 12 that is 18 for the two sides, then the dot, its gap and the
// text.
double MapStatusChip::widthOf(const QWidget*, const QString& text, double size) {
  return 2 * sidePaddingFor(size) + L::kChipDot + L::kChipDotGap + textWidth(styleFor(size), text);
}

QSize MapStatusChip::sizeHint() const {
  return {int(std::ceil(widthOf(this, text_, size_))), int(std::ceil(styleFor(size_).lineHeight() + 2 * L::kChipVPad))};
}

void MapStatusChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // Half a pixel in, the one-pixel outline falls on whole pixels and stays inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, r.height() / 2, AppTheme::alpha(c.surface, 0.94));
  strokeRounded(p, r, r.height() / 2, c.hairline, 1);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double pad = sidePaddingFor(size_);
  // The dot sits on the leading side, which is the right one in a right-to-left layout. The text
  // box below must leave room for the dot and its gap on that same side.
  const double dotX = rtl ? r.right() - pad - L::kChipDot : r.left() + pad;
  p.setPen(Qt::NoPen);
  p.setBrush(live_ ? c.accent : c.faint);
  p.drawEllipse(QRectF(dotX, r.center().y() - L::kChipDot / 2, L::kChipDot, L::kChipDot));
  const QRectF textBox = QRectF(rect()).adjusted(rtl ? pad : pad + L::kChipDot + L::kChipDotGap, 0,
                                                 rtl ? -(pad + L::kChipDot + L::kChipDotGap) : -pad, 0);
  drawText(p, textBox, styleFor(size_), text_,
           {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
}

// --------------------------------------------------------------------------------------------------

namespace {

TextStyle pillStyle(bool chosen, double size) {
  // The chosen and unchosen styles differ in weight as well as colour, so their text widths can
  // differ too.
  const AppColorRoles& c = AppTheme::colors();
  return chosen ? AppType::style(600, size, c.onInk, 1.2) : AppType::style(500, size, c.inkText, 1.2);
}

}  // namespace

MapFilterPill::MapFilterPill(QString label, bool chosen, std::function<void()> onTap, double sidePadding,
                             QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      chosen_(chosen),
      amount_(chosen ? 1 : 0),
      onTap_(std::move(onTap)),
      sidePadding_(sidePadding) {
  // The role first: the first accessible interface made of the view keeps the role it saw.
  setAccessibleRole(this, QAccessible::Button);
  setObjectName(QStringLiteral("map-filter-pill"));
  setAccessibleName(label_);
  setAccessibleChecked(this, chosen_);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
}

// Measures the heavier chosen style even when the pill is not chosen, so choosing it does not
// change its width and push its neighbours. The room for the shadow is part of the size on each
// side.
QSize MapFilterPill::sizeHint() const {
  const double w = 2 * sidePadding_ + textWidth(pillStyle(true, L::kPillText), label_) + 2 * L::kPillShadowRoom;
  const double h = 2 * L::kPillVPad + pillStyle(true, L::kPillText).lineHeight() + 2 * L::kPillShadowRoom;
  return {int(std::ceil(w)), int(std::ceil(h))};
}

// Uses the same style as sizeHint(), so a caller that works out a padding from it gets the width
// it expects.
double MapFilterPill::labelWidth() const { return textWidth(pillStyle(true, L::kPillText), label_); }

void MapFilterPill::setSidePadding(double padding) {
  if (padding == sidePadding_) return;
  sidePadding_ = padding;
  // Only the width depends on this padding, so the height fixed in the constructor stays right.
  updateGeometry();
}

void MapFilterPill::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  setAccessibleChecked(this, chosen_);
  // The animation is made on the first change. Until then amount_ holds the end state set by the
  // constructor, so a pill that starts out chosen appears so at once.
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      amount_ = v.toDouble();
      update();
    });
  }
  anim_->stop();
  anim_->setDuration(PobiMotion::of(this).quick);
  // Starting from the amount now shown avoids a jump when the choice flips midway: a pill turned
  // back at 0.4 runs from 0.4 to 0.
  anim_->setStartValue(amount_);
  anim_->setEndValue(chosen_ ? 1.0 : 0.0);
  anim_->start();
}

void MapFilterPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // The pill is moved up by one pixel inside the shadow room without changing its height, which
  // leaves more space below, where the shadow falls.
  const QRectF pill = QRectF(rect()).adjusted(L::kPillShadowRoom, L::kPillShadowRoom - 1, -L::kPillShadowRoom,
                                              -L::kPillShadowRoom - 1);
  const double radius = pill.height() / 2;
  const double t = amount_;
  // The shadow and the white rim fade out as the dark fill comes in, and a fully chosen pill has
  // neither.
  if (t < 1) {
    paintShadows(p, pill, radius, {{AppTheme::alpha(c.shadeBrown, 0.14 * (1 - t)), {0, 1.5}, 4, 0}});
  }
  fillRounded(p, pill, radius, mixColors(AppTheme::alpha(c.surface, 0.88), c.ink, t));
  if (t < 1) strokeRounded(p, pill, radius, AppTheme::alpha(QColor(Qt::white), 1 - t), 1);
  // The weight has no steps in between, so it switches at the halfway point while the colour
  // blends throughout.
  TextStyle style = pillStyle(t >= 0.5, L::kPillText);
  style = style.withColor(mixColors(c.inkText, c.onInk, t));
  // One line, scaled down when the label is wider than the pill.
  const QRectF textBox = pill.adjusted(sidePadding_, 0, -sidePadding_, 0);
  const double natural = textWidth(style, label_);
  if (natural > textBox.width() && natural > 0) {
    // Shrinks the font in proportion: size 12 with a label 100 wide in a box of 75 becomes 9. The
    // floor of 1 keeps the size valid in a very narrow pill.
    const double shrunk = std::max(1.0, style.size * textBox.width() / natural);
    style = AppType::style(style.weight, shrunk, style.color, 1.2);
  }
  drawText(p, textBox, style, label_, {.align = Qt::AlignHCenter | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
  if (hasFocus()) paintFocusRing(p, this, pill, radius);
}

void MapFilterPill::mouseReleaseEvent(QMouseEvent* e) {
  if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
}

void MapFilterPill::keyPressEvent(QKeyEvent* e) {
  if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(e);
}

// --------------------------------------------------------------------------------------------------

namespace {

TextStyle tagStyle(bool isClockOut) {
  const AppColorRoles& c = AppTheme::colors();
  TextStyle s = AppType::style(700, L::kTagText, isClockOut ? c.inkText : c.onInk, 1.2, 0.4);
  s.font.setCapitalization(QFont::SmallCaps);
  return s;
}

}  // namespace

QSizeF PunchTagMarker::tagSize(const QString& label) {
  // Either tag kind can be measured with this style, since clocking in and out differ only in
  // colour.
  return {std::ceil(textWidth(tagStyle(false), label)) + 2 * L::kTagHPad, L::kTagHeight};
}

QRectF PunchTagMarker::chipAround(const QString& label, TagSide side, int lift) {
  const QSizeF s = tagSize(label);
  // The gap is counted from the rim of the dot, not from its centre, which is the origin here.
  const double reach = L::kPunchDot / 2 + L::kPunchGap;
  switch (side) {
    case TagSide::below:
      return {-s.width() / 2, reach, s.width(), s.height()};
    case TagSide::right:
      return {reach, -s.height() / 2, s.width(), s.height()};
    case TagSide::left:
      return {-reach - s.width(), -s.height() / 2, s.width(), s.height()};
    // Handled by the return after the switch, the one place where `lift` moves the chip.
    case TagSide::above:
      break;
  }
  // Each level of lift raises the chip by its own height plus the stacking gap. With a height of
  // 18 and a gap of 2, lift 2 puts it 40 higher than lift 0.
  return {-s.width() / 2, -reach - s.height() - lift * (s.height() + L::kTagStackGap), s.width(), s.height()};
}

QRectF PunchTagMarker::dotAround() { return {-L::kPunchDot / 2, -L::kPunchDot / 2, L::kPunchDot, L::kPunchDot}; }

void PunchTagMarker::tagOnly(QPainter& p, const QRectF& box, const QString& label, bool isClockOut) {
  const AppColorRoles& c = AppTheme::colors();
  const QSizeF s = tagSize(label);
  // Only the centre of the box matters. The chip keeps its own size and may reach past a narrower
  // box.
  const QRectF chip(box.center() - QPointF(s.width() / 2, s.height() / 2), s);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = chip.height() / 2;
  fillRounded(p, chip, radius, isClockOut ? c.surface : c.ink);
  if (isClockOut) strokeRounded(p, chip.adjusted(0.5, 0.5, -0.5, -0.5), radius, c.ink, 1);
  drawText(p, chip, tagStyle(isClockOut), label, {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false});
  p.restore();
}

namespace {

// The chip and the dot around the position at (0, 0), with room for the antialiased edges.
QRectF drawnAround(const PunchTagMarker& m) {
  return PunchTagMarker::chipAround(m.label, m.side, m.lift).united(PunchTagMarker::dotAround()).adjusted(-2, -2, 2, 2);
}

}  // namespace

QSizeF PunchTagMarker::size() const { return drawnAround(*this).size(); }

void PunchTagMarker::paint(QPainter& p, const QRectF& box) const {
  const AppColorRoles& c = AppTheme::colors();
  // Finds the marked position inside the box. If the drawing starts at (-30, -40) from the
  // position, the position lies 30 right of and 40 below the box's corner. This needs a box of the
  // size that size() reports.
  const QPointF at = box.topLeft() - drawnAround(*this).topLeft();
  const QRectF chip = chipAround(label, side, lift).translated(at);
  const QRectF dot = dotAround().translated(at);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A lifted chip hangs from its dot on a thin line, so it still reads as that dot's.
  if (lift > 0) {
    p.setPen(QPen(c.ink, 1.5));
    // Drawn before the chip and the dot, which then cover its ends. It runs one pixel into the dot
    // so that no gap shows.
    p.drawLine(QPointF(at.x(), chip.bottom()), QPointF(at.x(), dot.top() + 1));
  }
  p.restore();
  tagOnly(p, chip, label, isClockOut);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(isClockOut ? QColor(Qt::white) : c.ink, 2.5));
  p.setBrush(isClockOut ? c.ink : QColor(Qt::white));
  // Drawn in by half the pen width, so the ring's outer edge matches dotAround().
  p.drawEllipse(dot.adjusted(1.25, 1.25, -1.25, -1.25));
  p.restore();
}

MapMarker PunchTagMarker::at(const GeoPoint& point) const {
  // The dot's centre sits on the position.
  const QRectF around = drawnAround(*this);
  // Alignment runs from -1 at the left or top edge to 1 at the right or bottom, with 0 in the
  // middle. With a top of -40 and a height of 50, the position is 0.8 of the way down, which gives
  // 0.6.
  const QPointF alignment(-2 * around.left() / around.width() - 1, -2 * around.top() / around.height() - 1);
  // The painter runs later, when this marker may be gone, so it holds its own copy.
  PunchTagMarker copy = *this;
  return MapMarker{point, around.size(), alignment, [copy](QPainter& p, const QRectF& box) { copy.paint(p, box); }, {}};
}

// --------------------------------------------------------------------------------------------------

QRectF PersonPinMarker::discIn(const QRectF& pinBox) {
  // The disc stands on the bottom edge of the pin box, and what is left above it is for the tag.
  return {pinBox.center().x() - L::kPinDisc / 2, pinBox.bottom() - L::kPinDisc, L::kPinDisc, L::kPinDisc};
}

// Centred on the position and grown by the bleed on each side, the same square that paint() hands
// to the face.
QRectF PersonPinMarker::discAround() {
  const double side = L::kPinDisc + 2 * L::kPinBleed;
  return {-side / 2, -side / 2, side, side};
}

QRectF PersonPinMarker::tagAround(const QString& label) {
  const QSizeF s = PunchTagMarker::tagSize(label);
  // Must match the place where paint() puts the tag: its bottom edge is one gap above the top of
  // the disc.
  const double bottom = -L::kPinDisc / 2 - L::kPinTagGap;
  return {-s.width() / 2, bottom - s.height(), s.width(), s.height()};
}

void PersonPinMarker::paint(QPainter& p, const QRectF& pinBox) const {
  const QRectF disc = discIn(pinBox);
  if (tagLabel) {
    const double tagBottom = disc.top() - L::kPinTagGap;
    // This box is only as wide as the pin; tagOnly() centres the chip in it, so a longer label
    // hangs over evenly on both sides.
    PunchTagMarker::tagOnly(p, QRectF(pinBox.left(), tagBottom - L::kTagHeight, pinBox.width(), L::kTagHeight),
                            *tagLabel, tagIsClockOut);
  }
  const WorkerMarker face{initials, live, dimmed, true, colour};
  const double side = L::kPinDisc + 2 * L::kPinBleed;
  face.paint(p, QRectF(disc.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
}

MapMarker PersonPinMarker::at(const GeoPoint& point) const {
  // The pin's box with room for the shadow and ring all round, and at the sides for a tag wider than
  // the pin ("ARRIVÉE MER. 06:00"); the disc's centre stays on the point.
  const double b = L::kPinBleed;
  // Half of what the tag overhangs, plus a pixel for soft edges. A tag of 100 on a pin of 60 needs
  // 21 on each side. A narrower tag can give a negative number, and then the bleed below wins.
  const double tagSide = tagLabel ? (PunchTagMarker::tagSize(*tagLabel).width() - L::kPinWidth) / 2 + 1 : 0;
  const double side = std::max(b, std::ceil(tagSide));
  const QSizeF drawn(L::kPinWidth + 2 * side, L::kPinHeight + 2 * b);
  // The anchor is relative to the pin box and has to be restated for the larger drawn box. With a
  // pin 80 high, a bleed of 10 and an anchor of 0.5, the centre is 70 from the top of 100, so the
  // alignment becomes 0.4.
  const double centreFromTop = b + L::kPinHeight / 2 * (1 + anchor.y());
  const QPointF alignment(0, (centreFromTop - drawn.height() / 2) / (drawn.height() / 2));
  PersonPinMarker copy = *this;
  return MapMarker{point, drawn, alignment,
                   [copy, b, side](QPainter& p, const QRectF& box) { copy.paint(p, box.adjusted(side, b, -side, -b)); }, {}};
}

// --------------------------------------------------------------------------------------------------

QString ClusterMarker::textOf(int count) { return QStringLiteral("+") + QString::number(count); }

void ClusterMarker::paint(QPainter& p, const QRectF& box) const {
  const AppColorRoles& c = AppTheme::colors();
  const QRectF disc(box.center() - QPointF(L::kPinDisc / 2, L::kPinDisc / 2), QSizeF(L::kPinDisc, L::kPinDisc));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(MapLook::markerShadow());
  // The shadow is one pixel larger all round and two lower, and comes first so that the disc
  // covers its middle.
  p.drawEllipse(disc.translated(0, 2).adjusted(-1, -1, 1, 1));
  p.setPen(QPen(c.hairline, 1));
  p.setBrush(c.surface);
  p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
  drawText(p, disc, AppType::style(700, L::kClusterText, c.inkText, 1.2), textOf(count),
           {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false, .direction = Qt::LeftToRight});
  p.restore();
}

MapMarker ClusterMarker::at(const GeoPoint& point) const {
  const double side = L::kPinDisc + 2 * L::kPinBleed;
  // The painter's copy needs only the count. The tap action goes to the map marker itself, while
  // punch tags and person pins leave that field empty.
  ClusterMarker copy{count, {}};
  return MapMarker{point, QSizeF(side, side), QPointF(0, 0),
                   [copy](QPainter& p, const QRectF& box) { copy.paint(p, box); }, onTap};
}

}  // namespace app
