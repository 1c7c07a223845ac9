/*
 * Shows a permission request in one of two looks, asking with buttons or answered with a small
 * tag, and animates the height from one to the other. build() makes the content anew from o_;
 * setAnswer() and setOptions() lead there, then measure the result and run grow_ from the old
 * height to the new. While that runs, shownHeight_ holds the current step and the card's height is
 * fixed; at the end both are released and the layout decides again.
 */
#include "app/core/ui/cards/permission_card.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace app {

namespace {

class Well : public QWidget {
 public:
  explicit Well(LumoGlyph g) : glyph_(g) { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 14, AppTheme::colors().warmWell);
    LumoIcon::paint(p, QRectF(11, 11, 22, 22), glyph_, AppTheme::colors().accent, 22, {}, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
};

// The main button of the asking look: an ink stadium with the label and the go arrow.
class InkPill : public QWidget {
 public:
  InkPill(const QString& label, bool enabled) : label_(label), enabled_(enabled) { setFixedHeight(40); }
  [[nodiscard]] QSize sizeHint() const override {
    // Padding of 18 on each side, a gap of 7 and the arrow's 15 make 58 besides the label.
    // paintEvent() takes off the same 58, so the two must agree.
    return {int(std::ceil(36 + 7 + 15 + textWidth(AppType::style(600, 14.5), label_))), 40};
  }
  // Its label is never cut: the row gives it room or wraps around it.
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(enabled_ ? 1 : 0.5);
    const AppColorRoles& c = AppTheme::colors();
    fillRounded(p, rect(), 20, c.ink);
    const TextStyle s = AppType::style(600, 14.5, c.onInk);
    const double lw = std::min(textWidth(s, label_), width() - 58.0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Label, gap and arrow are centred as one group, 22 being the gap and arrow. A label 80 wide
    // gives a pill of 138 and a start of (138 - 80 - 22) / 2 = 18.
    const double start = (width() - lw - 22) / 2;
    const QRectF text(rtl ? width() - start - lw : start, 0, lw + 1, height());
    drawText(p, text, s, label_, {.align = Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, .maxLines = 1, .wrap = false});
    // The text box is 1 wider than the label, so adding 6 leaves the gap of 7: 18 + 81 + 6 = 105.
    // Right to left the text starts at 40 and the arrow at 40 - 7 - 15 = 18.
    const double gx = rtl ? text.left() - 7 - 15 : text.right() + 6;
    LumoIcon::paint(p, QRectF(gx, height() / 2.0 - 7.5, 15, 15), LumoGlyph::arrowGo, c.gold, 15, 2.1, layoutDirection());
  }

 private:
  QString label_;
  bool enabled_;
};

}  // namespace

PermissionCard::PermissionCard(Options options, QWidget* parent)
    : QWidget(parent), o_(std::move(options)), grow_(new QVariantAnimation(this)) {
  // The larger shadow while asking, the small one once answered; both outside the card.
  shadow_ = ShadowUnderlay::cast(this, ShadowUnderlay::reachOf({{{}, {0, 3}, 14, 0}}), [this](QPainter& p, const QRectF& box) {
    const QColor shade = AppTheme::colors().shadeBrown;
    // Chosen at each paint, so a new answer needs only the update() at the end of build(). The
    // reach given above is that of the larger shadow.
    const Shadows s = asking() ? Shadows{{AppTheme::alpha(shade, 0.06), {0, 3}, 14, 0}}
                               : Shadows{{AppTheme::alpha(shade, 0.05), {0, 1}, 3, 0}};
    paintShadows(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 22, softShadow(this, s), true);
  });
  grow_->setEasingCurve(Curves::easeOutCubic());
  connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownHeight_ = v.toInt();
    // Fixing the height makes the layout around the card follow each step.
    setFixedHeight(*shownHeight_);
  });
  connect(grow_, &QVariantAnimation::finished, this, [this] {
    // Only a run that reaches its end comes here; one stopped midway by setOptions() leaves its
    // fixed height for the next run to take over. Without lifting the limits the card would stay
    // at this height even when a new width wraps the text differently.
    shownHeight_.reset();
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    updateGeometry();
  });
  // The content has to exist before the first layout, as heightForWidth() and resizeEvent() use
  // content_ without a check.
  build();
}

