/*
 * Builds a large tappable card from a face inside a press view. The face paints the background and
 * lays out a glyph tile, two texts and a chevron; the press view wraps it, so the whole card
 * reacts and a tap reaches the caller's function. Everything is set up in the constructor and the
 * card keeps no pointers to its parts, so other words need a new card.
 */
#include "app/core/ui/cards/destination_card.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

class CardFace : public QWidget {
 public:
  CardFace() {
    // The shadow lies outside the card, so the card itself fills the page column.
    ShadowUnderlay::castSoft(this, 22, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 14, 0}});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF box = QRectF(rect());
    fillRounded(p, box, 22, c.surface);
    strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 21.5, c.hairline, 1);
  }
};

class Tile : public QWidget {
 public:
  explicit Tile(LumoGlyph g) : glyph_(g) { setFixedSize(56, 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), 16, AppTheme::colors().warmWell);
    // The 28 glyph sits 14 in from each side of the 56 tile.
    LumoIcon::paint(p, QRectF(14, 14, 28, 28), glyph_, AppTheme::colors().accent, 28, 1.8, layoutDirection());
  }

 private:
  LumoGlyph glyph_;
};

}  // namespace

DestinationCard::DestinationCard(LumoGlyph glyph, const QString& title, const QString& line, std::function<void()> onTap,
                                 QWidget* parent)
    : QWidget(parent) {
  auto* face = new CardFace;
  auto* row = new QHBoxLayout(face);
  // With 18 above and below the 56 tile the card comes to 92 high; texts taller than the tile make
  // it grow.
  row->setContentsMargins(18, 18, 18, 18);
  row->setSpacing(16);
  row->addWidget(new Tile(glyph), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(new StyledText(title, [] { return AppType::style(600, 18.5); }));
  column->addWidget(new StyledText(line, [] { return AppType::style(400, 14, AppTheme::colors().muted); }));
  // The stretch hands the spare width to the texts, which keeps the chevron at the far end.
  row->addLayout(column, 1);
  row->addWidget(new LumoIcon(LumoGlyph::chevronNext, 18, AppTheme::colors().accent), 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(face, PressKind::card);
  // The same 22 as the corners the face paints; change them together.
  press->setBorderRadius(22);
  press->setOnTap(std::move(onTap));
  // Name and role go on the press view because it is the part that takes the tap. The second text
  // is not in the name.
  press->setAccessibleName(title);
  setAccessibleRole(press, QAccessible::Button);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
}

}  // namespace app
