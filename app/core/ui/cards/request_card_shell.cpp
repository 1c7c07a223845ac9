/*
 * Assembles a rounded card around a caller's widget, along with the person line, note and tag that
 * can go inside it. The constructors put all children into layouts once and keep no pointers to
 * them, so new content means a new widget. Where there is a paintEvent, it draws only the surface
 * behind the children, and its offsets and radii have to match the margins set in the constructor.
 * Text styles are handed over as functions, while icon, avatar and shadow colours are plain values
 * read during construction.
 */
#include "app/core/ui/cards/request_card_shell.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

// tappable_ is read from onTap in the initialiser list because the body later moves onTap away.
// The content is wrapped in PressFeedback even without an action; it then simply gets no tap
// handler. The radius 18 appears in the shadow, the press area and paintEvent, and must stay equal
// in all three.
RequestCardShell::RequestCardShell(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), tappable_(bool(onTap)) {
  ShadowUnderlay::castSoft(this, 18, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 14, 0}});
  auto* inner = new QWidget;
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(child);
  auto* press = new PressFeedback(inner, PressKind::row);
  press->setBorderRadius(18);
  if (onTap) press->setOnTap(std::move(onTap));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
}

void RequestCardShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  // The half-pixel inset lets a 1-wide line centred on this box cover the strip from 0 to 1,
  // instead of losing its outer half at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 18, c.surface);
  strokeRounded(p, box, 18, c.hairline, 1);
}

RequestPerson::RequestPerson(Options o, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new PersonAvatar({.fill = AppTheme::colors().ink,
                                   .ink = AppTheme::colors().gold,
                                   .profile = o.profile,
                                   .name = o.name,
                                   .radius = 22,
                                   .openProfile = true}),
                 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(new StyledText(o.name, [] { return AppType::style(600, 17); }));
  auto* detailRow = new QHBoxLayout;
  detailRow->setSpacing(6);
  auto* icon = new LumoIcon(o.glyph, 15, AppTheme::colors().accent);
  icon->setContentsMargins(0, 2, 0, 0);
  detailRow->addWidget(icon, 0, Qt::AlignTop);
  auto* detail = new StyledText(o.detail, [] { return AppType::style(400, 14, AppTheme::colors().muted); });
  if (!o.detailKey.isEmpty()) detail->setObjectName(o.detailKey);
  detailRow->addWidget(detail, 1);
  column->addLayout(detailRow);
  row->addLayout(column, 1);
  if (o.trailing) {
    // The spacer is -2, taken off the row's spacing of 12, so the trailing widget stands 10 from
    // the text.
    row->addSpacing(10 - 12);
    row->addWidget(o.trailing, 0, Qt::AlignTop);
  }
}

RequestNote::RequestNote(const QString& note, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  // Of the top margin, 12 is the bare gap above the fill and 10 is padding inside it; paintEvent
  // starts the fill at the same 12.
  column->setContentsMargins(14, 12 + 10, 14, 10);
  column->setSpacing(2);
  column->addWidget(new StyledText(uiTexts(this).tsChangeFieldNote().toUpper(),
                                   [] { return AppType::style(650, 11, AppTheme::colors().faint, 1.4, 1.3); }));
  column->addWidget(new StyledText(note, [] { return AppType::style(400, 14, AppTheme::colors().darkGrey, 1.4); }));
}

void RequestNote::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, QRectF(rect()).adjusted(0, 12, 0, 0), 12, AppTheme::colors().lightCream);
}

RequestTag::RequestTag(const QString& label, LumoGlyph glyph, QWidget* parent) : QWidget(parent) {
  // The painted radius of 14 is half of this height, which gives the tag its round ends; change
  // the two together.
  setFixedHeight(28);
  auto* row = new QHBoxLayout(this);
  // A box layout mirrors its items for right-to-left text but not its contents margins, so the
  // uneven 10 and 12 go through this helper.
  setStartEndMargins(this, row, QMargins(10, 0, 12, 0));
  row->setSpacing(5);
  row->addWidget(new LumoIcon(glyph, 15, AppTheme::colors().accent));
  auto* text = new StyledText(label, [] {
    return AppType::style(650, 13, QColor(59, 58, 54));
  });
  // The fixed height has room for one line only.
  text->setNoWrap(true);
  row->addWidget(text);
}

void RequestTag::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 14, AppTheme::colors().warmWell);
  strokeRounded(p, box, 14, AppTheme::colors().hairline, 1);
}

}  // namespace app
