/*
 * Paints a fixed sample scene: a dark summary card, a three-row list overlapping its lower edge,
 * and separately a small logo. The painting lives in free and static functions that take a painter
 * and a rectangle, so one widget can show the two cards bare and another can set the same cards
 * into a decorated panel. That panel draws into a pixmap and reuses it until its key changes. The
 * height functions must add up the same parts as the painting functions, and positions are
 * mirrored by hand for right-to-left layouts.
 */
#include "app/core/widgets/auth/sign_in_picture.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <array>

namespace app {

namespace {

constexpr double kInkPadX = 18;
constexpr double kInkPadTop = 16;
constexpr double kInkPadBottom = 16;
constexpr double kInkRadius = 22;
constexpr double kDisc = 34;
constexpr double kDiscStep = 27;
constexpr double kDiscsGap = 14;
constexpr double kListInset = 14;
constexpr double kListOverlap = 10;
constexpr double kListRadius = 18;
constexpr double kRowHeight = 58;
constexpr double kRowPadX = 14;
constexpr double kEndColumn = 104;
constexpr double kBarWidth = 74;
constexpr double kBarHeight = 5;

struct Worker {
  QString initials, name, street, time, state;
};

const AppLocalizations& texts() { return uiTexts(); }

// In painting order, top to bottom. The array size has to agree with the loop in paintListCard()
// and the three rows in listCardHeight().
std::array<Worker, 3> workers(const AppLocalizations& t) {
  return {{{QStringLiteral("JS"), t.pictureNameA(), t.pictureStreetA(), t.pictureTimeA(), t.punchIn()},
           {QStringLiteral("TH"), t.pictureNameB(), t.pictureStreetB(), t.pictureTimeB(), t.pictureOnPause()},
           {QStringLiteral("LM"), t.pictureNameC(), t.pictureStreetC(), t.pictureTimeC(), t.punchIn()}}};
}

Shadows cardShadow() {
  return {BoxShadow{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.10), QPointF(0, 6), 18, 0}};
}

// One line, scaled down (never up) to `width`.
void drawFitted(QPainter& p, const QRectF& box, TextStyle style, const QString& text, Qt::Alignment align,
                Qt::LayoutDirection direction) {
  // A line that fits keeps its size; one that measures 200 in a box of 150 is scaled by 0.75.
  const double natural = textWidth(style, text);
  if (natural > box.width() && natural > 0) {
    const double scale = box.width() / natural;
    style.size *= scale;
    // The theme's fonts are sized in points: scale those, or the line shrinks to one pixel.
    style.font.setPointSizeF(style.font.pointSizeF() * scale);
  }
  TextLayoutOptions o;
  o.align = align;
  o.wrap = false;
  o.maxLines = 1;
  o.direction = direction;
  drawText(p, box, style, text, o);
}

void drawDisc(QPainter& p, const QPointF& centre, const QString& initials, const QColor& ring, double ringWidth) {
  const AppColorRoles& c = AppTheme::colors();
  const QRectF disc(centre.x() - kDisc / 2, centre.y() - kDisc / 2, kDisc, kDisc);
  // The ring is a larger filled circle that the disc then covers in the middle: a ringWidth of 2
  // puts a circle 38 wide under the disc of 34. The list rows pass 0 and get none.
  if (ringWidth > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(disc.adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth));
  }
  p.setBrush(c.ink);
  p.drawEllipse(disc);
  TextLayoutOptions o;
  o.align = Qt::AlignCenter;
  o.wrap = false;
  o.direction = Qt::LeftToRight;  // initials read left to right everywhere
  drawText(p, disc, AppType::style(700, 12.5, c.gold, 1.0, 0.2), initials, o);
}

// The text column is three lines, each size times line height, with gaps of 4 and 2: 14.3 + 4 + 20
// + 2 + 16.9 = 57.2. The taller of number and column sets the row, so a numberSize of 40 (36 high)
// gives 16 + 57.2 + 14 + 34 + 16 = 137.2. paintInkCard() repeats the column sum twice, so a
// changed line height has to be changed there too.
double inkCardHeight(double numberSize) {
  const double columnHeight = 11 * 1.3 + 4 + 16 * 1.25 + 2 + 13 * 1.3;
  return kInkPadTop + std::max(numberSize * 0.9, columnHeight) + kDiscsGap + kDisc + kInkPadBottom;
}

