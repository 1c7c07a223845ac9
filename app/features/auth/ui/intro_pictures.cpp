/*
 * Paints the intro pictures in code, as small sample screens made of cards, rows and chips. A
 * panel owns one child that is never shown; on each paint it asks the child for its natural
 * height, scales it down if needed and renders it into the rounded warm panel. The scenes share
 * one paint order, with the card first, then its contents, its edge and last the chip, and they
 * fill in only the parts that differ. Positions are counted from the start edge and mirrored for
 * right-to-left. The pay scene takes its rows and money texts from IntroPayPicture, so the figures
 * live in one place.
 */
#include "app/features/auth/ui/intro_pictures.h"

#include "app/core/widgets/auth/sign_in_picture.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace app {

IntroPhotoTile::IntroPhotoTile(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The mark is 20 across and stands 6 from the bottom and from the start edge. In a tile of 100 by
// 66 it is at x 6, y 40, or at x 74 from right to left.
QRectF IntroPhotoTile::markRect(QSizeF size, Qt::LayoutDirection direction) {
  const double x = direction == Qt::RightToLeft ? size.width() - 6 - 20 : 6;
  return {x, size.height() - 6 - 20, 20, 20};
}

void IntroPhotoTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The gradient runs from the top start corner to the bottom end corner, so it mirrors with the
  // layout.
  QLinearGradient g(rtl ? box.topRight() : box.topLeft(), rtl ? box.bottomLeft() : box.bottomRight());
  g.setColorAt(0, QColor(0xE9, 0xDF, 0xCD));
  g.setColorAt(1, QColor(0xD9, 0xC9, 0xAE));
  QPainterPath shape;
  shape.addRoundedRect(box, 13, 13);
  p.fillPath(shape, g);
  const QRectF mark = markRect(box.size(), layoutDirection());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(mark);
  // The inset of 4 on each side leaves 12 of the 20-point disc, the same size that is passed for
  // the tick.
  LumoIcon::paint(p, mark.adjusted(4, 4, -4, -4), LumoGlyph::tickBold, AppTheme::colors().accent, 12, 2.6);
}


namespace intro_art {

constexpr double kPanelRadius = 30;
constexpr double kChipRoom = 18;   // free space under a card, where its chip hangs
constexpr double kCardPad = 16;

// Digits of equal width keep times and amounts aligned from row to row.
TextStyle tabular(int weight, double size) {
  TextStyle s = AppType::style(weight, size);
  s.tabularFigures = true;
  return s;
}

QColor warmPanel() {
  const AppColorRoles& c = AppTheme::colors();
  return c.lightCream;
}

Shadows cardShadow() {
  return {BoxShadow{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.10), QPointF(0, 6), 18, 0}};
}

// x of a box `w` wide that stands `x` from the start edge of a row `width` wide.
double fromStart(double x, double w, double width, bool rtl) { return rtl ? width - x - w : x; }

// Direction and alignment are separate here: a caller that adds Qt::AlignAbsolute keeps its text
// at the left of the box even when the direction is right to left.
TextLayoutOptions line(Qt::Alignment align, bool rtl) {
  TextLayoutOptions o;
  o.wrap = false;
  o.maxLines = 1;
  o.align = align;
  o.direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
  return o;
}

// One line scaled down (never up) to fit `box`, placed by `align`.
void shrinkText(QPainter& p, const QRectF& box, const TextStyle& s, const QString& text, Qt::Alignment align,
                bool rtl) {
  // Text of 120 in a box of 80 gets a scale of 2/3, and text of 60 stays at 1. The test for a
  // width above zero keeps an empty text from dividing by zero.
  const double need = textWidth(s, text);
  const double k = need > box.width() && need > 0 ? box.width() / need : 1.0;
  p.save();
  // Left and right are read as start and end, so both swap from right to left. Despite its name,
  // atEnd means the right edge of the box: it is true for AlignRight in a left-to-right layout and
  // for AlignLeft in a right-to-left one.
  const bool atEnd = (align & Qt::AlignRight) ? !rtl : (align & Qt::AlignLeft) ? rtl : false;
  const double anchorX = (align & Qt::AlignHCenter) ? box.center().x() : atEnd ? box.right() : box.left();
  p.translate(anchorX, box.center().y());
  p.scale(k, k);
  const double w = need + 2;
  const double x = (align & Qt::AlignHCenter) ? -w / 2 : atEnd ? -w : 0;
  // The painter is already scaled, so the height is divided by k to fill the real box again. The
  // text was moved to its anchor before scaling, which keeps that edge in place however much it
  // shrinks.
  drawText(p, QRectF(x, -box.height() / k / 2, w, box.height() / k), s, text,
           line(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, rtl));
  p.restore();
}

