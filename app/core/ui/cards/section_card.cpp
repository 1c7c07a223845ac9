/*
 * Builds small surfaces from styled text, icons and layouts, and paints their backgrounds by hand.
 * Most are fixed at construction, but the section label checks for the desktop again on resize,
 * and the notice row lays out and paints its own text without child widgets. Where a margin is
 * written as a sum, one part is a bare gap outside the painted fill, and the matching paintEvent
 * leaves out the same amount.
 */
#include "app/core/ui/cards/section_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QTextLayout>
#include "app/l10n/l10n_locale.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {


SectionCard::SectionCard(QWidget* child, std::optional<QString> title, QWidget* trailing, std::function<void()> onTap,
                         int inset, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("section-card"));
  ShadowUnderlay::castSoft(this, 14, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 12, 0}},
                           QMarginsF(2, 2, 2, 2));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(0);
  if (title) {
    auto* row = new QHBoxLayout;
    row->addWidget(new StyledText(*title, [] { return AppType::titleMedium(); }), 1, Qt::AlignVCenter);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addSpacing(12);
  } else if (trailing) {
    // The card takes over the trailing widget even when there is no title to show it beside, so it
    // is disposed of here. Callers must not keep using the pointer.
    trailing->deleteLater();
  }
  // A null child is allowed and leaves a card with only its heading.
  if (child) column->addWidget(child);
  // A card given more height than it needs keeps its heading and body together at the top.
  column->addStretch(1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Only a card with an action gets the press wrapper; otherwise the content goes straight into
  // the outer layout.
  if (onTap) {
    auto* press = new PressFeedback(content, PressKind::row);
    press->setBorderRadius(14);
    press->setOnTap(std::move(onTap));
    outer->addWidget(press);
  } else {
    outer->addWidget(content);
  }
}

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  fillRounded(p, rect(), 14, c.surface);
  strokeRounded(p, rect(), 14, c.hairline, 1);
}