// Uses only the left, top and width of `area`. The height follows from numberSize and is returned
// so the caller can place the list below.
double paintInkCard(QPainter& p, const QRectF& area, double numberSize, Qt::LayoutDirection dir) {
  const AppColorRoles& c = AppTheme::colors();
  const AppLocalizations& t = texts();
  const bool rtl = dir == Qt::RightToLeft;
  const QRectF card(area.left(), area.top(), area.width(), inkCardHeight(numberSize));
  const QColor fill = c.ink;
  const QColor light = c.cream;
  paintShadows(p, card, kInkRadius, cardShadow());
  fillRounded(p, card, kInkRadius, fill);
  // A hairline along the top that fades from nothing through gold to nothing.
  {
    // Starts and ends one corner radius in, where the top edge is straight, so the line does not
    // stick out past the rounded corners.
    QLinearGradient g(card.left() + kInkRadius, 0, card.right() - kInkRadius, 0);
    g.setColorAt(0, AppTheme::alpha(c.gold, 0));
    g.setColorAt(0.5, AppTheme::alpha(c.gold, 0.9));
    g.setColorAt(1, AppTheme::alpha(c.gold, 0));
    p.fillRect(QRectF(card.left() + kInkRadius, card.top(), card.width() - 2 * kInkRadius, 1), g);
  }
  const double top = card.top() + kInkPadTop;
  const double inner = card.width() - 2 * kInkPadX;
  // The big number and, beside it, the three lines.
  TextStyle number = AppType::style(700, numberSize, light, 0.9, -0.04 * numberSize);
  number.tabularFigures = true;
  const QString six = QStringLiteral("6");
  const double numberWidth = textWidth(number, six) + 2;
  const double rowHeight = std::max(numberSize * 0.9, 11 * 1.3 + 4 + 16 * 1.25 + 2 + 13 * 1.3);
  const double numberX = rtl ? card.right() - kInkPadX - numberWidth : card.left() + kInkPadX;
  TextLayoutOptions one;
  one.wrap = false;
  one.direction = Qt::LeftToRight;
  drawText(p, QRectF(numberX, top + (rowHeight - numberSize * 0.9) / 2, numberWidth, numberSize), number, six, one);
  const double colWidth = std::max(0.0, inner - numberWidth - 12);
  const double colX = rtl ? card.left() + kInkPadX : numberX + numberWidth + 12;
  const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;
  // Centres the column when the number is the taller of the two: at 80 the row is 72 high and the
  // text starts 7.4 lower. At 40 the column itself sets the row and the offset is zero.
  double y = top + (rowHeight - (11 * 1.3 + 4 + 16 * 1.25 + 2 + 13 * 1.3)) / 2;
  drawFitted(p, QRectF(colX, y, colWidth, 11 * 1.3), AppType::style(600, 11, AppTheme::alpha(light, 0.6), 1.3, 1.4),
             t.homeRightNow().toUpper(), start, dir);
  y += 11 * 1.3 + 4;
  drawFitted(p, QRectF(colX, y, colWidth, 16 * 1.25), AppType::style(600, 16, light, 1.25), t.homeOnTheClock(), start,
             dir);
  y += 16 * 1.25 + 2;
  // The scene has to agree with itself: the 6 above, the six discs below, the 9 and 1 passed here,
  // and the bar's 5 + 1 out of 9 units.
  drawFitted(p, QRectF(colX, y, colWidth, 13 * 1.3), AppType::style(400, 13, AppTheme::alpha(light, 0.7), 1.3),
             t.homeOfStaff(9) + QStringLiteral(" \u00b7 ") + t.homeToolOnPause(1), start, dir);
  // Six overlapping faces and the staff bar.
  const double discsTop = top + rowHeight + kDiscsGap;
  const QStringList faces = {QStringLiteral("JS"), QStringLiteral("TH"), QStringLiteral("LM"),
                             QStringLiteral("RS"), QStringLiteral("JO"), QStringLiteral("BN")};
  for (int i = 0; i < faces.size(); ++i) {
    // Offsets count inwards from the start edge. A step of 27 for discs 34 wide lets each disc
    // cover 7 of the one before it.
    const double offset = kDisc / 2 + i * kDiscStep;
    const double cx = rtl ? card.right() - kInkPadX - offset : card.left() + kInkPadX + offset;
    drawDisc(p, QPointF(cx, discsTop + kDisc / 2), faces[i], fill, 2);
  }
  // Six discs take 34 + 5 * 27 = 169. The bar is drawn only if its 74 and a gap of 8 still fit,
  // which needs a card at least 287 wide; on a narrower one it is left out rather than squeezed.
  const double discsWidth = kDisc + 5 * kDiscStep;
  if (inner - discsWidth >= kBarWidth + 8) {
    const double barX = rtl ? card.left() + kInkPadX : card.right() - kInkPadX - kBarWidth;
    const QRectF bar(barX, discsTop + (kDisc - kBarHeight) / 2, kBarWidth, kBarHeight);
    fillRounded(p, bar, kBarHeight / 2, AppTheme::alpha(light, 0.14));
    const double gap = 2;
    // The two gaps come off before the nine shares are cut: (74 - 4) / 9 = 7.78. The gold part is
    // 38.9 wide, the dimmer one 7.78, and the last three shares leave the track bare.
    const double unit = (kBarWidth - 2 * gap) / 9.0;
    const double bright = unit * 5, dark = unit * 1;
    QRectF a(0, bar.top(), bright, kBarHeight), b(0, bar.top(), dark, kBarHeight);
    if (rtl) {
      a.moveRight(bar.right());
      b.moveRight(a.left() - gap);
    } else {
      a.moveLeft(bar.left());
      b.moveLeft(a.right() + gap);
    }
    fillRounded(p, a, kBarHeight / 2, c.gold);
    fillRounded(p, b, kBarHeight / 2, AppTheme::alpha(c.gold, 0.45));
  }
  return card.height();
}