void whiteCard(QPainter& p, const QRectF& r) {
  paintShadows(p, r, 18, cardShadow());
  fillRounded(p, r, 18, AppTheme::colors().surface);
}

// Drawn after the contents, so that nothing in the card covers the line. The inset of half a point
// keeps the whole 1-point stroke inside the card.
void cardEdge(QPainter& p, const QRectF& r) { strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 18, AppTheme::colors().hairline, 1); }

// A checklist item: a 24-point mark and the text on one line.
void tickRow(QPainter& p, const QRectF& r, const QString& text, bool done, bool rtl) {
  const AppColorRoles& c = AppTheme::colors();
  if (done) {
    fillRounded(p, r, 12, AppTheme::alpha(c.skeleton, 0.7));
  } else {
    fillRounded(p, r, 12, c.surface);
    strokeRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 12, c.hairline, 1);
  }
  // fromStart() works within the row, so the row's own left is added afterwards. The same pattern
  // is used for the other boxes below.
  const QRectF mark(fromStart(10, 24, r.width(), rtl) + r.left(), r.center().y() - 12, 24, 24);
  p.setPen(Qt::NoPen);
  if (done) {
    p.setBrush(c.ink);
    p.drawEllipse(mark);
    LumoIcon::paint(p, mark.adjusted(5, 5, -5, -5), LumoGlyph::tickBold, c.gold, 14, 2.6);
  } else {
    p.setPen(QPen(AppTheme::alpha(c.shadeBrown, 0.35), 1.6));
    p.setBrush(Qt::NoBrush);
    // The inset is half the pen's width, so the open ring has the same outer size as the filled
    // disc of a done item.
    p.drawEllipse(mark.adjusted(0.8, 0.8, -0.8, -0.8));
  }
  // The text starts at 44, which is 10 of margin, the 24-point mark and 10 of gap. Taking 54 from
  // the width leaves another 10 free at the end: a row of 264 gives the text 210.
  const QRectF words(fromStart(44, r.width() - 54, r.width(), rtl) + r.left(), r.top(), r.width() - 54, r.height());
  const TextStyle s = done ? AppType::style(500, 14, c.muted) : AppType::style(600, 14, c.inkText);
  drawText(p, words, s, text, line(Qt::AlignLeading | Qt::AlignVCenter, rtl));
}

// The outline of the next photo's place: warm grey dashes of 4 every 7 points along each contour.
void dashedEdge(QPainter& p, const QRectF& r) {
  fillRounded(p, r, 13, AppTheme::colors().surface);
  QPainterPath outline;
  outline.addRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 13, 13);
  p.setPen(QPen(AppTheme::alpha(AppTheme::colors().shadeBrown, 0.4), 1.5, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  for (const QPolygonF& contour : outline.toSubpathPolygons()) {
    QPainterPath path;
    path.addPolygon(contour);
    const double length = path.length();
    // A contour 30 long gets dashes from 0 to 4, 7 to 11, 14 to 18 and 21 to 25, and a last one
    // cut short from 28 to 30.
    for (double at = 0; at < length; at += 7) {
      const double end = std::min(at + 4, length);
      QPainterPath dash;
      dash.moveTo(path.pointAtPercent(path.percentAtLength(at)));
      // Each dash is built from steps of half a point, so that it bends with the rounded corners
      // instead of cutting across them.
      for (double t = at + 0.5; t < end; t += 0.5) dash.lineTo(path.pointAtPercent(path.percentAtLength(t)));
      dash.lineTo(path.pointAtPercent(path.percentAtLength(end)));
      p.drawPath(dash);
    }
  }
}

// A running clock: a dark pill with the initials disc, a gold dot and the time.
QSizeF timerChipSize(const QString& time) {
  // The parts before the time add up to 57, the place where timerChip() starts the text, and 14
  // follows it. A time 50 wide makes a chip of 121 by 40. A change to a part here needs the same
  // change to the offsets there.
  return {6 + 28 + 8 + 7 + 8 + textWidth(tabular(600, 14), time) + 14, 40};
}
void timerChip(QPainter& p, const QRectF& r, const QString& time, bool rtl) {
  const AppColorRoles& c = AppTheme::colors();
  paintShadows(p, r, r.height() / 2, cardShadow());
  fillRounded(p, r, r.height() / 2, c.ink);
  const QRectF disc(r.left() + fromStart(6, 28, r.width(), rtl), r.top() + 6, 28, 28);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::alpha(c.gold, 0.22));
  p.drawEllipse(disc);
  drawText(p, disc, AppType::style(700, 11, c.gold), QStringLiteral("JS"), line(Qt::AlignCenter, false));
  const QRectF dot(r.left() + fromStart(42, 7, r.width(), rtl), r.center().y() - 3.5, 7, 7);
  p.setBrush(c.gold);
  p.drawEllipse(dot);
  // Two points of slack keep rounding in the measured width from cutting the last digit; the 14 at
  // the end of the chip has room for them.
  const double tw = textWidth(tabular(600, 14), time) + 2;
  const QRectF words(r.left() + fromStart(57, tw, r.width(), rtl), r.top(), tw, r.height());
  // The time is drawn left to right in both layouts; only the place of its box is mirrored.
  drawText(p, words, tabular(600, 14).withColor(c.cream), time,
           line(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, false));
}

