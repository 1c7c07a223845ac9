/*
 * Builds the option row and the pill chip with which one of a few options is picked. Both wrap a
 * body in a PressFeedback that calls the caller's onTap; a tap changes nothing here by itself. The
 * row's mark is fixed at construction, while the chip can be switched with setSelected(). The
 * chip's Face reads the options of its owner directly for measuring and painting, and takes the
 * blend between the two looks from a SelectionFade.
 */
#include "app/core/ui/forms/glass_choice_row.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/selection_fade.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

class ChoiceWell : public QWidget {
 public:
  ChoiceWell(LumoGlyph glyph, std::optional<QColor> colour) : glyph_(glyph), colour_(colour) { setFixedSize(38, 38); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 12, QColor(245, 241, 234));
    // The caller's colour applies to the glyph alone; the fill behind it stays the same for all
    // options.
    LumoIcon::paint(p, rect(), glyph_, colour_.value_or(AppTheme::colors().accent), 18, std::nullopt, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
  std::optional<QColor> colour_;
};

class ChoiceMark : public QWidget {
 public:
  explicit ChoiceMark(bool chosen) : chosen_(chosen) {
    setObjectName(QStringLiteral("choice-mark"));
    setFixedSize(24, 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = chosen_ ? AppTheme::colors().accent
                                : QColor(189, 181, 166);
    p.setPen(QPen(ring, 1.8));
    p.setBrush(Qt::NoBrush);
    // Half of the 1.8 pen falls outside the path, so an inset of 0.9 keeps the ring whole within
    // the 24 square.
    p.drawEllipse(QRectF(rect()).adjusted(0.9, 0.9, -0.9, -0.9));
    if (chosen_) {
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::colors().accent);
      // Centred by its numbers: 6 + 12 + 6 = 24. Changing the widget's size means changing these
      // too.
      p.drawEllipse(QRectF(6, 6, 12, 12));
    }
  }

 private:
  bool chosen_;
};

}  // namespace

// The options are kept as a member because showsMark() reads them later; onTap is therefore copied
// into the press and not moved.
GlassChoiceRow::GlassChoiceRow(Options o, QWidget* parent) : QWidget(parent), o_(std::move(o)) {
  if (!o_.key.isEmpty()) setObjectName(o_.key);
  auto* body = new QWidget;
  body->setMinimumHeight(58);
  auto* row = new QHBoxLayout(body);
  setStartEndMargins(body, row, QMargins(12, 7, 16, 7));
  row->setSpacing(0);
  row->addWidget(new ChoiceWell(o_.glyph, o_.glyphColour), 0, Qt::AlignVCenter);
  row->addSpacing(13);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addStretch(1);
  column->addWidget(new StyledText(o_.title, [] { return AppType::style(600, 16, AppTheme::colors().inkText); }));
  column->addWidget(new StyledText(o_.line, [] { return AppType::style(400, 13, AppTheme::colors().muted, 1.35); }));
  column->addStretch(1);
  row->addLayout(column, 1);
  // This tests whether a choice was given, not whether it is true: false still draws an empty
  // ring, and none draws no mark.
  if (o_.chosen) {
    row->addSpacing(10);
    row->addWidget(new ChoiceMark(*o_.chosen), 0, Qt::AlignVCenter);
  }
  press_ = new PressFeedback(body, PressKind::row);
  press_->setOnTap(o_.onTap);
  press_->setAccessibleName(o_.title);
  // A row without a mark is not announced as selected or unselected at all.
  if (o_.chosen) setAccessibleSelected(press_, *o_.chosen);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press_);
}

// ---- chip

class GlassChoiceChip::Face : public QWidget {
 public:
  // Reads the owner's options at once, so the chip must have set `o_` before it creates its face.
  explicit Face(GlassChoiceChip* owner) : owner_(owner) {
    fade_ = new SelectionFade(owner->o_.selected, this);
    // Each step of the fade asks for a new layout as well as a repaint.
    connect(fade_, &SelectionFade::changed, this, [this] {
      updateGeometry();
      update();
    });
    setFixedHeight(44);
  }
  SelectionFade* fade_;

