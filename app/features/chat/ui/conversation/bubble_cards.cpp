/*
 * Paints the contact, file and place cards of chat bubbles straight onto a QPainter, with no
 * widgets of their own. For files and places a message is first turned into a face, which settles
 * the fallbacks; the paint functions then place and colour what the face holds. The labels go
 * through paintRowText, so cutting, alignment and script rules are the same on all cards.
 * Right-to-left cards are mirrored by computing other positions, not by turning the painter.
 * locationCardHeight repeats the measures of paintLocationCard, so the two have to change
 * together.
 */
#include "app/features/chat/ui/conversation/bubble_cards.h"

#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/features/chat/logic/file_rules.h"
#include "app/features/chat/logic/shared_place.h"
#include "app/l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace app {

// The three tones are chosen by the bubble's darkness alone, so a card painted with the wrong flag
// would have light text on a light ground.
QColor BubbleTone::ink() const { return dark ? QColor(250, 246, 236) : QColor(26, 26, 24); }
QColor BubbleTone::accent() const { return dark ? QColor(228, 193, 133) : QColor(143, 99, 41); }
QColor BubbleTone::quiet() const { return dark ? QColor(166, 156, 136) : QColor(150, 147, 138); }

namespace {

// Rows are painted many at a time and partly off screen: one-line labels are cut by the row's own
// rule (an ellipsis), never reported as a translation that does not fit.
QFont labelFont(const TextStyle& style, const QString& text) {
  // Works on a copy, so the caller's style keeps its tracking and italics. One Arabic letter
  // anywhere changes the font of the whole label, mixed text included; Hebrew has another
  // direction class (DirR) and keeps the style as given.
  QFont font = style.font;
  for (const QChar c : text)
    if (c.direction() == QChar::DirAL) {
      // Arabic letters join: tracking would tear them apart, and the script has no italics.
      font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
      font.setItalic(false);
      break;
    }
  return font;
}

const QColor kBrass(169, 120, 58);

}  // namespace

double rowLabelWidth(const TextStyle& style, const QString& text) {
  // Measures with the same adjusted font that paintRowText draws with. Rounding up and adding 2
  // leaves some slack, so a box of exactly this width does not bring out the ellipsis.
  return std::ceil(QFontMetricsF(labelFont(style, text)).horizontalAdvance(text)) + 2;
}

void paintRowText(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text,
                  const TextLayoutOptions& o) {
  if (text.isEmpty()) return;
  notePaintedText(text);
  // A row painted into its picture takes the list's direction from the painter.
  const bool onWidget = p.device() && p.device()->devType() == QInternal::Widget;
  // The direction given by the caller wins; failing that, a widget is asked for its own and
  // another paint device leaves it to the painter.
  const Qt::LayoutDirection dir =
      o.direction != Qt::LayoutDirectionAuto ? o.direction : onWidget ? layoutDirectionOf(p) : p.layoutDirection();
  // Turns leading into an absolute side: AlignLeading is the same flag as AlignLeft and becomes
  // AlignRight when the direction is right to left.
  const Qt::Alignment h = QStyle::visualAlignment(dir, o.align & Qt::AlignHorizontal_Mask);
  Qt::Alignment v = o.align & Qt::AlignVertical_Mask;
  if (!v) v = Qt::AlignTop;
  const QFont font = labelFont(style, text);
  p.save();
  p.setFont(font);
  p.setPen(style.color);
  // The side is already settled above, so the painter's direction is left to the text itself: an
  // Arabic name in a left-to-right row still reads correctly while standing on the left.
  p.setLayoutDirection(Qt::LayoutDirectionAuto);
  // A limit of one line counts as no wrapping, even when wrap is set.
  if (!o.wrap || o.maxLines == 1) {
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(h | v) | Qt::TextSingleLine, shown);
  } else if (o.maxLines > 1) {
    // At most so many lines, the last cut with an ellipsis.
    const QFontMetricsF fm(font);
    // The height of the box sets the limit here, not the number in maxLines, so the caller has to
    // size the box for the lines it wants, as paintLocationCard does with measureText. A box lower
    // than one line gets the text uncut, since shortening could never make it fit. The 0.5
    // forgives fractions in the measured height.
    const double lines = std::floor(box.height() / fm.lineSpacing());
    if (fm.boundingRect(box, int(h | v) | Qt::TextWordWrap, text).height() <= box.height() + 0.5 || lines < 1) {
      p.drawText(box, int(h | v) | Qt::TextWordWrap, text);
    } else {
      // Drops one character at a time and measures again with the ellipsis in place, so the
      // ellipsis itself cannot push the text onto a further line. The cost grows with the length
      // of the text that has to go.
      QString cut = text;
      while (!cut.isEmpty() && fm.boundingRect(box, int(h | v) | Qt::TextWordWrap, cut + QChar(0x2026)).height() > box.height() + 0.5)
        cut.chop(1);
      p.drawText(box, int(h | v) | Qt::TextWordWrap, cut.trimmed() + QChar(0x2026));
    }
  } else {
    p.drawText(box, int(h | v) | Qt::TextWordWrap, text);
  }
  p.restore();
}