// Three rows and the two hairlines between them: 3 * 58 + 2 = 176. The loop in paintListCard()
// moves y by the same amounts.
double listCardHeight() { return 3 * kRowHeight + 2; }

void paintListCard(QPainter& p, const QRectF& card, Qt::LayoutDirection dir) {
  const AppColorRoles& c = AppTheme::colors();
  const bool rtl = dir == Qt::RightToLeft;
  paintShadows(p, card, kListRadius, cardShadow());
  fillRounded(p, card, kListRadius, c.surface);
  const auto rows = workers(texts());
  double y = card.top();
  for (int i = 0; i < 3; ++i) {
    const Worker& w = rows[size_t(i)];
    const QRectF row(card.left(), y, card.width(), kRowHeight);
    const double discX = rtl ? row.right() - kRowPadX - kDisc / 2 : row.left() + kRowPadX + kDisc / 2;
    drawDisc(p, QPointF(discX, row.center().y()), w.initials, c.surface, 0);
    // The end column: the time over the state pill, at most 104 wide.
    const double endWidth = std::min(kEndColumn, std::max(0.0, row.width() * 0.3));
    const QRectF end = rtl ? QRectF(row.left() + kRowPadX, row.top() + 9, endWidth, kRowHeight - 18)
                           : QRectF(row.right() - kRowPadX - endWidth, row.top() + 9, endWidth, kRowHeight - 18);
    const double textStart = kRowPadX + kDisc + 12;
    // Name and street get what lies between the disc and the end column. In a row 292 wide the end
    // column takes 0.3 * 292 = 87.6, which leaves 292 - 60 - 14 - 87.6 - 10 = 120.4; the clamp
    // stops a narrow row from giving a negative width.
    const double textWidthAvail = std::max(0.0, row.width() - textStart - kRowPadX - endWidth - 10);
    const QRectF text = rtl ? QRectF(row.right() - textStart - textWidthAvail, row.top() + 10, textWidthAvail, kRowHeight - 20)
                            : QRectF(row.left() + textStart, row.top() + 10, textWidthAvail, kRowHeight - 20);
    TextLayoutOptions one;
    one.wrap = false;
    one.maxLines = 1;
    one.direction = dir;
    one.align = Qt::AlignLeading | Qt::AlignTop;
    drawText(p, QRectF(text.left(), text.top(), text.width(), 20), AppType::style(600, 14.5, c.inkText, 1.3), w.name, one);
    drawText(p, QRectF(text.left(), text.top() + 20, text.width(), 18), AppType::style(400, 12.5, c.muted, 1.3),
             w.street, one);
    TextStyle time = AppType::numeric();
    time.color = c.inkText;
    TextLayoutOptions timeO = one;
    timeO.align = Qt::AlignTrailing | Qt::AlignTop;
    timeO.direction = Qt::LeftToRight;
    const QRectF timeBox(end.left(), end.top(), end.width(), 18);
    // Laid out left to right but kept at the end side of the row.
    TextLayoutOptions timeEnd = timeO;
    // This text is always laid out left to right, so leading and trailing would not follow the
    // row; the side is named outright instead.
    timeEnd.align = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
    timeEnd.direction = Qt::LeftToRight;
    drawText(p, timeBox, time, w.time, timeEnd);
    const TextStyle stateStyle = AppType::style(600, 11, c.muted, 1.2);
    // The text plus 8 on either side, held to the end column. A longer state fills the column and
    // drawFitted() shrinks it to fit.
    const double pillWidth = std::min(end.width(), textWidth(stateStyle, w.state) + 16);
    const QRectF pill = rtl ? QRectF(end.left(), end.bottom() - 18, pillWidth, 18)
                            : QRectF(end.right() - pillWidth, end.bottom() - 18, pillWidth, 18);
    fillRounded(p, pill, 9, c.page);
    strokeRounded(p, pill, 9, c.hairline, 1);
    drawFitted(p, pill.adjusted(8, 0, -8, 0), stateStyle, w.state, Qt::AlignCenter, dir);
    y += kRowHeight;
    if (i < 2) {
      p.fillRect(QRectF(card.left() + kRowPadX, y, card.width() - 2 * kRowPadX, 1), c.hairline);
      y += 1;
    }
  }
  strokeRounded(p, card.adjusted(0.5, 0.5, -0.5, -0.5), kListRadius, c.hairline, 1);
}