  // The tick is 15 wide and a given glyph 16, each with a gap of 7, so the hint shrinks by 1 on
  // selection. With a label of 50.4 that is 14 + 23 + 50.4 + 14 = 101.4, rounded up to 102, and
  // 101 once selected. `minWidth` only raises the result.
  [[nodiscard]] QSize sizeHint() const override {
    const auto glyph = owner_->shownGlyph();
    const double glyphW = glyph ? (owner_->o_.selected ? 15 : 16) + 7 : 0;
    const double w = 14 + glyphW + textWidth(AppType::style(600, 14), owner_->o_.label) + 14;
    return {int(std::ceil(std::max(w, owner_->o_.minWidth.value_or(0)))), 44};
  }
  // Keeps layouts from squeezing the chip below its label.
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double t = fade_->value();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor offFill = QColor(255, 255, 255, 204);
    const QColor offBorder = QColor(226, 221, 209);
    fillRounded(p, box, box.height() / 2, mixColors(offFill, c.ink, t));
    strokeRounded(p, box, box.height() / 2, mixColors(offBorder, c.ink, t), 1);
    // The glyph, its size and its colour follow the new state at once; fill, border and label
    // colour blend along with `t`.
    const bool selected = owner_->o_.selected;
    const auto glyph = owner_->shownGlyph();
    const TextStyle style = AppType::style(600, 14, mixColors(c.inkText, c.cream, t), 1.2);
    const double glyphSize = selected ? 15 : 16;
    const double glyphW = glyph ? glyphSize + 7 : 0;
    const double labelW = textWidth(style, owner_->o_.label);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Glyph and label are centred as one group. At width 120 with a glyph of 16 and a label of 50,
    // x is (120 - 23 - 50) / 2 = 23.5, so the glyph starts at 23.5 and the label at 46.5. Right to
    // left the same offsets count from the right edge: glyph at 80.5, label at 23.5.
    double x = (width() - glyphW - labelW) / 2;
    if (glyph) {
      const double at = rtl ? width() - x - glyphSize : x;
      LumoIcon::paint(p, QRectF(at, (height() - glyphSize) / 2, glyphSize, glyphSize), *glyph,
                      selected ? c.gold : c.accent, glyphSize, std::nullopt, layoutDirection());
      x += glyphW;
    }
    const double at = rtl ? width() - x - labelW : x;
    drawText(p, QRectF(at, 0, labelW + 1, height()), style, owner_->o_.label, {Qt::AlignLeft | Qt::AlignVCenter, 1, false});
  }

 private:
  GlassChoiceChip* owner_;
};

GlassChoiceChip::GlassChoiceChip(Options o, QWidget* parent) : QWidget(parent), o_(std::move(o)) {
  face_ = new Face(this);
  press_ = new PressFeedback(face_, PressKind::pill);
  if (!o_.key.isEmpty()) press_->setObjectName(o_.key);
  press_->setOnTap(o_.onTap);
  press_->setAccessibleName(o_.label);
  // Half of the face's fixed height of 44.
  press_->setBorderRadius(22);
  setAccessibleSelected(press_, o_.selected);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
}

// A chip given no glyph gets no tick either when selected, so its width does not depend on the
// selection.
std::optional<LumoGlyph> GlassChoiceChip::shownGlyph() const {
  if (!o_.glyph) return std::nullopt;
  return o_.selected ? LumoGlyph::tickBold : *o_.glyph;
}

void GlassChoiceChip::setSelected(bool selected) {
  // Stored before the fade is told, since the face reads this field whenever it measures or
  // paints.
  o_.selected = selected;
  setAccessibleSelected(press_, selected);
  face_->fade_->setOn(selected);
  // Asked for directly as well, because the glyph and the width hint depend on `selected` itself
  // and not on the fade's value.
  face_->updateGeometry();
  face_->update();
}

}  // namespace app