// Hours just added: a gold pill with a white plus and the time.
QSizeF addedChipSize(const QString& time) { return {12 + 16 + 6 + textWidth(tabular(700, 14), time) + 14, 34}; }
void addedChip(QPainter& p, const QRectF& r, const QString& time, bool rtl) {
  const AppColorRoles& c = AppTheme::colors();
  paintShadows(p, r, r.height() / 2, {BoxShadow{AppTheme::alpha(c.gold, 0.35), QPointF(0, 4), 12, 0}});
  fillRounded(p, r, r.height() / 2, c.gold);
  const QRectF plus(r.left() + fromStart(12, 16, r.width(), rtl), r.center().y() - 8, 16, 16);
  LumoIcon::paint(p, plus, LumoGlyph::plus, Qt::white, 16, 2.4);
  const double tw = textWidth(tabular(700, 14), time) + 2;
  const QRectF words(r.left() + fromStart(34, tw, r.width(), rtl), r.top(), tw, r.height());
  drawText(p, words, tabular(700, 14).withColor(Qt::white), time,
           line(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, rtl));
}

// A scene drawn at any width: the card, with its chip hanging over the card's lower edge.
class Scene : public QWidget {
 public:
  explicit Scene(QWidget* parent = nullptr) : QWidget(parent) {}
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // The height is the same at any width, since contents stretch only sideways. It includes the
  // room under the card, because the chip is painted inside this same widget.
  [[nodiscard]] int heightForWidth(int) const override { return int(std::ceil(cardHeight() + kChipRoom)); }
  [[nodiscard]] QSize sizeHint() const override { return {340, heightForWidth(340)}; }

 protected:
  // Has to equal the margins plus all the steps that paintCard() takes downwards. Nothing checks
  // this, so a row added there without a change here would run over the card's edge.
  [[nodiscard]] virtual double cardHeight() const = 0;
  virtual void paintCard(QPainter& p, const QRectF& inner, bool rtl) = 0;
  // `bottom` is the lower edge of the chip, 18 below the card. A chip 40 high therefore covers the
  // last 22 points of the card.
  virtual void paintChip(QPainter& p, double width, double bottom, bool rtl) = 0;
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF card(0, 0, width(), cardHeight());
    whiteCard(p, card);
    paintCard(p, card.adjusted(kCardPad, kCardPad, -kCardPad, -kCardPad), rtl);
    cardEdge(p, card);
    paintChip(p, width(), card.bottom() + kChipRoom, rtl);
  }
};

class FlatScene : public Scene {
 public:
  using Scene::Scene;