void PermissionCard::build() {
  // The old look may hold the button whose tap is running now: it goes on a later turn.
  if (content_) {
    // Left inside the old content, the extras would be deleted along with it.
    for (QWidget* extra : o_.extras) extra->setParent(this);  // kept for the new look
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  const bool ask = asking();
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(16, ask ? 18 : 14, 16, ask ? 18 : 14);
  row->setSpacing(13);
  row->addWidget(new Well(o_.glyph), 0, ask ? Qt::AlignTop : Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(ask ? 3 : 2);
  column->addWidget(new StyledText(o_.title, [] { return AppType::style(600, 16.5); }));
  column->addWidget(new StyledText(o_.body, [ask] {
    return ask ? AppType::style(400, 14.5, AppTheme::colors().muted, 1.45) : AppType::style(400, 14, AppTheme::colors().muted, 1.4);
  }));
  if (ask) {
    for (QWidget* extra : o_.extras) column->addWidget(extra);
    if (o_.primaryLabel || o_.secondaryLabel) {
      column->addSpacing(14);
      auto* buttons = new QHBoxLayout;
      buttons->setSpacing(4);
      if (o_.primaryLabel) {
        // Without an action the button still shows, but dimmed and with no tap set.
        auto* pill = new InkPill(*o_.primaryLabel, bool(o_.primaryAction));
        auto* press = new PressFeedback(pill, PressKind::pill);
        press->setBorderRadius(20);
        if (o_.primaryAction) press->setOnTap(o_.primaryAction);
        if (!o_.primaryKey.isEmpty()) press->setObjectName(o_.primaryKey);
        press->setAccessibleName(*o_.primaryLabel);
        setAccessibleRole(press, QAccessible::Button);
        buttons->addWidget(press);
      }
      if (o_.secondaryLabel) {
        const bool enabled = bool(o_.secondaryAction);
        auto* text = new StyledText(*o_.secondaryLabel, [enabled] {
          return AppType::style(600, 14.5, enabled ? AppTheme::colors().muted : AppTheme::colors().disabledText);
        });
        // Beside a long "allow" label in a long language it gives way a little rather than be cut.
        text->setShrinkToFit(true);
        text->setContentsMargins(12, 0, 12, 0);
        text->setAlignment(Qt::AlignCenter);
        text->setMinimumHeight(40);
        auto* press = new PressFeedback(text, PressKind::pill);
        press->setBorderRadius(12);
        if (enabled) press->setOnTap(o_.secondaryAction);
        if (!o_.secondaryKey.isEmpty()) press->setObjectName(o_.secondaryKey);
        press->setAccessibleName(*o_.secondaryLabel);
        setAccessibleRole(press, QAccessible::Button);
        buttons->addWidget(press);
      }
      // Takes the spare width, so the buttons stay together at the leading edge.
      buttons->addStretch(1);
      column->addLayout(buttons);
    }
  } else {
    for (QWidget* extra : o_.extras) extra->hide();
  }
  row->addLayout(column, 1);
  if (!ask) {
    row->addSpacing(10 - 13);
    auto* tag = new QWidget;
    tag->setObjectName(QStringLiteral("permission-tag"));
    auto* tagRow = new QHBoxLayout(tag);
    tagRow->setContentsMargins(0, 0, 0, 0);
    tagRow->setSpacing(5);
    // Reading the tag needs one to be set, so asking() may be false only when there is one.
    const bool on = *o_.tag == PermissionTag::on;
    if (on) tagRow->addWidget(new LumoIcon(LumoGlyph::tickBold, 16, AppTheme::colors().accent, 2.4));
    auto* label = new StyledText(o_.tagLabel.value_or(QString()), [on] {
      return AppType::style(600, 14, on ? AppTheme::colors().accent : AppTheme::colors().muted);
    });
    label->setNoWrap(true);
    tagRow->addWidget(label);
    row->addWidget(tag, 0, Qt::AlignVCenter);
  }
  // The card has no layout of its own, so the content is placed by hand here and in resizeEvent().
  // A child added to a card already on screen also stays hidden until show().
  content_->setGeometry(rect());
  content_->show();
  if (shadow_) shadow_->update();
}

void PermissionCard::setAnswer(std::optional<PermissionTag> tag, std::optional<QString> tagLabel) {
  // Everything but the tag and its label is carried over. Passing no tagLabel clears the earlier
  // one, and an answered card then shows an empty label.
  Options next = o_;
  next.tag = tag;
  next.tagLabel = std::move(tagLabel);
  setOptions(std::move(next));
}

void PermissionCard::setOptions(Options options) {
  // Read before the rebuild. During an earlier run this is the height on screen, so a card caught
  // at 120 on its way to 180 starts again from 120 without a jump.
  const int before = height();
  o_ = std::move(options);
  build();
  // Measured on the new content. A width of 0 is replaced by 360, the width sizeHint() also
  // assumes.
  const int after = heightForWidth(width() > 0 ? width() : 360);
  grow_->stop();
  grow_->setStartValue(before);
  grow_->setEndValue(after);
  grow_->setDuration(PobiMotion::of(this).resize);
  grow_->start();
}

int PermissionCard::heightForWidth(int w) const {
  // Wrapping text makes the height depend on the width; a layout without such items gives its
  // plain hint.
  return content_->layout()->hasHeightForWidth() ? content_->layout()->totalHeightForWidth(w)
                                                 : content_->sizeHint().height();
}

// During a run the current step replaces the natural height, so the layout does not pull against
// the animation.
QSize PermissionCard::sizeHint() const { return {360, shownHeight_.value_or(heightForWidth(360))}; }
QSize PermissionCard::minimumSizeHint() const { return {200, shownHeight_.value_or(0)}; }

// The content keeps its natural height while the card is shorter: at 120 of a needed 180 it is
// laid out at 180 and cut off at the card's edge, so the texts are not squeezed as the card grows.
void PermissionCard::resizeEvent(QResizeEvent*) { content_->setGeometry(0, 0, width(), std::max(height(), heightForWidth(width()))); }

void PermissionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // The same inset box as the shadow uses, which keeps the 1-wide outline within the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 22, asking() ? c.surface : c.lightCream);
  strokeRounded(p, box, 22, c.hairline, 1);
}

}  // namespace app