const char* kGoogleSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">)"
    R"(<path fill="#EA4335" d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z"/>)"
    R"(<path fill="#4285F4" d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z"/>)"
    R"(<path fill="#FBBC05" d="M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z"/>)"
    R"(<path fill="#34A853" d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z"/>)"
    R"(</svg>)";

}  // namespace

SignInPictureCards::SignInPictureCards(double numberSize, QWidget* parent) : QWidget(parent), numberSize_(numberSize) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The width goes unused because no text here wraps. For a numberSize of 40 the sum is 137.2 - 10 +
// 176 = 303.2, which heightForWidth() rounds up to 304.
double SignInPictureCards::heightFor(double, double numberSize) {
  return inkCardHeight(numberSize) - kListOverlap + listCardHeight();
}

// The list has to come second, since it lies over the bottom 10 of the dark card. The returned
// height must stay equal to heightFor(), which layouts rely on.
double SignInPictureCards::paint(QPainter& p, const QRectF& area, double numberSize, Qt::LayoutDirection direction) {
  const double ink = paintInkCard(p, area, numberSize, direction);
  const QRectF list(area.left() + kListInset, area.top() + ink - kListOverlap, area.width() - 2 * kListInset,
                    listCardHeight());
  paintListCard(p, list, direction);
  return ink - kListOverlap + list.height();
}

int SignInPictureCards::heightForWidth(int width) const { return int(std::ceil(heightFor(width, numberSize_))); }

QSize SignInPictureCards::sizeHint() const { return {320, heightForWidth(320)}; }