 protected:
  // Comes to 339, and to 357 with the room for the chip. The three rows have two gaps between them
  // and a third before the photos, which matches the step of 50 that the loop below takes for each
  // row.
  double cardHeight() const override { return kCardPad + 40 + 10 + 5 + 12 + 14 + 10 + 3 * 40 + 2 * 10 + 10 + 66 + kCardPad; }
  void paintCard(QPainter& p, const QRectF& in, bool rtl) override {
    const AppColorRoles& c = AppTheme::colors();
    const AppLocalizations& t = AppLocalizations::of(this);
    double y = in.top();
    const QString count = t.chatSearchCount(7, 12);
    // The count is measured first, as the name gets only what is left of the line after it and a
    // gap of 8.
    const double countW = textWidth(AppType::style(700, 14), count) + 2;
    const QRectF countBox(in.left() + fromStart(in.width() - countW, countW, in.width(), rtl), y, countW, 22);
    drawText(p, countBox, AppType::style(700, 14, c.accent), count, line(Qt::AlignCenter, rtl));
    const QRectF nameBox(in.left() + fromStart(0, in.width() - countW - 8, in.width(), rtl), y,
                         in.width() - countW - 8, 22);
    drawText(p, nameBox, AppType::style(700, 17, c.inkText), t.introFlatName(), line(Qt::AlignLeading | Qt::AlignVCenter, rtl));
    drawText(p, QRectF(nameBox.left(), y + 22, nameBox.width(), 18), AppType::style(500, 13, c.muted),
             t.introFlatLine(t.pictureStreetA()), line(Qt::AlignLeading | Qt::AlignVCenter, rtl));
    y += 40 + 10;
    // 7 of 12: a gold part of flex 7, a 3-point gap, an empty rest of flex 5.
    fillRounded(p, QRectF(in.left(), y, in.width(), 5), 2.5, AppTheme::alpha(c.skeleton, 0.9));
    // The grey track runs the full width and the gold is laid over it. At a width of 243 the gold
    // part is 240 * 7 / 12 = 140.
    const double gold = (in.width() - 3) * 7 / 12;
    fillRounded(p, QRectF(in.left() + fromStart(0, gold, in.width(), rtl), y, gold, 5), 2.5, c.gold);
    y += 5 + 12;
    drawText(p, QRectF(in.left(), y, in.width(), 14), AppType::style(700, 11, c.faint, 1.0, 1.3),
             t.introRoomKitchen().toUpper(), line(Qt::AlignLeading | Qt::AlignVCenter, rtl));
    y += 14 + 10;
    const QString tasks[3] = {t.introTaskWipe(), t.introTaskFridge(), t.introTaskMop()};
    for (int i = 0; i < 3; ++i) {
      tickRow(p, QRectF(in.left(), y, in.width(), 40), tasks[i], i < 2, rtl);
      y += 40 + 10;
    }
    // Three tiles share the width with two gaps of 8 between them, so 16 is taken off first.
    const double tile = (in.width() - 16) / 3;
    for (int i = 0; i < 3; ++i) {
      const QRectF r(in.left() + fromStart(i * (tile + 8), tile, in.width(), rtl), y, tile, 66);
      if (i < 2) {
        IntroPhotoTile photo;
        // The tile has no parent to take a direction from, so it is set by hand; without it the
        // mark would not follow the scene's own direction.
        photo.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        photo.resize(r.size().toSize());
        p.save();
        p.translate(r.topLeft());
        // Leaving out the window background keeps the corners outside the tile's rounded shape
        // clear, so the card shows there.
        photo.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.restore();
      } else {
        dashedEdge(p, r);
        LumoIcon::paint(p, QRectF(r.center().x() - 12, r.center().y() - 12, 24, 24), LumoGlyph::cameraAdd, c.accent, 24);
      }
    }
  }
  void paintChip(QPainter& p, double width, double bottom, bool rtl) override {
    const QString time = AppLocalizations::of(this).durationShort(1, 12);
    const QSizeF size = timerChipSize(time);
    // Its end edge 6 points beyond the card's.
    const double x = fromStart(width + 6 - size.width(), size.width(), width, rtl);
    timerChip(p, QRectF(QPointF(x, bottom - size.height()), size), time, rtl);
  }
};

class PayScene : public Scene {
 public:
  using Scene::Scene;