void paintContactCard(QPainter& p, const QRectF& card, const ContactCardFace& face, BubbleTone tone, bool rtl) {
  const Qt::LayoutDirection dir = rtl ? Qt::RightToLeft : Qt::LeftToRight;
  // The disc hangs from the top padding and the strip from the bottom edge. The two meet without
  // overlap when the card is kContactCardHeight high: 12 + 44 + 12 + 42 = 110.
  const double top = card.top() + kCardPad;
  const QRectF disc = rtl ? QRectF(card.right() - kCardPad - kContactDisc, top, kContactDisc, kContactDisc)
                          : QRectF(card.left() + kCardPad, top, kContactDisc, kContactDisc);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (face.photo.isNull()) {
    p.setPen(Qt::NoPen);
    p.setBrush(tone.dark ? QColor(58, 54, 49) : QColor(245, 240, 230));
    p.drawEllipse(disc);
    paintRowText(p, disc, AppType::style(600, 16, tone.accent(), 1.0, 0.0), InitialsAvatar::initialsOf(face.name),
                 {.align = Qt::AlignCenter, .wrap = false, .direction = Qt::LeftToRight});
  } else {
    QPainterPath round;
    round.addEllipse(disc);
    p.setClipPath(round);
    // The source rectangle is in the picture's own pixels, so a high-density photo is taken whole.
    // It is stretched onto the disc and should therefore be square, as BubbleMedia::photo returns
    // it.
    p.drawPixmap(disc, face.photo, QRectF(QPointF(0, 0), face.photo.size()));
    // Without this the name, the second line and the strip would be cut to the disc as well.
    p.setClipping(false);
  }
  // The text takes what the disc leaves, with 11 between them. A card 240 wide leaves 240 - 24 -
  // 44 - 11 = 161: from 67 to 228 left to right, or from 12 to 173 mirrored, where the disc starts
  // at 184.
  const double textLeft = rtl ? card.left() + kCardPad : disc.right() + 11;
  const double textW = card.width() - 2 * kCardPad - kContactDisc - 11;
  const double nameH = 21, lineH = 18;
  // The name and the line are centred on the disc as one block, so a name without a line sits at
  // mid-height instead of leaving a hole below it.
  const double block = face.line.isEmpty() ? nameH : nameH + lineH;
  const double y = disc.center().y() - block / 2;
  paintRowText(p, QRectF(textLeft, y, textW, nameH), AppType::style(600, 16, tone.ink(), 1.25, 0.0), face.name,
               {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
  if (!face.line.isEmpty()) {
    TextStyle ls = AppType::style(400, 13.5, tone.quiet(), 1.25, 0.0);
    // Digits of equal width keep numbers in this line from shifting between cards.
    ls.tabularFigures = true;
    paintRowText(p, QRectF(textLeft, y + nameH, textW, lineH), ls, face.line,
                 {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
  }
  const QRectF strip(card.left(), card.bottom() - kContactStrip, card.width(), kContactStrip);
  p.fillRect(QRectF(strip.left(), strip.top(), strip.width(), 1),
             tone.dark ? QColor(255, 255, 255, 31) : QColor(240, 236, 227));
  paintRowText(p, strip, AppType::style(600, 14.5, tone.accent(), 1.0, 0.0), face.viewLabel,
               {.align = Qt::AlignCenter, .wrap = false, .direction = dir});
  p.restore();
}

FileCardFace fileCardFace(const AppLocalizations& t, const ChatMessage& m, bool gone) {
  // The extension is read from the name as shown, so a message without a file name has the general
  // label examined instead.
  FileCardFace face{.name = m.fileName().value_or(t.chatAttachFile()), .gone = gone};
  face.extension = fileCardExtension(face.name);
  // Returns before the size is read: a gone file has just the gone line, though its name and
  // extension stay for the tile.
  if (gone) {
    face.line = t.chatFileGone();
    return face;
  }
  // Unknown parts are left out together with their separator. With neither known the line is
  // empty, and paintFileCard centres the name alone.
  QStringList parts;
  if (const auto size = m.fileSizeBytes()) parts << readableFileBytes(*size);
  if (face.extension) parts << *face.extension;
  face.line = parts.join(QStringLiteral(" \u00B7 "));
  return face;
}

QString fileTileText(const FileCardFace& face) { return face.extension ? face.extension->left(4) : QString(); }

QColor fileTileColor(const FileCardFace& face, BubbleTone tone) { return face.gone ? tone.quiet() : QColor(228, 193, 133); }

void paintFileCard(QPainter& p, const QRectF& card, const FileCardFace& face, BubbleTone tone, bool rtl) {
  const Qt::LayoutDirection dir = rtl ? Qt::RightToLeft : Qt::LeftToRight;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, card, 12, tone.dark ? QColor(255, 255, 255, 18) : QColor(250, 248, 243));
  constexpr double kPad = 10, kTileW = 42, kTileH = 48;
  // With a card kFileCardHeight high this gives (68 - 48) / 2 = 10, the same distance as the side
  // padding.
  const double top = card.top() + (card.height() - kTileH) / 2;
  const QRectF tile = rtl ? QRectF(card.right() - kPad - kTileW, top, kTileW, kTileH)
                          : QRectF(card.left() + kPad, top, kTileW, kTileH);
  fillRounded(p, tile, 9, fileTileColor(face, tone));
  if (face.extension)
    paintRowText(p, QRectF(tile.left(), tile.bottom() - 20, tile.width(), 14),
                 AppType::style(600, 11, QColor(15, 14, 12), 1.0, 0.0), fileTileText(face),
                 {.align = Qt::AlignCenter, .wrap = false, .direction = Qt::LeftToRight});
  const double textLeft = rtl ? card.left() + kPad : tile.right() + 11;
  const double textW = card.width() - 2 * kPad - kTileW - 11;
  const double nameH = 20, lineH = 17;
  const double block = face.line.isEmpty() ? nameH : nameH + 2 + lineH;
  const double y = tile.center().y() - block / 2;
  paintRowText(p, QRectF(textLeft, y, textW, nameH), AppType::style(600, 15, tone.ink(), 1.25, 0.0), face.name,
               {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
  if (!face.line.isEmpty())
    paintRowText(p, QRectF(textLeft, y + nameH + 2, textW, lineH), AppType::style(400, 12.5, tone.quiet(), 1.25, 0.0),
                 face.line, {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
  p.restore();
}

namespace {

// Shared by measuring and painting, so the height reserved for a title is the height it is drawn
// in. The colour does not affect the size, which is why locationCardHeight may pass an empty one.
TextStyle placeTitleStyle(const QColor& ink) { return AppType::style(600, 14.5, ink, 1.35, 0.0); }
constexpr double kCoordinatesHeight = 17;

}  // namespace

std::optional<LocationCardFace> locationCardFace(const AppLocalizations& t, const ChatMessage& m) {
  const auto lat = m.lat(), lng = m.lng();
  if (!lat || !lng) return std::nullopt;
  const std::optional<QString> address = m.address();
  // An address of nothing but spaces counts as none, and the coordinates then stand in under a
  // general title.
  if (address && !address->trimmed().isEmpty()) return LocationCardFace{.title = *address};
  return LocationCardFace{.title = t.chatSharedLocation(), .coordinates = coordinateLabel(*lat, *lng)};
}

// The gaps of 8 and 2 and the limit of three title lines are the ones paintLocationCard uses. A
// title 20 high makes 120 + 8 + 20 = 148, or 167 with the coordinates line.
double locationCardHeight(const LocationCardFace& face, double width) {
  const double title = measureText(placeTitleStyle(QColor()), face.title, width, {.maxLines = 3}).height();
  return kMapTileHeight + 8 + title + (face.coordinates ? 2 + kCoordinatesHeight : 0);
}

void paintLocationCard(QPainter& p, const QRectF& card, const LocationCardFace& face, BubbleTone tone, bool rtl) {
  const Qt::LayoutDirection dir = rtl ? Qt::RightToLeft : Qt::LeftToRight;
  const QRectF tile(card.left(), card.top(), card.width(), kMapTileHeight);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(roundedPath(tile, {12, 12, 6, 6}));
  p.translate(tile.topLeft());
  paintMapTile(p, QRectF(QPointF(0, 0), tile.size()));
  // Ends both the rounded clip and the shifted origin; the pin and the texts below are placed in
  // the card's own coordinates.
  p.restore();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF disc(tile.center() - QPointF(20, 20), QSizeF(40, 40));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawEllipse(disc);
  LumoIcon::paint(p, disc, LumoGlyph::pin, kBrass, 24);
  const double titleH = measureText(placeTitleStyle(tone.ink()), face.title, card.width(), {.maxLines = 3}).height();
  const QRectF title(card.left(), tile.bottom() + 8, card.width(), titleH);
  paintRowText(p, title, placeTitleStyle(tone.ink()), face.title,
               {.align = Qt::AlignLeading | Qt::AlignTop, .maxLines = 3, .direction = dir});
  if (face.coordinates)
    paintRowText(p, QRectF(card.left(), title.bottom() + 2, card.width(), kCoordinatesHeight),
                 AppType::style(400, 12.5, tone.quiet(), 1.25, 0.0), *face.coordinates,
                 {.align = Qt::AlignLeading | Qt::AlignVCenter, .wrap = false, .direction = dir});
  p.restore();
}

QList<double> mapTileLines(double extent) {
  QList<double> out;
  // A line exactly on the far edge is left out: 120 gives 0, 46 and 92, while 92 gives 0 and 46.
  // An extent of zero or less gives none.
  for (double at = 0; at < extent; at += 46) out.append(at);
  return out;
}

// Leaves its pen set on the painter and does not clip, so the caller saves and restores around it,
// as paintLocationCard does.
void paintMapTile(QPainter& p, const QRectF& tile) {
  const double w = tile.width(), h = tile.height();
  p.fillRect(tile, QColor(233, 226, 210));
  p.setPen(QPen(QColor(255, 255, 255, 179), 2));
  for (double x : mapTileLines(w)) p.drawLine(QPointF(tile.left() + x, tile.top()), QPointF(tile.left() + x, tile.bottom()));
  for (double y : mapTileLines(h)) p.drawLine(QPointF(tile.left(), tile.top() + y), QPointF(tile.right(), tile.top() + y));
  // The broad stripe comes last and so covers the grid lines. Its width follows the height: 0.16
  // of 120 is 19.2.
  p.setPen(QPen(QColor(247, 242, 231), 0.16 * h, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(tile.left() + 0.2 * w, tile.bottom()), QPointF(tile.left() + 0.8 * w, tile.top()));
}

}  // namespace app