void SignInPictureCards::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, QRectF(rect()), numberSize_, layoutDirection());
}

SignInPicture::SignInPicture(double height, QWidget* parent) : QWidget(parent), height_(height) {
  setObjectName(QStringLiteral("sign-in-picture"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QString());
  setAccessibleDescription(QString());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setSizePolicy(policy);
}

QSize SignInPicture::sizeHint() const { return {360, int(std::ceil(height_))}; }

// The key holds no colours, so a palette change has to drop it. An empty key never equals one
// built in paintEvent(), which forces a new drawing at the next paint.
void SignInPicture::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::LayoutDirectionChange ||
      e->type() == QEvent::LanguageChange)
    cacheKey_.clear();
  QWidget::changeEvent(e);
}

// The rounded clip holds in both the glow, whose disc reaches past the panel's edges, and cards
// taller than the panel. Cards 303.2 high that start at 18 lose their last 61.2 in a panel 260
// high.
void SignInPicture::paintPicture(QPainter& p) const {
  const QSize size = this->size();
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF panel(QPointF(0, 0), QSizeF(size));
  const double radius = 24;
  QPainterPath clip;
  clip.addRoundedRect(panel, radius, radius);
  p.setClipPath(clip);
  const QColor warm = c.lightCream;
  p.fillRect(panel, warm);
  // The glow: a 240-wide disc centred 60 in from the top and the end edges.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QPointF centre(rtl ? 60 : panel.width() - 60, 60);
  // Fully transparent from 0.7 of the radius, 84 from the centre, so the rim of the disc does not
  // show.
  QRadialGradient glow(centre, 120);
  glow.setColorAt(0, AppTheme::alpha(c.gold, 0.55));
  glow.setColorAt(0.7, AppTheme::alpha(c.gold, 0));
  glow.setColorAt(1, AppTheme::alpha(c.gold, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(centre, 120, 120);
  SignInPictureCards::paint(p, QRectF(18, 18, panel.width() - 36, panel.height()), kNumberSize, layoutDirection());
  // The fade at the bottom edge.
  const double fade = std::min(56.0, panel.height());
  // Painted after the cards because it has to cover them. Both stops share the panel's colour and
  // differ only in alpha; a panel lower than 56 fades over its whole height.
  QLinearGradient g(0, panel.height() - fade, 0, panel.height());
  g.setColorAt(0, AppTheme::alpha(warm, 0));
  g.setColorAt(1, warm);
  p.fillRect(QRectF(0, panel.height() - fade, panel.width(), fade), g);
}

void SignInPicture::paintEvent(QPaintEvent*) {
  const QSize size = this->size();
  if (size.isEmpty()) return;
  QPainter p(this);
  // Such a painter gets the drawing directly, since a pixmap would turn the text into pixels.
  if (keepsTextAsText(p)) {
    paintPicture(p);
    return;
  }
  const qreal dpr = devicePixelRatioF();
  const QString key = QStringLiteral("%1x%2@%3/%4/%5")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(dpr)
                          .arg(int(layoutDirection()))
                          .arg(uiTexts(this).localeName());
  if (key != cacheKey_) {
    // Sized in device pixels and then given its ratio, so paintPicture() keeps working in widget
    // units: 360 by 304 at ratio 2 makes 720 by 608 pixels. The transparent fill matters because
    // the corners outside the clip are not painted.
    QPixmap pix(size * dpr);
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    QPainter into(&pix);
    paintPicture(into);
    into.end();
    cache_ = pix;
    cacheKey_ = key;
  }
  p.drawPixmap(0, 0, cache_);
}

GoogleMark::GoogleMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QSize GoogleMark::sizeHint() const { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

// The renderer is built at the first call and shared by later ones, so the SVG is parsed once. The
// shorter side decides: a box of 30 by 20 gets a centred square of 20.
void GoogleMark::paint(QPainter& p, const QRectF& box) {
  static QSvgRenderer renderer{QByteArray(kGoogleSvg)};
  const double side = std::min(box.width(), box.height());
  renderer.render(&p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
}

void GoogleMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, QRectF(rect()));
}

}  // namespace app