 protected:
  // Comes to 328: the margins, the period line, the two tiles and five rows of 36. The 5 is the
  // number of entries in kRows and has to follow it.
  double cardHeight() const override { return kCardPad + 20 + 12 + 72 + 12 + 5 * 36 + kCardPad; }
  void paintCard(QPainter& p, const QRectF& in, bool rtl) override {
    const AppColorRoles& c = AppTheme::colors();
    const AppLocalizations& t = AppLocalizations::of(this);
    // Dates and amounts are formatted in the locale of the translated texts, so that one card does
    // not mix two languages.
    const QString locale = t.localeName();
    double y = in.top();
    LumoIcon::paint(p, QRectF(in.left() + fromStart(0, 18, in.width(), rtl), y + 1, 18, 18), LumoGlyph::calendarPay,
                    c.gold, 18);
    drawText(p, QRectF(in.left() + fromStart(26, in.width() - 26, in.width(), rtl), y, in.width() - 26, 20),
             AppType::style(600, 13.5, c.muted), t.introPayPeriod(IntroPayPicture::periodText(locale)),
             line(Qt::AlignLeading | Qt::AlignVCenter, rtl));
    y += 20 + 12;
    const double tileW = (in.width() - 9) / 2;
    struct TileText {
      QString label, value;
      // The totals are fixed sample values and not sums of the rows below. 62 hours 30 minutes at
      // 13.00 an hour is 812.50, while the five rows come to 38 hours 20 minutes.
      bool dark;
    } tiles[2] = {{t.introHoursLabel(), t.durationShort(62, 30), false},
                  {t.notifCatPay(), IntroPayPicture::pounds(81250, locale), true}};
    for (int i = 0; i < 2; ++i) {
      const QRectF r(in.left() + fromStart(i * (tileW + 9), tileW, in.width(), rtl), y, tileW, 72);
      fillRounded(p, r, 14, tiles[i].dark ? c.ink : warmPanel());
      const QRectF inner = r.adjusted(12, 10, -12, -10);
      shrinkText(p, QRectF(inner.left(), inner.top(), inner.width(), 16),
                 AppType::style(600, 12, tiles[i].dark ? AppTheme::alpha(c.gold, 0.8) : c.muted), tiles[i].label,
                 Qt::AlignLeft, rtl);
      shrinkText(p, QRectF(inner.left(), inner.top() + 20, inner.width(), 30),
                 tabular(700, 24).withColor(tiles[i].dark ? c.cream : c.inkText), tiles[i].value,
                 Qt::AlignLeft, rtl);
    }
    y += 72 + 12;
    for (std::size_t i = 0; i < IntroPayPicture::kRows.size(); ++i) {
      const auto& row = IntroPayPicture::kRows[i];
      const QRectF r(in.left(), y, in.width(), 36);
      if (i > 0) p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), c.hairline);
      // The hours take 80 and the pay 72, and the day gets the rest. In a row of 300 the day runs
      // to 148, the hours to 228 and the pay to the end.
      const double dayW = r.width() - 80 - 72;
      drawText(p, QRectF(r.left() + fromStart(0, dayW, r.width(), rtl), r.top(), dayW, r.height()),
               AppType::style(600, 14, c.inkText),
               formatWallPattern(WallTime(QDate(2026, 9, row.day)), QStringLiteral("EEE d"), locale),
               line(Qt::AlignLeading | Qt::AlignVCenter, rtl));
      shrinkText(p, QRectF(r.left() + fromStart(dayW, 80, r.width(), rtl), r.top(), 80, r.height()),
                 tabular(500, 14).withColor(c.muted), t.durationShort(row.hours, row.minutes), Qt::AlignLeft,
                 rtl);
      shrinkText(p, QRectF(r.left() + fromStart(dayW + 80, 72, r.width(), rtl), r.top(), 72, r.height()),
                 tabular(600, 14).withColor(c.inkText), IntroPayPicture::pounds(row.pence, locale),
                 Qt::AlignRight, rtl);
      y += 36;
    }
  }
  void paintChip(QPainter& p, double width, double bottom, bool rtl) override {
    // The chip repeats the time of the top row, so the two agree when kRows changes.
    const auto& first = IntroPayPicture::kRows[0];
    const QString time = AppLocalizations::of(this).durationShort(first.hours, first.minutes);
    const QSizeF size = addedChipSize(time);
    addedChip(p, QRectF(QPointF(fromStart(14, size.width(), width, rtl), bottom - size.height()), size), time, rtl);
  }
};

}  // namespace intro_art

// Takes ownership of the child, which must not be null. The insets are given for left to right,
// with `left` as the start side.
IntroPanel::IntroPanel(QWidget* child, QMarginsF insets, bool glow, QWidget* parent)
    : QWidget(parent), child_(child), insets_(insets), glow_(glow) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QString());
  child_->setParent(this);
  // Drawn scaled into the panel, never shown as a view of its own.
  child_->hide();
}

