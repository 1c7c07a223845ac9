/*
 * Builds the whole control once in the constructor, nesting the value row in a press surface and
 * that in a painted box; there is no setter, so a changed choice needs a new widget.
 */
#include "app/core/ui/forms/glass_select_box.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

QColor placeholderInk() { return QColor(138, 133, 120); }

class Box : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1 wide stroke inside the widget: at 52 high it is
    // centred on 0.5 and 51.5, so neither edge is clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, 16, AppTheme::colors().surface);
    strokeRounded(p, r, 16, QColor(228, 222, 210), 1);
  }
};

}  // namespace

GlassSelectBox::GlassSelectBox(Options o, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glass-select-box"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* caption = new StyledText(o.label, [] {
    return AppType::style(600, 12.5, QColor(87, 87, 79));
  });
  auto* captionRow = new QVBoxLayout;
  captionRow->setContentsMargins(4, 12, 4, 6);
  captionRow->addWidget(caption);
  column->addLayout(captionRow);
  auto* inner = new QWidget;
  inner->setFixedHeight(52);
  auto* row = new QHBoxLayout(inner);
  setStartEndMargins(inner, row, QMargins(16, 0, 14, 0));
  row->setSpacing(8);
  // Copied out so that the style function below holds its own flag and does not refer to `o`,
  // which ends with the constructor.
  const bool set = o.valueSet;
  auto* value = new StyledText(o.value, [set] {
    return AppType::style(500, 16, set ? AppTheme::colors().inkText : placeholderInk());
  });
  value->setObjectName(QStringLiteral("glass-select-value"));
  value->setNoWrap(true);
  value->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  // The stretch of 1 gives the value all the spare width, which keeps the chevron at the far end.
  row->addWidget(value, 1, Qt::AlignVCenter);
  row->addWidget(new LumoIcon(LumoGlyph::chevronDown, 18, placeholderInk()));
  // Wraps only the inner row, so a tap on the caption does nothing.
  press_ = new PressFeedback(inner, PressKind::row);
  press_->setBorderRadius(16);
  press_->setOnTap(std::move(o.onTap));
  press_->setAccessibleName(o.label + QStringLiteral(": ") + o.value);
  if (!o.tapKey.isEmpty()) press_->setObjectName(o.tapKey);
  auto* box = new Box;
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->addWidget(press_);
  column->addWidget(box);
}

}  // namespace app