SectionLabel::SectionLabel(const QString& text, std::optional<QString> trailing, std::function<void()> onTrailing,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("section-label"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  dot_ = pobi::Desktop::of(parent ? parent : this);
  // The spacer is added even at width 0, so that item 0 of the row is there for resizeEvent to
  // widen or shrink.
  row->addSpacing(dot_ ? 18 : 0);  // room for the desktop's accent dot
  row->addWidget(new StyledText(text.toUpper(), [] { return AppType::sectionLabel(); }), 1, Qt::AlignBottom);
  if (trailing) {
    // Read before onTrailing is moved below, and copied into the style function, which needs it
    // after this constructor has returned.
    const bool tappable = bool(onTrailing);
    auto* t = new StyledText(*trailing, [tappable] {
      return AppType::style(tappable ? 600 : 400, 13, AppTheme::colors().muted);
    });
    t->setNoWrap(true);
    if (tappable) {
      auto* press = new PressFeedback(t, PressKind::pill);
      press->setOnTap(std::move(onTrailing));
      press->setAccessibleName(*trailing);
      row->addWidget(press, 0, Qt::AlignBottom);
    } else {
      row->addWidget(t, 0, Qt::AlignBottom);
    }
  }
}

// The desktop answer can differ from the one taken in the constructor, so it is asked again here
// and the dot and its room change together.
void SectionLabel::resizeEvent(QResizeEvent*) {
  const bool desktop = pobi::Desktop::of(this);
  if (desktop != dot_) {
    dot_ = desktop;
    if (auto* row = static_cast<QHBoxLayout*>(layout())) {
      if (auto* spacer = row->itemAt(0)->spacerItem()) spacer->changeSize(dot_ ? 18 : 0, 0);
      // Changing a spacer's size has no effect on a layout's cached geometry until the layout is
      // invalidated.
      row->invalidate();
    }
  }
}

void SectionLabel::paintEvent(QPaintEvent*) {
  if (!dot_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = AppTheme::colors().accent;
  // The halo of radius 6.5 touches the leading edge and fills 13 of the reserved 18, leaving 5
  // before the text. In a right-to-left label 200 wide the centre is at 193.5.
  const QPointF centre(layoutDirection() == Qt::RightToLeft ? width() - 6.5 : 6.5, height() / 2.0);
  p.setPen(Qt::NoPen);
  // The faint halo goes first, so that the solid dot lies on top of it.
  p.setBrush(AppTheme::alpha(accent, 0.18));
  p.drawEllipse(centre, 6.5, 6.5);
  p.setBrush(accent);
  p.drawEllipse(centre, 3.5, 3.5);
}

NoticeRow::NoticeRow(const QString& headline, const QString& body, QWidget* parent)
    : QWidget(parent), text_(headline + QLatin1Char(' ') + body) {
  setObjectName(QStringLiteral("notice-row"));
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(text_);
  // Remembers where the joined text splits, so paintEvent can give the headline its own weight.
  setProperty("headlineLength", headline.size());
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

int NoticeRow::heightForWidth(int w) const {
  const TextStyle s = AppType::style(400, 14, AppTheme::colors().danger);
  // The text loses 50 of the width: 12 at the edge, 18 for the glyph, 8 between and 12 at the far
  // edge. A width of 320 leaves 270, the same as the box in paintEvent. The 24 is the 12 above and
  // below, and rounding up keeps a fraction of a pixel from being cut off.
  return int(std::ceil(measureText(s, text_, std::max(1, w - 12 - 18 - 8 - 12)).height())) + 24;
}

void NoticeRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  fillRounded(p, rect(), 14, AppTheme::alpha(c.danger, 0.07));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Right-to-left puts the glyph at the right edge, at x 290 in a row 320 wide, and the text then
  // starts at 12 instead of 38.
  const QRectF glyph(rtl ? width() - 12 - 18 : 12, 12, 18, 18);
  LumoIcon::paint(p, glyph, LumoGlyph::alertCircle, c.danger, 18);
  const QRectF box(rtl ? 12 : 12 + 18 + 8, 12, width() - 12 - 18 - 8 - 12, height() - 24);
  // The headline in weight 600, the body in 400, one paragraph.
  const int n = property("headlineLength").toInt();
  // mid(n + 1) skips the joining space: with headline "Late" and body "Call now", n is 4 and the
  // body starts at 5.
  drawLeadParagraph(p, box, AppType::style(400, 14, c.danger), 600, text_.left(n), text_.mid(n + 1), layoutDirection());
}

PlanningAheadBanner::PlanningAheadBanner(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("planning-ahead"));
  auto* row = new QHBoxLayout(this);
  // The bottom margin is 10 of padding inside the tint plus a bare gap of 12 below it, which
  // paintEvent leaves unpainted.
  row->setContentsMargins(12, 10, 12, 10 + 12);
  row->setSpacing(10);
  row->addWidget(new LumoIcon(LumoGlyph::calendarDay, 18, AppTheme::colors().accent), 0, Qt::AlignTop);
  row->addWidget(new StyledText(text, [] { return AppType::bodySmall(); }), 1);
}

void PlanningAheadBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  fillRounded(p, QRectF(rect()).adjusted(0, 0, 0, -12), 14, AppTheme::alpha(AppTheme::colors().accent, 0.10));
}

FlatNotesBlock::FlatNotesBlock(std::optional<QString> notes, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("flat-notes"));
  const QString trimmed = notes.value_or(QString()).trimmed();
  // Missing notes and notes of spaces alone both end here, before any layout is made. The explicit
  // hide also holds when the parent is shown later.
  if (trimmed.isEmpty()) {
    setFixedSize(0, 0);
    setVisible(false);
    return;
  }
  auto* column = new QVBoxLayout(this);
  // The first 8 is the bare gap above the fill, as in paintEvent.
  column->setContentsMargins(12, 8 + 10, 12, 10);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  header->addWidget(new LumoIcon(LumoGlyph::keyEntry, 14, AppTheme::colors().muted));
  header->addWidget(new StyledText(uiTexts(this).flatNotesTitle(), [] { return AppType::style(600, 12.5, AppTheme::colors().muted); }), 1);
  column->addLayout(header);
  column->addWidget(new StyledText(trimmed, [] { return AppType::style(400, 13.5, AppTheme::colors().muted); }));
}

void FlatNotesBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  fillRounded(p, QRectF(rect()).adjusted(0, 8, 0, 0), 12, AppTheme::colors().warmWell);
}

ZoneNote::ZoneNote(const QString& zone, QWidget* parent) : QWidget(parent), zone_(zone) {
  setObjectName(QStringLiteral("zone-note"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The label keeps the text built here, whereas text() builds it afresh at each call. It relies
  // on zone_ being set by the initialiser list.
  row->addWidget(new StyledText(text(), [] { return AppType::style(400, 13, AppTheme::colors().muted); }));
}

QString ZoneNote::text() const {
  return uiTexts(this).taskEditorTimesInZone(shortZoneName(zone_));
}

}  // namespace app