void IntroPanel::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF panel(rect());
  QPainterPath clip;
  clip.addRoundedRect(panel, intro_art::kPanelRadius, intro_art::kPanelRadius);
  // Everything after this is cut to the rounded panel, including the glow, whose circle reaches
  // past the top and the end edge.
  p.setClipPath(clip);
  p.fillRect(panel, intro_art::warmPanel());
  if (glow_) {
    const QPointF centre(rtl ? 60 : panel.width() - 60, 60);
    QRadialGradient g(centre, 120);
    g.setColorAt(0, AppTheme::alpha(AppTheme::colors().gold, 0.55));
    // The gold has faded out at 84 of the 120 points, so the circle shows no rim.
    g.setColorAt(0.7, AppTheme::alpha(AppTheme::colors().gold, 0));
    g.setColorAt(1, AppTheme::alpha(AppTheme::colors().gold, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, 120, 120);
  }
  const double left = rtl ? insets_.right() : insets_.left();
  const double right = rtl ? insets_.left() : insets_.right();
  const QRectF inner = panel.adjusted(left, insets_.top(), -right, -insets_.bottom());
  if (inner.width() <= 0 || inner.height() <= 0) return;
  const int w = int(std::floor(inner.width()));
  // The child is measured at the full inner width and scaled afterwards, so its contents keep
  // their proportions.
  const int natural = child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
  if (natural <= 0) return;
  // A child of 357 in an inner space 300 wide and 250 high is scaled by about 0.70. It is then
  // about 210 wide, with some 45 free on each side. A child that fits is never enlarged.
  scale_ = std::min(1.0, inner.height() / natural);
  child_->setLayoutDirection(layoutDirection());
  // The scenes draw to their own width(), and a hidden child gets no size from a layout, so the
  // size must be set before rendering.
  child_->resize(w, natural);
  // Moving before scaling matters: in the other order the offset would shrink too and the picture
  // would be off centre.
  p.translate(inner.center().x() - w * scale_ / 2, inner.center().y() - natural * scale_ / 2);
  p.scale(scale_, scale_);
  child_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
}

IntroTeamPicture::IntroTeamPicture(QWidget* parent)
    : IntroPanel(new SignInPictureCards(46), QMarginsF(18, 22, 18, 22), true, parent) {
  setObjectName(QStringLiteral("intro-team-picture"));
}

IntroFlatPicture::IntroFlatPicture(QWidget* parent)
    : IntroPanel(new intro_art::FlatScene, QMarginsF(22, 20, 22, 16), false, parent) {
  setObjectName(QStringLiteral("intro-flat-picture"));
}

// Each pay is the row's time at 13.00 an hour, to the penny.
const std::array<IntroPayPicture::DayRow, 5> IntroPayPicture::kRows{{
    {21, 7, 45, 10075},
    {22, 8, 10, 10617},
    {23, 6, 30, 8450},
    {24, 8, 5, 10508},
    {25, 7, 50, 10183},
}};

IntroPayPicture::IntroPayPicture(QWidget* parent)
    : IntroPanel(new intro_art::PayScene, QMarginsF(22, 20, 22, 16), false, parent) {
  setObjectName(QStringLiteral("intro-pay-picture"));
}

// Only the last day carries the month, so a period from 14 to 27 September reads "14 – 27 Sep".
// Both days have to be in the same month for this to be clear.
QString IntroPayPicture::periodText(const QString& localeName) {
  return formatWallPattern(WallTime(periodFrom()), QStringLiteral("d"), localeName) + QStringLiteral(" – ") +
         formatWallPattern(WallTime(periodTo()), QStringLiteral("d MMM"), localeName);
}

QString IntroPayPicture::pounds(qint64 pence, const QString& localeName) {
  UErrorCode status = U_ZERO_ERROR;
  // The keyword asks ICU for the digits 0 to 9 in every locale, including those that use other
  // digits by default.
  const icu::Locale locale((localeName + QStringLiteral("@numbers=latn")).toUtf8().constData());
  // The plain pound sign: a locale's own symbol for it can read "UK£", which the picture does not want.
  const icu::UnicodeString out = icu::number::NumberFormatter::withLocale(locale)
                                     .unit(icu::CurrencyUnit(u"GBP", status))
                                     .unitWidth(UNUM_UNIT_WIDTH_NARROW)
                                     .formatDouble(double(pence) / 100.0, status)
                                     .toString(status);
  // ICU calls pass an earlier error along in `status`, so this one check covers the whole chain.
  // The fallback pads the pennies to two digits: 10508 gives £105.08, not £105.8.
  if (U_FAILURE(status)) return QStringLiteral("£%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
  // Some locales (Arabic) keep "UK£" even in the narrow form.
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length()).replace(QStringLiteral("UK£"), QStringLiteral("£"));
}

}  // namespace app
