/*
 * Builds the grid of attachment tiles, shows it in a glass sheet and hands back the tapped choice.
 * showAttachmentGrid puts a new grid into the sheet and waits; a tap pops the sheet with the
 * choice wrapped in a QVariant, which becomes the awaited answer. The tiles are placed by hand,
 * not by a Qt layout: a resize runs layOut, and heightForWidth reckons the same columns and rows
 * beforehand so that the height fits. Both rest on the tiles the constructor made, in the order of
 * the choices.
 */
#include "app/features/chat/ui/conversation/attachment_grid_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/balanced_rows.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace attach_look {
const QColor kTileBrass(169, 120, 58);
constexpr int kGridSideInset = 4;
constexpr int kGridTopInset = 14;
constexpr int kGridBottomInset = 6;

struct TileFace {
  LumoGlyph glyph;
  QString label;
};

TileFace tileFaceOf(const AppLocalizations& t, AttachmentChoice choice) {
  switch (choice) {
    case AttachmentChoice::gallery: return {LumoGlyph::gallery, t.chatAttachGallery()};
    case AttachmentChoice::camera: return {LumoGlyph::camera, t.chatAttachCamera()};
    case AttachmentChoice::file: return {LumoGlyph::fileDoc, t.chatAttachFile()};
    case AttachmentChoice::location: return {LumoGlyph::pin, t.chatAttachLocation()};
    case AttachmentChoice::contact: return {LumoGlyph::contactCard, t.chatAttachContact()};
    case AttachmentChoice::poll: return {LumoGlyph::pollBars, t.chatAttachPoll()};
  }
  // Reached just by a value outside the enum, since the switch names all six choices; such a tile
  // has a plus and no label.
  return {LumoGlyph::plus, {}};
}

// The 64-point frosted square with the glyph.
class TileSquare : public QWidget {
 public:
  // Larger than the 64-point box it paints, because a widget is clipped to its own area and the
  // shadow needs a margin: 10 at the sides, 8 above and 12 below.
  explicit TileSquare(LumoGlyph glyph) : glyph_(glyph) { setFixedSize(84, 84); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(10, 8, 64, 64);
    paintShadows(p, box, 20, softShadow(this, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.08), {0, 2}, 8, 0}}), true);
    fillRounded(p, box, 20, AppTheme::alpha(Qt::white, 0.8));
    // A line is centred on its path, so moving the path half a point inwards, and the radius from
    // 20 to 19.5, keeps the whole border within the fill.
    strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, Qt::white, 1);
    LumoIcon::paint(p, box.toRect(), glyph_, kTileBrass, 24);
  }

 private:
  LumoGlyph glyph_;
};
}  // namespace attach_look
using namespace attach_look;

QList<AttachmentChoice> allAttachmentChoices() {
  return {AttachmentChoice::gallery, AttachmentChoice::camera, AttachmentChoice::file,
          AttachmentChoice::location, AttachmentChoice::contact, AttachmentChoice::poll};
}

QString attachmentChoiceName(AttachmentChoice choice) {
  switch (choice) {
    case AttachmentChoice::gallery: return QStringLiteral("gallery");
    case AttachmentChoice::camera: return QStringLiteral("camera");
    case AttachmentChoice::file: return QStringLiteral("file");
    case AttachmentChoice::location: return QStringLiteral("location");
    case AttachmentChoice::contact: return QStringLiteral("contact");
    case AttachmentChoice::poll: return QStringLiteral("poll");
  }
  return {};
}

int attachmentGridColumns(int width) {
  // Rounds up so that no cell passes kMaxCell: 352 wide gives 2.51, so 3 columns. A zero or
  // negative width counts as 1 and gives one column.
  return std::max(1, int(std::ceil(double(std::max(width, 1)) / AttachmentGrid::kMaxCell)));
}

AttachmentGrid::AttachmentGrid(QList<AttachmentChoice> choices, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat-attach-grid"));
  const AppLocalizations& t = uiTexts(this);
  for (const AttachmentChoice choice : choices) {
    const TileFace face = tileFaceOf(t, choice);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new TileSquare(face.glyph), 0, Qt::AlignHCenter);
    auto* label = new StyledText(face.label, [] { return AppType::style(500, 13.5, AppTheme::colors().inkText, 1.2); });
    label->setAlignment(Qt::AlignHCenter);
    label->setShrinkToFit(true);
    v->addWidget(label);
    auto* tile = new PressFeedback(body, PressKind::card, this);
    tile->setObjectName(QStringLiteral("chat-attach-") + attachmentChoiceName(choice));
    tile->setAccessibleName(face.label);
    QPointer<AttachmentGrid> self(this);
    // The callback holds a guarded pointer, so a tap reported after the grid is deleted does
    // nothing.
    tile->setOnTap([self, choice] {
      if (self) popSheet(self, QVariant::fromValue(choice));
    });
    tiles_.append(tile);
  }
}

int AttachmentGrid::heightForWidth(int width) const {
  // Has to reckon the columns exactly as layOut does, from the width less both side insets;
  // otherwise the height would belong to another number of rows.
  const int columns = balancedColumns(int(tiles_.size()), attachmentGridColumns(width - 2 * kGridSideInset));
  // Rounds up: six tiles in three columns give (6 + 2) / 3 = 2 rows, hence a height of 14 + 6 +
  // 200 + 12 = 232.
  const int rows = (int(tiles_.size()) + columns - 1) / columns;
  return kGridTopInset + kGridBottomInset + rows * kRowHeight + std::max(0, rows - 1) * kRowGap;
}

QSize AttachmentGrid::sizeHint() const { return {360, heightForWidth(360)}; }

void AttachmentGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layOut();
}

void AttachmentGrid::layOut() {
  const int inner = width() - 2 * kGridSideInset;
  // Rows as even as their number allows: no tile left alone on a last row.
  const int columns = balancedColumns(int(tiles_.size()), attachmentGridColumns(inner));
  const double cell = double(inner) / columns;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < tiles_.size(); ++i) {
    const int column = i % columns;
    const int row = i / columns;
    // Both edges are rounded from the same product, so neighbours share an edge and no gap or
    // overlap builds up. With 352 for three columns the edges fall at 0, 117, 235 and 352, and the
    // widths are 117, 118 and 117.
    const int x0 = kGridSideInset + int(std::round(column * cell));
    const int x1 = kGridSideInset + int(std::round((column + 1) * cell));
    QRect box(x0, kGridTopInset + row * (kRowHeight + kRowGap), x1 - x0, kRowHeight);
    // QRect::right() is the last pixel inside the box, hence the extra 1. In a grid 360 wide, a
    // first tile covering 4 to 120 moves to 239 and ends at 355, which leaves the same inset of 4
    // on the right.
    if (rtl) box.moveLeft(width() - box.right() - 1);
    tiles_[i]->setGeometry(box);
  }
}

QCoro::Task<std::optional<AttachmentChoice>> showAttachmentGrid(QWidget* context, QList<AttachmentChoice> choices) {
  auto opening = showLiquidGlassSheet<AttachmentChoice>(context, new AttachmentGrid(std::move(choices)));
  co_return co_await std::move(opening);
}

}  // namespace app
