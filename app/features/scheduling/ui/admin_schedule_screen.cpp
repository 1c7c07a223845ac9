#include "app/features/scheduling/ui/admin_schedule_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/schedule_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/scheduling/ui/daily_note_sheet.h"
#include "app/features/scheduling/ui/planned_shift_sheet.h"
#include "app/features/scheduling/ui/schedule_month_screen.h"
#include "app/features/scheduling/ui/week_filter_sheet.h"
#include "app/features/scheduling/ui/week_totals_sheet.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/backend/errors.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace L = ScheduleLook;

namespace {

TextStyle st(int weight, double size, QColor colour) { return AppType::style(weight, size, colour); }

// Paints (or only measures, without a painter) a text from `y` in a box of width `w` starting at `x`;
// returns its height.
// The width of the card being painted right to left (its boxes are mirrored), else 0.
double gMirrorWidth = 0;

double textAt(QPainter* p, double x, double y, double w, const TextStyle& style, const QString& text, int maxLines = 0,
              Qt::Alignment align = Qt::AlignLeading | Qt::AlignTop) {
  // A line held to its count (a name, the details) ends with an ellipsis in a narrow column: the
  // card's own rule, not a text that failed to fit.
  const TextLayoutOptions o{.align = align, .maxLines = maxLines, .quietCut = maxLines > 0};
  if (!p) return measureText(style, text, w, o).height();
  if (gMirrorWidth > 0) x = gMirrorWidth - x - w;
  return drawText(*p, QRectF(x, y, w, 10'000), style, text, o).height();
}

// The start edge's x for a box of `w` in the direction: mirrored boxes count from the right.
QRectF startRect(double x, double y, double w, double h, double totalWidth, bool rtl) {
  return rtl ? QRectF(totalWidth - x - w, y, w, h) : QRectF(x, y, w, h);
}

void paintDashes(QPainter& p, const QRectF& r, double radius, const QColor& colour, double stroke) {
  QPen pen(colour, stroke);
  pen.setDashPattern({L::kDashOn / stroke, (L::kDashStep - L::kDashOn) / stroke});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double half = stroke / 2;
  p.drawRoundedRect(r.adjusted(half, half, -half, -half), radius - half, radius - half);
}

// The coloured start bar, and for an away card the faint hatching behind it.
void paintEdge(QPainter& p, const QRectF& r, const QColor& colour, bool rtl, bool away) {
  if (away) {
    p.save();
    p.setPen(QPen(AppTheme::alpha(L::redBrown(), 0.08), L::kHatchStroke));
    const double h = r.height();
    for (double x = -h; x < r.width() + h; x += L::kHatchStep)
      p.drawLine(QPointF(r.left() + x, r.bottom()), QPointF(r.left() + x + h, r.top()));
    p.restore();
  }
  const double x = rtl ? r.right() - L::kEdgeWidth : r.left();
  p.fillRect(QRectF(x, r.top(), L::kEdgeWidth, r.height()), colour);
}

Shadows cardShadow(const QWidget* place) {
  return softShadow(place, {{AppTheme::alpha(L::shadow(), 0.05), {0, 1}, 3, 0}});
}

// A card's shadow, painted once per card size and kept: a column of cards has few sizes, and a
// blurred shadow costs more to paint than the card's words.
void paintCardShadow(QPainter& p, const QRectF& shape, const Shadows& shadows, QSize size) {
  if (shadows.empty()) return;
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  QString key = QStringLiteral("%1x%2@%3").arg(size.width()).arg(size.height()).arg(dpr);
  for (const BoxShadow& b : shadows)
    key += QStringLiteral("|%1,%2,%3,%4,%5").arg(b.color.rgba()).arg(b.offset.x()).arg(b.offset.y()).arg(b.blur).arg(b.spread);
  static QCache<QString, QImage> painted(96);
  QImage* image = painted.object(key);
  if (!image) {
    image = new QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(dpr);
    image->fill(Qt::transparent);
    {
      QPainter ip(image);
      paintShadows(ip, shape, L::kCardRadius, shadows);
    }
    painted.insert(key, image);
  }
  p.drawImage(QPointF(0, 0), *image);
}

int gMeasures = 0;  // cards measured by any board, for cardMeasures()
quint64 gCardSerials = 0;
bool gKeepCardPictures = true;
// The white card of the board: hairline or dashed outline, a start edge, its own repaint.
class FrameCard : public QWidget {
 public:
  explicit FrameCard(QWidget* parent = nullptr) : QWidget(parent), serial_(++gCardSerials) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  ~FrameCard() override { pictures().remove(serial_); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override {
    // A card's content never changes once built, so its height at a width is measured once: a
    // column's layout asks every card again whenever one card of the board comes or goes.
    for (const auto& [width, height] : heightAt_)
      if (width == w) return height;
    const int h = int(std::ceil(pad_.top() + layOutAt(w) + pad_.bottom())) + kShadowRoom;
    // The layouts ask at a few widths in turn (with and without the scroll bar, say).
    std::rotate(heightAt_.rbegin(), heightAt_.rbegin() + 1, heightAt_.rend());
    heightAt_.front() = {w, h};
    ++gMeasures;
    return h;
  }
  [[nodiscard]] QSize sizeHint() const override { return {200, heightForWidth(hintWidth())}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {60, heightForWidth(hintWidth())}; }

 protected:
  static constexpr int kShadowRoom = 2;
  // The width the size hints are given at: the card's own once a layout gave it one; before that the
  // width last measured, so that a new card is not laid out at a width it never takes.
  [[nodiscard]] int hintWidth() const {
    if (testAttribute(Qt::WA_Resized) && width() > 0) return width();
    return heightAt_.front().first > 0 ? heightAt_.front().first : 200;
  }
  // Lays out (with a painter: paints) the content in the inner box; returns its height.
  virtual double body(QPainter* p, double x, double y, double w) const = 0;
  [[nodiscard]] bool rtl() const { return layoutDirection() == Qt::RightToLeft; }

  void changeEvent(QEvent* e) override {
    // Texts measure differently in another font, direction or language.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange ||
        e->type() == QEvent::LanguageChange || e->type() == QEvent::StyleChange) {
      heightAt_.fill({-1, 0});
      placedAt_.fill({-1, {}});
      placedWidth_ = -1;
      laidWidth_ = -1;
    }
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange ||
        e->type() == QEvent::LanguageChange || e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange)
      pictures().remove(serial_);
    QWidget::changeEvent(e);
  }

  // A card's content never changes once built, so its picture at a size is painted once and kept:
  // a card that only moves (one above it in the column came or went) is put down again as it was.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const double dpr = devicePixelRatioF();
    // Pixels on a whole-pixel grid only: a fractional ratio or a turned painter puts a kept picture
    // between device pixels, and a device that records what is drawn wants the drawing itself.
    if (!gKeepCardPictures || dpr != std::round(dpr) || !p.worldTransform().isIdentity() || !p.paintEngine() ||
        p.paintEngine()->type() != QPaintEngine::Raster)
      return paintCard(p);
    const QSize pixels = size() * int(dpr);
    const qsizetype kib = std::max<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * 4 / 1024);
    if (kib > pictures().maxCost()) return paintCard(p);
    QImage* picture = pictures().object(serial_);
    if (!picture || picture->size() != pixels || picture->devicePixelRatio() != dpr) {
      auto fresh = std::make_unique<QImage>(pixels, QImage::Format_ARGB32_Premultiplied);
      fresh->setDevicePixelRatio(dpr);
      // Its texts take their point sizes at the window's resolution.
      fresh->setDotsPerMeterX(int(std::lround(logicalDpiX() / 0.0254)));
      fresh->setDotsPerMeterY(int(std::lround(logicalDpiY() / 0.0254)));
      fresh->fill(Qt::transparent);
      {
        QPainter ip(fresh.get());
        ip.setLayoutDirection(layoutDirection());
        ip.setFont(font());
        ip.setPen(palette().color(foregroundRole()));
        paintCard(ip);
      }
      picture = fresh.get();
      pictures().insert(serial_, fresh.release(), kib);
    }
    p.drawImage(QPointF(0, 0), *picture);
  }

  void paintCard(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1, height() - kShadowRoom - 1);
    paintCardShadow(p, r, cardShadow(this), size());
    QPainterPath clip;
    clip.addRoundedRect(r, L::kCardRadius, L::kCardRadius);
    p.fillPath(clip, fill_);
    p.save();
    p.setClipPath(clip);
    if (edge_) paintEdge(p, r, *edge_, rtl(), away_);
    gMirrorWidth = rtl() ? width() : 0;
    body(&p, pad_.left(), pad_.top(), width() - pad_.left() - pad_.right());
    gMirrorWidth = 0;
    p.restore();
    if (dashed_) paintDashes(p, r, L::kCardRadius, dashColour_, dashStroke_);
    else strokeRounded(p, r, L::kCardRadius, border_, 1);
  }

  // A view standing over the painted card (a face, a pill, a link). Each layout at the card's own
  // width says where it lies; one the layout leaves out at that width is hidden.
  void addOverlay(QWidget* view) {
    view->setParent(this);
    overlays_.push_back(view);
  }
  void place(QWidget* view, const QRectF& box) const {
    if (view && placing_) placed_.insert(view, box);
  }
  [[nodiscard]] bool hasOverlays() const { return !overlays_.empty(); }
  // Lays the content out without painting at width `w`, noting where the views over it go; returns
  // its height. The last such layout is kept: placing the views at the width just measured (as a
  // column's layout does) costs no second one.
  double layOutAt(int w) const {
    placed_.clear();
    placing_ = true;
    laidHeight_ = body(nullptr, pad_.left(), pad_.top(), w - pad_.left() - pad_.right());
    placing_ = false;
    laidWidth_ = w;
    if (!overlays_.empty()) {
      std::rotate(placedAt_.rbegin(), placedAt_.rbegin() + 1, placedAt_.rend());
      placedAt_.front() = {w, placed_};
    }
    return laidHeight_;
  }
  void ensureLaidOutAt(int w) const {
    if (laidWidth_ != w) layOutAt(w);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The views over the card stand where its width puts them: a card only made taller or shorter
    // (its column laid out again around a card that came or went) keeps them where they are.
    if (width() == placedWidth_) return;
    placedWidth_ = width();
    placeViews();
  }
  // Places the views over the card at its width.
  virtual void placeViews() {
    if (overlays_.empty()) return;
    // The layouts measure a card at a few widths before they give it one: the views stand where the
    // measure at that width put them, with no layout again.
    const auto measured = std::find_if(placedAt_.cbegin(), placedAt_.cend(),
                                       [w = width()](const auto& at) { return at.first == w; });
    if (measured == placedAt_.cend()) ensureLaidOutAt(width());
    const QHash<QWidget*, QRectF>& placed = measured == placedAt_.cend() ? placed_ : measured->second;
    for (QWidget* view : overlays_) {
      const auto at = placed.constFind(view);
      view->setVisible(at != placed.constEnd());
      if (at != placed.constEnd()) view->setGeometry(at->toAlignedRect());
    }
  }

  QMarginsF pad_{14, 14, 14, 14};
  std::optional<QColor> edge_;
  bool away_ = false;
  bool dashed_ = false;
  QColor dashColour_ = L::dash();
  double dashStroke_ = L::kDashStroke;
  QColor fill_ = Qt::white;
  QColor border_ = L::hairline();

 private:
  // The last widths asked and their heights, newest first.
  mutable std::array<std::pair<int, int>, 4> heightAt_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
  std::vector<QWidget*> overlays_;
  mutable QHash<QWidget*, QRectF> placed_;
  // Where the views went at the last widths laid out, newest first.
  mutable std::array<std::pair<int, QHash<QWidget*, QRectF>>, 4> placedAt_{{{-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}}};
  mutable bool placing_ = false;
  mutable int laidWidth_ = -1;  // of the last layout without painting
  mutable double laidHeight_ = 0;
  int placedWidth_ = -1;
  const quint64 serial_;  // the card's key among the kept pictures; a deleted card's address is reused

  // The pictures of the cards painted last, up to a few screens of them.
  static QCache<quint64, QImage>& pictures() {
    static QCache<quint64, QImage> kept(16 * 1024);  // KiB
    return kept;
  }
};

// A member's face on a card: their photo, else their initials; a tap opens their profile where the
// viewer may open profiles, and otherwise reaches the card.
PersonAvatar* cardFace(const CardFace& face, const QString& name, double radius, pobi::ProviderContainer* c,
                       std::optional<QColor> fill = {}, std::optional<QColor> ink = {}) {
  auto* avatar = new PersonAvatar({.fill = fill,
                                   .ink = ink,
                                   .profile = face.profile,
                                   .name = name,
                                   .radius = radius,
                                   .openProfile = true,
                                   .container = c});
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents, !avatar->tappable());
  return avatar;
}

// Whether a card's face needs a view of its own: one the viewer may tap to open the profile, or one
// with a photo to load. Any other face is the member's initials, which the card paints itself: a
// board of a thousand shifts would otherwise make, show and lay out a thousand more views.
bool faceNeedsView(const CardFace& face, pobi::ProviderContainer* c) {
  if (!face.profile) return false;
  if (face.profile->avatarUrl()) return true;
  return !face.profile->id().isEmpty() && c && canOpenPersonProfile(*c);
}

// The initials a face's own view would show in `box`: from the box's first whole pixel, as the view
// stands there.
void paintInitialsFace(QPainter& p, const QRectF& box, const QString& name, double radius) {
  const QRectF at(QPointF(box.toAlignedRect().topLeft()), QSizeF(2 * radius, 2 * radius));
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  InitialsAvatar::paintDisc(p, at, name, std::nullopt, std::nullopt);
  p.restore();
}

// The red-brown ring drawn over an away person's face.
class AwayRing : public QWidget {
 public:
  explicit AwayRing(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(L::redBrown(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
  }
};

// An away person's face: white with deep red initials (or their photo), the ring over it.
class HollowFace : public QWidget {
 public:
  HollowFace(const CardFace& face, const QString& name, double radius, pobi::ProviderContainer* c) {
    const int side = int(std::ceil(2 * radius));
    setFixedSize(side, side);
    auto* avatar = cardFace(face, name, radius, c, QColor(Qt::white), L::deepRed());
    avatar->setParent(this);
    avatar->setGeometry(0, 0, side, side);
    auto* ring = new AwayRing(this);
    ring->setGeometry(0, 0, side, side);
    ring->raise();
    setAttribute(Qt::WA_TransparentForMouseEvents, !avatar->tappable());
  }
};

QColor edgeColourOf(const PlannedShift& s) {
  QColor c = L::paletteColour(s.colour).value_or(L::terracotta());
  if (s.isDraft()) c.setAlphaF(0.45);
  return c;
}

// A pill of the card: the attendance, "Draft" or "Swap requested".
double pillAt(QPainter* p, double x, double y, double maxW, const QString& text, QColor ink, QColor fill, bool rtl,
              double totalWidth) {
  const TextStyle s = st(600, 12, ink);
  const double w = std::min(maxW, textWidth(s, text) + 16);
  // A narrow day column breaks the words onto a second line rather than cutting the clock-in time.
  const TextLayoutOptions o{.maxLines = 2};
  const double h = std::max(s.lineHeight(), measureText(s, text, std::max(1.0, w - 16), o).height()) + 6;
  if (p) {
    const QRectF box = startRect(x, y, w, h, totalWidth, rtl);
    fillRounded(*p, box, 10, fill);
    drawText(*p, box.adjusted(8, 3, -8, -3), s, text, o);
  }
  return h;
}

std::pair<QString, QColor> attendanceWords(const AppLocalizations& t, Attendance a, const std::optional<QString>& in) {
  switch (a) {
    case Attendance::onTime: return {t.schedOnTime(), L::green()};
    case Attendance::late: return {t.schedLateAt(in.value_or(QString())), L::ochre()};
    case Attendance::missed: return {t.schedMissed(), L::redBrown()};
    case Attendance::upcoming: break;
  }
  return {QString(), L::grey()};
}

// The confirmation mark of a published shift with a worker: a green tick once acknowledged.
void paintConfirm(QPainter& p, const QRectF& box, bool acknowledged) {
  if (acknowledged) {
    LumoIcon::paint(p, box, LumoGlyph::checkCircle, L::green(), box.width());
  } else {
    p.setPen(QPen(L::grey(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.adjusted(2, 2, -2, -2));
  }
}

using SwapAction = std::function<void(const SwapRequest&)>;

// "Swap requested" on its ochre capsule.
class SwapPill : public QWidget {
 public:
  explicit SwapPill(QString label) : label_(std::move(label)) { setFixedSize(sizeOf(label_).toSize()); }
  static QSizeF sizeOf(const QString& label) {
    const TextStyle s = style();
    return {std::ceil(10 + 16 + 6 + textWidth(s, label) + 1 + 10), std::ceil(std::max(16.0, s.lineHeight()) + 8)};
  }
  // Within `room`: the one-line pill when it fits, else as wide as the room with the words wrapped.
  static QSizeF sizeFor(const QString& label, double room) {
    const QSizeF natural = sizeOf(label);
    if (natural.width() <= room) return natural;
    const double text = measureText(style(), label, std::max(1.0, room - kChrome)).height();
    return {std::floor(room), std::ceil(std::max(16.0, text) + 8)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF r(rect());
    fillRounded(p, r, r.height() / 2, L::swapFill());
    LumoIcon::paint(p, startRect(10, (height() - 16) / 2.0, 16, 16, width(), rtl), LumoGlyph::swap, L::ochre(), 16);
    drawText(p, startRect(32, 4, width() - kChrome, height() - 8, width(), rtl), style(), label_);
  }

 private:
  static constexpr double kChrome = 10 + 16 + 6 + 1 + 10;
  static TextStyle style() { return st(600, 13, L::ochre()); }
  QString label_;
};

class ShiftCard : public FrameCard {
 public:
  ShiftCard(ShiftCardInput in, bool desktop, const SwapAction& onSwap, pobi::ProviderContainer* c)
      : in_(std::move(in)), desktop_(desktop) {
    if (in_.swap) {
      const SwapRequest request = *in_.swap;
      auto* pill = new SwapPill(uiTexts(this).swapRequested());
      swap_ = new PressFeedback(pill, PressKind::pill, this);
      swap_->setObjectName(QStringLiteral("sched-swap-") + in_.shift.id);
      swap_->setAccessibleName(uiTexts(this).swapRequested());
      if (onSwap) swap_->setOnTap([onSwap, request] { onSwap(request); });
    }
    setObjectName(QStringLiteral("planned-") + in_.shift.id);
    const PlannedShift& s = in_.shift;
    if (!s.isOpen() && faceNeedsView(in_.face, c)) {
      face_ = cardFace(in_.face, in_.name, faceRadius(), c);
      addOverlay(face_);
    }
    // Nobody taps or tabs to the confirmation mark: the card paints it and its description tells the
    // screen reader, with no view of its own on every card of the board.
    if (!s.isDraft() && !s.isOpen())
      setAccessibleDescription(s.acknowledgedAt ? uiTexts(this).schedConfirmed() : uiTexts(this).schedNotConfirmed());
    pad_ = desktop ? QMarginsF(10, 9, 10, 10) : QMarginsF(14, 14, 14, 14);
    dashed_ = desktop && s.isDraft();
    if (desktop && !s.isOpen()) edge_ = edgeColourOf(s);
    setAccessibleName(in_.name + QStringLiteral(", ") + in_.rangeWithZone);
  }

  // The confirmation mark's key and where it lies at the card's width; none on a draft or an open shift.
  [[nodiscard]] std::optional<AdminScheduleScreen::CardMark> confirmMark() const {
    const PlannedShift& s = in_.shift;
    if (s.isDraft() || s.isOpen()) return std::nullopt;
    layOutAt(width());
    return AdminScheduleScreen::CardMark{
        (s.acknowledgedAt ? QStringLiteral("sched-confirmed-") : QStringLiteral("sched-unconfirmed-")) + s.id, markBox_};
  }

 protected:
  double body(QPainter* p, double x, double y, double w) const override {
    return desktop_ ? compact(p, x, y, w) : roomy(p, x, y, w);
  }

 private:
  [[nodiscard]] QString timeRange(bool withZone) const {
    const AppLocalizations& t = uiTexts(this);
    QString r = withZone ? in_.rangeWithZone : in_.rangeNoZone;
    if (!withZone) r.replace(r.indexOf(QStringLiteral(" – ")), 3, QString(QChar(0x2013)));
    return ltrRun(t, r);
  }

  [[nodiscard]] double faceRadius() const { return desktop_ ? 11 : 26; }
  // The worker's face in `box`: its view is placed there, or the card paints the initials.
  void faceAt(QPainter* p, const QRectF& box) const {
    if (face_) place(face_, box);
    else if (p && !in_.shift.isOpen()) paintInitialsFace(*p, box, in_.name, faceRadius());
  }

  // The mark stands on whole pixels, in the box a view of its own over the card would take.
  void markAt(QPainter* p, const QRectF& box) const {
    markBox_ = box.toAlignedRect();
    if (p) paintConfirm(*p, QRectF(markBox_), in_.shift.acknowledgedAt.has_value());
  }

  double extras(QPainter* p, double x, double y, double w) const {
    const AppLocalizations& t = uiTexts(this);
    double h = 0;
    if (in_.swap) {
      // The pill is a view of its own, placed where the layout leaves room for it.
      swapAt_ = QPointF(x, y + 6);
      h += 6 + SwapPill::sizeFor(t.swapRequested(), w).height();
    }
    if (in_.attendance == Attendance::upcoming) return h;
    const auto [text, colour] = attendanceWords(t, in_.attendance, in_.clockIn);
    return h + 6 + pillAt(p, x, y + h + 6, w, text, colour, AppTheme::alpha(colour, 0.12), rtl(), width());
  }

  void placeViews() override {
    FrameCard::placeViews();
    if (!swap_) return;
    ensureLaidOutAt(width());
    // A narrow column gets a narrower pill with its words on two lines, never cut.
    const QSizeF size = SwapPill::sizeFor(uiTexts(this).swapRequested(), width() - pad_.right() - swapAt_.x());
    swap_->child()->setFixedSize(size.toSize());
    swap_->setGeometry(startRect(swapAt_.x(), swapAt_.y(), size.width(), size.height(), width(), rtl()).toRect());
  }

  double compact(QPainter* p, double x, double y, double w) const {
    const AppLocalizations& t = uiTexts(this);
    const PlannedShift& s = in_.shift;
    const bool r = rtl();
    const double W = x + w + pad_.right();
    double top = y;
    const bool mark = !s.isDraft() && !s.isOpen();
    const TextStyle time = st(600, 13, L::ink());
    const double timeW = mark ? w - 18 : w;
    const double th = textAt(p, x, top, timeW, time, timeRange(false), 2);
    if (mark) {
      const double tw = std::min(timeW, textWidth(time, timeRange(false)));
      markAt(p, startRect(x + tw + 4, top + 2, 14, 14, W, r));
    }
    top += th + 7;
    const bool roomyName = w + 20 >= 144;
    double nx = x;
    const TextStyle nameStyle = st(500, 13, s.isOpen() ? L::brown() : L::ink());
    // The name, the details and the planner keep to one line each, cut at the column's edge.
    const double nameTextH = textAt(nullptr, 0, 0, x + w - (roomyName ? x + 29 : x), nameStyle, in_.name, 1);
    const double nameH = std::max(roomyName ? 22.0 : 0.0, nameTextH);
    if (roomyName) {
      const QRectF box = startRect(x, top, 22, 22, W, r);
      faceAt(p, box);
      if (p && s.isOpen()) {
        fillRounded(*p, box, 22 * 0.3, L::well());
        LumoIcon::paint(*p, box, LumoGlyph::megaphone, L::terracotta(), 22 * 0.46);
      }
      nx += 29;
    }
    if (p)
      drawText(*p, startRect(nx, top + (nameH - nameTextH) / 2, x + w - nx, nameTextH, W, r), nameStyle, in_.name,
               {.maxLines = 1, .quietCut = true});
    top += nameH + 5;
    QStringList details{in_.hours};
    if (s.title && !s.title->isEmpty()) details << *s.title;
    if (!s.tasks.isEmpty()) details << QStringLiteral("%1/%2 ✓").arg(s.doneCount()).arg(s.tasks.size());
    top += textAt(p, x, top, w, st(400, 12, L::grey()), details.join(QStringLiteral(" · ")), 1);
    if (in_.planner) top += textAt(p, x, top, w, st(400, 12, L::grey()), plannerLine(t, *in_.planner), 1);
    if (in_.clash) top += 5 + textAt(p, x, top + 5, w, st(400, 12, L::redBrown()), *in_.clash);
    top += extras(p, x, top, w);
    return top - y;
  }

  double roomy(QPainter* p, double x, double y, double w) const {
    const AppLocalizations& t = uiTexts(this);
    const PlannedShift& s = in_.shift;
    const bool r = rtl();
    const double W = x + w + pad_.right();
    const bool wide = W >= 240;
    double bx = x;
    const bool bar = s.isDraft() || s.colour.has_value();
    if (bar) {
      if (p) {
        const std::optional<QColor> c = s.isDraft() ? std::optional(L::ochre()) : L::paletteColour(s.colour);
        if (c) fillRounded(*p, startRect(x, y, 4, 44, W, r), 2, *c);
      }
      bx += 12;
    }
    if (wide) {
      const QRectF box = startRect(bx, y, 52, 52, W, r);
      faceAt(p, box);
      if (p) {
        if (s.isOpen()) {
          fillRounded(*p, box, 52 * 0.3, L::well());
          LumoIcon::paint(*p, box, LumoGlyph::megaphone, L::terracotta(), 52 * 0.46);
        }
        LumoIcon::paint(*p, startRect(x + w - 18, y + 17, 18, 18, W, r), LumoGlyph::chevronNext, L::grey(), 18, {},
                        layoutDirection());
      }
      bx += 64;
    }
    const double bw = x + w - bx - (wide ? 26 : 0);
    double top = y;
    // Name line with the draft pill or the confirmation mark.
    const TextStyle nameStyle = st(600, 16, s.isOpen() ? L::brown() : L::ink());
    const double pill = s.isDraft() ? textWidth(st(600, 12, L::draftInk()), t.schedDraft()) + 16 + 8
                        : !s.isOpen() ? 22 : 0;
    const double nameW = std::min(bw - pill, textWidth(nameStyle, in_.name) + 1);
    const double nh = textAt(nullptr, 0, 0, nameW, nameStyle, in_.name, 2);
    if (p) {
      drawText(*p, startRect(bx, top, nameW, nh, W, r), nameStyle, in_.name, {.maxLines = 2, .quietCut = true});
      if (s.isDraft())
        pillAt(p, bx + nameW + 8, top + 2, bw - nameW - 8, t.schedDraft(), L::draftInk(), L::sand(), r, W);
    }
    if (!s.isDraft() && !s.isOpen()) markAt(p, startRect(bx + nameW + 6, top + 3, 16, 16, W, r));
    top += nh;
    if (s.title && !s.title->isEmpty()) top += textAt(p, bx, top, bw, st(400, 15, L::grey()), *s.title);
    top += 4;
    // The time lines: one when they fit, else the range and then the hours under it.
    const TextStyle ts = st(400, 15, L::ink());
    const QString range = timeRange(true);
    const QString progress =
        s.tasks.isEmpty() ? QString() : QStringLiteral("%1/%2 ✓").arg(s.doneCount()).arg(s.tasks.size());
    const TextStyle ps = st(400, 13, L::grey());
    double needed = textWidth(ts, range) + textWidth(ts, in_.hours) + 38;
    if (!progress.isEmpty()) needed += textWidth(ps, progress) + 8;
    if (needed <= bw) {
      if (p) {
        double cx = bx;
        LumoIcon::paint(*p, startRect(cx, top + 2, 16, 16, W, r), LumoGlyph::clock, L::brown(), 16);
        cx += 22;
        const double rw = textWidth(ts, range) + 1;
        drawText(*p, startRect(cx, top, rw, ts.lineHeight(), W, r), ts, range, {.maxLines = 1, .wrap = false});
        cx += rw + 6;
        p->setPen(Qt::NoPen);
        p->setBrush(L::brown());
        p->drawEllipse(startRect(cx, top + ts.lineHeight() / 2 - 2, 4, 4, W, r));
        cx += 10;
        const double hw = textWidth(ts, in_.hours) + 1;
        drawText(*p, startRect(cx, top, hw, ts.lineHeight(), W, r), ts, in_.hours, {.maxLines = 1, .wrap = false});
        cx += hw + 8;
        if (!progress.isEmpty())
          drawText(*p, startRect(cx, top + 1, textWidth(ps, progress) + 1, ps.lineHeight(), W, r), ps, progress,
                   {.maxLines = 1, .wrap = false});
      }
      top += ts.lineHeight();
    } else {
      if (p) LumoIcon::paint(*p, startRect(bx, top + 3, 16, 16, W, r), LumoGlyph::clock, L::brown(), 16);
      top += textAt(p, bx + 22, top, bw - 22, ts, range) + 2;
      const QString second = progress.isEmpty() ? in_.hours : in_.hours + QStringLiteral("   ") + progress;
      top += textAt(p, bx + 22, top, bw - 22, st(400, 15, L::grey()), second);
    }
    if (in_.clash) top += 4 + textAt(p, bx, top + 4, bw, st(400, 13, L::redBrown()), *in_.clash);
    if (in_.planner)
      top += 2 + textAt(p, bx + 22, top + 2, bw - 22, st(400, 13, L::grey()), plannerLine(t, *in_.planner), 1);
    top += extras(p, bx, top, bw);
    return std::max(top - y, bar ? 44.0 : 0.0);
  }

  ShiftCardInput in_;
  bool desktop_;
  PersonAvatar* face_ = nullptr;
  mutable QRect markBox_;  // where the last layout put the confirmation mark
  PressFeedback* swap_ = nullptr;
  mutable QPointF swapAt_;
};

// Shifts planned together for several people: the shared header, then one row per person.
class GroupCard : public FrameCard {
 public:
  using RowAction = std::function<void(const PlannedShift&)>;
  GroupCard(DayCard card, bool desktop, const RowAction& onRow, pobi::ProviderContainer* c)
      : card_(std::move(card)), desktop_(desktop) {
    const PlannedShift& first = card_.shifts.first().shift;
    setObjectName(QStringLiteral("sched-group-") + first.groupId.value_or(first.id));
    pad_ = QMarginsF(0, 0, 0, 0);
    if (desktop) edge_ = edgeColourOf(first);
    // Each row is its own tap target over the painted row: it opens that one shift.
    for (const ShiftCardInput& row : card_.shifts) {
      auto* press = new PressFeedback(new QWidget, PressKind::row, this);
      press->setObjectName(QStringLiteral("sched-group-row-") + row.shift.id);
      press->setAccessibleName(row.name);
      if (onRow) press->setOnTap([onRow, shift = row.shift] { onRow(shift); });
      rows_.push_back(press);
    }
    // The faces stand over their rows, so a tap on one opens the person rather than the shift.
    for (const ShiftCardInput& row : card_.shifts) {
      faces_.push_back(faceNeedsView(row.face, c) ? cardFace(row.face, row.name, faceRadius(), c) : nullptr);
      if (faces_.back()) addOverlay(faces_.back());
    }
  }

 protected:
  void placeViews() override {
    FrameCard::placeViews();
    ensureLaidOutAt(width());
    for (size_t i = 0; i < rows_.size() && i < rowBoxes_.size(); ++i)
      rows_[i]->setGeometry(rowBoxes_[i].toAlignedRect());
  }

  double body(QPainter* p, double x0, double, double w) const override {
    const AppLocalizations& t = uiTexts(this);
    const bool r = rtl();
    const double W = x0 + w + pad_.right();
    const ShiftCardInput& head = card_.shifts.first();
    const PlannedShift& first = head.shift;
    const bool leading = !desktop_ || w - 20 >= 124;
    const QMarginsF hp = desktop_ ? QMarginsF(10, 9, 10, 8) : QMarginsF(18, 18, 18, 8);
    double top = hp.top();
    double x = hp.left();
    const double well = desktop_ ? 22 : 40;
    if (leading) {
      if (p) {
        const QRectF box = startRect(x, top, well, well, W, r);
        fillRounded(*p, box, well * 0.3, L::well());
        LumoIcon::paint(*p, box, LumoGlyph::peopleTwo, L::terracotta(), well * 0.46);
      }
      x += well + (desktop_ ? 7 : 12);
    }
    const double hw = w - x - hp.right();
    const QString people = t.schedNPeople(card_.shifts.size());
    double ht = top;
    if (desktop_) {
      QString range = head.rangeNoZone;
      range.replace(range.indexOf(QStringLiteral(" – ")), 3, QString(QChar(0x2013)));
      ht += textAt(p, x, ht, hw, st(600, 13, L::ink()), ltrRun(t, range), 2) + 3;
      QStringList details;
      if (first.title && !first.title->isEmpty()) details << *first.title;
      details << people;
      ht += textAt(p, x, ht, hw, st(400, 12, L::grey()), details.join(QStringLiteral(" · ")), 1);
    } else {
      const QString title = first.title && !first.title->isEmpty() ? *first.title : people;
      const TextStyle ts = st(600, 16, L::ink());
      const double pill = first.isDraft() ? textWidth(st(600, 12, L::draftInk()), t.schedDraft()) + 24 : 0;
      const double tw = std::min(hw - pill, textWidth(ts, title) + 1);
      const double th = textAt(p, x, ht, tw, ts, title, 1);
      if (first.isDraft()) pillAt(p, x + tw + 8, ht + 2, hw - tw - 8, t.schedDraft(), L::draftInk(), L::sand(), r, W);
      ht += th;
      ht += textAt(p, x, ht, hw, st(400, 15, L::grey()), ltrRun(t, head.rangeWithZone) + QStringLiteral(" · ") + people, 1);
    }
    if (head.planner) ht += textAt(p, x, ht, hw, st(400, 13, L::grey()), plannerLine(t, *head.planner), 1);
    top = std::max(ht, leading ? top + well : ht) + hp.bottom();
    // The rows.
    const double side = desktop_ ? 10 : 18;
    if (!p) rowBoxes_.clear();
    for (int i = 0; i < card_.shifts.size(); ++i) {
      if (p) p->fillRect(QRectF(0, top, W, 1), L::hairline());
      const double rowTop = top + 1;
      top += 1 + 8;
      const ShiftCardInput& row = card_.shifts[i];
      double rx = side;
      const double face = desktop_ ? 22 : 32;
      if (leading) {
        const QRectF box = startRect(rx, top, face, face, W, r);
        if (faces_[size_t(i)]) place(faces_[size_t(i)], box);
        else if (p) paintInitialsFace(*p, box, row.name, faceRadius());
        rx += face + (desktop_ ? 7 : 12);
      }
      const bool mark = !row.shift.isDraft() && !row.shift.isOpen();
      const double trail = (mark ? 22 : 0) + (desktop_ ? 0 : 26);
      double ry = top;
      const double rw = W - rx - side - trail;
      ry += textAt(p, rx, ry, rw, st(400, 15, row.shift.isOpen() ? L::brown() : L::ink()), row.name, desktop_ ? 2 : 0);
      if (row.clash) ry += textAt(p, rx, ry, rw, st(400, 13, L::redBrown()), *row.clash);
      if (row.attendance != Attendance::upcoming) {
        const auto [text, colour] = attendanceWords(t, row.attendance, row.clockIn);
        ry += 4 + pillAt(p, rx, ry + 4, rw, text, colour, AppTheme::alpha(colour, 0.12), r, W);
      }
      if (p) {
        double tx = W - side - trail;
        if (mark) paintConfirm(*p, startRect(tx + 4, top + 2, 16, 16, W, r), row.shift.acknowledgedAt.has_value());
        if (!desktop_)
          LumoIcon::paint(*p, startRect(W - side - 18, top + 2, 18, 18, W, r), LumoGlyph::chevronNext, L::grey(), 18,
                          {}, layoutDirection());
      }
      top = std::max(ry, top + (leading ? face : 0)) + 8;
      if (!p) rowBoxes_.emplace_back(0, rowTop, W, top - rowTop);
    }
    return top;
  }

 private:
  [[nodiscard]] double faceRadius() const { return desktop_ ? 11 : 16; }

  DayCard card_;
  bool desktop_;
  std::vector<PressFeedback*> rows_;
  std::vector<PersonAvatar*> faces_;
  mutable std::vector<QRectF> rowBoxes_;  // where each row lies, as the last layout found
};

// Someone who cannot work that day: a waiting request dashed in red-brown, a decided one rose and hatched.
class AwayCard : public FrameCard {
 public:
  AwayCard(AwayCardInput in, bool desktop, pobi::ProviderContainer* c) : in_(std::move(in)), desktop_(desktop) {
    face_ = new HollowFace(in_.face, in_.name, desktop ? 11 : 20, c);
    addOverlay(face_);
    const bool waiting = in_.entry.status == RequestStatus::requested;
    pad_ = desktop ? QMarginsF(10, 9, 10, 10) : QMarginsF(14, 12, 12, 12);
    dashed_ = waiting;
    dashColour_ = L::redBrown();
    dashStroke_ = L::kAwayDashStroke;
    if (!waiting) {
      fill_ = L::rose();
      border_ = L::blush();
      edge_ = L::redBrown();
      away_ = true;
    }
  }

 protected:
  double body(QPainter* p, double x, double y, double w) const override {
    const AppLocalizations& t = uiTexts(this);
    const bool r = rtl();
    const double W = x + w + pad_.right();
    const bool waiting = in_.entry.status == RequestStatus::requested;
    const QString label = (waiting                                             ? t.schedAwayRequest()
                           : in_.entry.kind == UnavailabilityKind::timeOff ? t.availKindTimeOff()
                                                                             : t.availKindCantWork())
                              .toUpper();
    TextStyle ls = st(600, 11, L::deepRed());
    ls.font.setLetterSpacing(QFont::AbsoluteSpacing, 0.88);
    const TextStyle review = st(600, desktop_ ? 12 : 14, L::brown());
    const TextStyle whenStyle = st(400, desktop_ ? 12 : 13, L::deepRed());
    if (desktop_) {
      double top = y;
      double lx = x;
      if (textWidth(ls, label) + 17 <= w) {
        if (p) LumoIcon::paint(*p, startRect(lx, top + 1.5, 12, 12, W, r), LumoGlyph::moon, L::deepRed(), 12);
        lx += 17;
      }
      const double lw = std::min(x + w - lx, textWidth(ls, label) + 1);
      textAt(p, lx, top, lw, ls, label, 1);
      if (waiting && lx - x + lw + 8 + textWidth(review, t.schedAwayReview()) <= w)
        textAt(p, lx + lw + 8, top, x + w - lx - lw - 8, review, t.schedAwayReview(), 1);
      top += ls.lineHeight() + 7;
      double nx = x;
      if (w >= 124) {
        place(face_, startRect(x, top, 22, 22, W, r));
        nx += 29;
      }
      const TextStyle ns = st(500, 13, L::ink());
      const double nameH = textAt(nullptr, 0, 0, x + w - nx, ns, in_.name, 1);
      const double rowH = std::max(w >= 124 ? 22.0 : 0.0, nameH);
      textAt(p, nx, top + (rowH - nameH) / 2, x + w - nx, ns, in_.name, 1);
      top += rowH + 5;
      const QString when = textWidth(whenStyle, in_.when) <= w ? in_.when : in_.whenShort;
      top += textAt(p, x, top, w, whenStyle, when, 2);
      return top - y;
    }
    place(face_, startRect(x, y, 40, 40, W, r));
    const double cx = x + 52;
    const double cw = w - 52 - 8 - 24;
    double top = y;
    if (p) LumoIcon::paint(*p, startRect(cx, top + 1.5, 12, 12, W, r), LumoGlyph::moon, L::deepRed(), 12);
    top += textAt(p, cx + 17, top, cw - 17, ls, label, 1) + 2;
    top += textAt(p, cx, top, cw, st(600, 16, L::ink()), in_.name, 1) + 1;
    const QString when = textWidth(whenStyle, in_.when) <= W - 110 ? in_.when : in_.whenShort;
    top += textAt(p, cx, top, cw, whenStyle, when, 2);
    if (p) {
      if (waiting) {
        const TextStyle rv = st(600, 14, L::brown());
        const double rw = textWidth(rv, t.schedAwayReview()) + 1;
        drawText(*p, startRect(x + w - rw, y + 10, rw, rv.lineHeight(), W, r), rv, t.schedAwayReview(),
                 {.maxLines = 1, .wrap = false});
      } else {
        LumoIcon::paint(*p, startRect(x + w - 18, y + 11, 18, 18, W, r), LumoGlyph::chevronNext, L::grey(), 18, {},
                        layoutDirection());
      }
    }
    return std::max(40.0, top - y);
  }

 private:
  AwayCardInput in_;
  bool desktop_;
  HollowFace* face_ = nullptr;
};

// A day with nothing to show: a dashed box with a calendar glyph and the words.
class EmptyDay : public FrameCard {
 public:
  EmptyDay(QString text, bool tall) : text_(std::move(text)), tall_(tall) {
    setObjectName(QStringLiteral("sched-empty-day"));
    dashed_ = true;
    pad_ = QMarginsF(12, 18, 12, 18);
  }

 protected:
  double body(QPainter* p, double x, double y, double w) const override {
    if (p) {
      const QRectF box(x + (w - 46) / 2, y, 46, 46);
      fillRounded(*p, box, 14, Qt::white);
      strokeRounded(*p, box, 14, L::hairline(), 1);
      LumoIcon::paint(*p, box, LumoGlyph::calendarRange, L::terracotta(), 22);
    }
    const double th = textAt(p, x, y + 56, w, st(400, 13, L::grey()), text_, 0, Qt::AlignHCenter | Qt::AlignTop);
    return std::max(56 + th, tall_ ? 160.0 : 0.0);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1, height() - kShadowRoom - 1);
    body(&p, pad_.left(), pad_.top() + (tall_ ? (r.height() - pad_.top() - pad_.bottom() - 160) / 2 : 0),
         width() - pad_.left() - pad_.right());
    paintDashes(p, r, L::kCardRadius, L::dash(), L::kDashStroke);
  }

 private:
  QString text_;
  bool tall_;
};

// The day's note: a small box in a desktop column, a card with a well and the details on a phone.
class NoteBanner : public FrameCard {
 public:
  NoteBanner(DailyNote note, bool compact) : note_(std::move(note)), compact_(compact) {
    if (compact_) {
      fill_ = QColor(0xF5, 0xF1, 0xEA);
      border_ = Qt::transparent;
      pad_ = QMarginsF(10, 8, 10, 8);
    }
  }

 protected:
  double body(QPainter* p, double x, double y, double w) const override {
    const bool r = rtl();
    const double W = width();
    if (compact_) {
      if (p) LumoIcon::paint(*p, startRect(x, y + 1, 14, 14, W, r), LumoGlyph::noteDoc, L::terracotta(), 14);
      const double th = textAt(p, x + 20, y, w - 20, st(500, 12, L::ink()), note_.title, 2);
      return std::max(16.0, th);
    }
    if (p) {
      const QRectF box = startRect(x, y, 36, 36, W, r);
      fillRounded(*p, box, 36 * 0.3, L::well());
      LumoIcon::paint(*p, box, LumoGlyph::noteDoc, L::terracotta(), 17);
    }
    double ty = y + textAt(p, x + 48, y, w - 48, st(600, 15, L::ink()), note_.title);
    if (note_.body) ty += 2 + textAt(p, x + 48, ty + 2, w - 48, st(400, 13, QColor(0x70, 0x70, 0x6A)), *note_.body);
    return std::max(36.0, ty - y);
  }

  void paintEvent(QPaintEvent* e) override {
    if (!compact_) return FrameCard::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), height() - kShadowRoom);
    fillRounded(p, r, 12, fill_);
    gMirrorWidth = rtl() ? width() : 0;
    body(&p, pad_.left(), pad_.top(), width() - pad_.left() - pad_.right());
    gMirrorWidth = 0;
  }

 private:
  DailyNote note_;
  bool compact_;
};

// A day of the week: the phone's chip (selected in sand, today with a dot) or a column's head.
class DayChip : public QWidget {
 public:
  DayChip(QDate day, bool selected, bool today, bool wide) : day_(day), selected_(selected), today_(today), wide_(wide) {
    setFixedHeight(int(L::kChipHeight));
    setMinimumWidth(30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppLocalizations& t = uiTexts(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF r(1, 1, width() - 2, height() - 2);
    const QString weekday = formatWallPattern(WallTime(day_), QStringLiteral("EEE"), t.localeName()).toUpper();
    const QString number = QString::number(day_.day());
    if (!wide_) {
      if (selected_) {
        fillRounded(p, r, L::kChipRadius, L::sand());
        strokeRounded(p, r, L::kChipRadius, AppTheme::alpha(L::terracotta(), 0.55), 1.4);
      } else {
        fillRounded(p, r, L::kChipRadius, Qt::white);
        strokeRounded(p, r, L::kChipRadius, L::hairline(), 1);
      }
      const TextStyle ws = st(600, 11, selected_ ? L::draftInk() : L::muted());
      const TextStyle ns = st(600, 17, selected_ ? L::chipNumber() : L::ink());
      drawText(p, QRectF(r.left(), r.top() + 9, r.width(), ws.lineHeight()), ws, weekday,
               {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 1, .wrap = false});
      drawText(p, QRectF(r.left(), r.top() + 25, r.width(), ns.lineHeight()), ns, number,
               {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 1, .wrap = false});
      if (today_) {
        p.setPen(Qt::NoPen);
        p.setBrush(L::terracotta());
        p.drawEllipse(QRectF(r.center().x() - 2.5, r.top() + 52, 5, 5));
      }
      return;
    }
    const bool raised = selected_ || today_;
    if (raised) paintShadows(p, r, L::kChipRadius, cardShadow(this));
    fillRounded(p, r, L::kChipRadius, Qt::white);
    if (raised) {
      QPainterPath clip;
      clip.addRoundedRect(r, L::kChipRadius, L::kChipRadius);
      p.save();
      p.setClipPath(clip);
      p.fillRect(QRectF(rtl ? r.right() - 3 : r.left(), r.top(), 3, r.height()), L::terracotta());
      p.restore();
    }
    strokeRounded(p, r, L::kChipRadius, L::hairline(), 1);
    const TextStyle ws = st(600, 11, L::muted());
    const TextStyle ns = st(600, 20, L::ink());
    const double x = 12;
    const double w = r.width() - 24;
    drawText(p, startRect(x, 11, w, ws.lineHeight(), width(), false), ws, weekday, {.maxLines = 1, .wrap = false});
    const double nw = textWidth(ns, number) + 1;
    drawText(p, startRect(x, 28, nw, ns.lineHeight(), width(), rtl), ns, number, {.maxLines = 1, .wrap = false});
    if (today_) {
      const TextStyle ts = st(600, 11, L::draftInk());
      const double tw = textWidth(ts, t.schedToday()) + 14;
      if (nw + 6 + tw <= w) {
        const QRectF tag = startRect(x + nw + 6, 32, tw, ts.lineHeight() + 4, width(), rtl);
        fillRounded(p, tag, 10, L::sand());
        drawText(p, tag.adjusted(7, 2, -7, -2), ts, t.schedToday(), {.maxLines = 1, .wrap = false});
      }
    }
  }

 private:
  QDate day_;
  bool selected_, today_, wide_;
};

// Empties a layout; its views leave at once and are deleted later (a tap may still be running in one).
void clearLayout(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

// The style made smaller, step by step, until the text fits the width on one line.
TextStyle fitted(TextStyle s, const QString& text, double width) {
  for (int i = 0; i < 12 && textWidth(s, text) > width; ++i) s.font.setPointSizeF(s.font.pointSizeF() * 0.94);
  return s;
}

// Wraps a view so that a press on it runs `onTap`, with the app's pressed look.
QWidget* tappable(QWidget* view, PressKind kind, std::function<void()> onTap, const QString& key = {}) {
  auto* press = new PressFeedback(view, kind);
  press->setOnTap(std::move(onTap));
  if (!key.isEmpty()) press->setObjectName(key);
  return press;
}

// The week switcher: the range and its caption between two arrows.
class WeekBar : public QWidget {
 public:
  WeekBar(QString range, QString caption, std::function<void()> back, std::function<void()> next)
      : range_(std::move(range)), caption_(std::move(caption)) {
    setObjectName(QStringLiteral("sched-week-bar"));
    setFixedHeight(52);
    const AppLocalizations& t = uiTexts(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    const auto arrow = [](LumoGlyph g, const QString& tip) {
      auto* icon = new LumoIcon(g, 18, L::ink());
      icon->setFixedSize(36, 32);
      icon->setToolTip(tip);
      return icon;
    };
    row->addWidget(tappable(arrow(LumoGlyph::chevronBack, t.commonBack()), PressKind::pill, std::move(back),
                            QStringLiteral("sched-prev-week")));
    row->addStretch(1);
    row->addWidget(tappable(arrow(LumoGlyph::chevronNext, t.commonNext()), PressKind::pill, std::move(next),
                            QStringLiteral("sched-next-week")));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    fillRounded(p, r, L::kBarRadius, Qt::white);
    strokeRounded(p, r, L::kBarRadius, L::hairline(), 1);
    const QRectF mid = r.adjusted(44, 7, -44, -7);
    const auto fit = [&mid](const TextStyle& s, const QString& text) { return fitted(s, text, mid.width()); };
    const TextStyle rs = fit(st(600, 15, L::ink()), range_);
    const TextStyle cs = fit(st(400, 11, L::muted()), caption_);
    drawText(p, QRectF(mid.left(), mid.top(), mid.width(), rs.lineHeight()), rs, range_,
             {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 1, .wrap = false});
    drawText(p, QRectF(mid.left(), mid.top() + rs.lineHeight(), mid.width(), cs.lineHeight()), cs, caption_,
             {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 1, .wrap = false});
  }

 private:
  QString range_, caption_;
};

// A pill of the board's header: a glyph and a short label, in sand while it is active.
class HeaderPill : public QWidget {
 public:
  HeaderPill(LumoGlyph glyph, QString label, bool active) : glyph_(glyph), label_(std::move(label)), active_(active) {
    setFixedHeight(int(L::kPillHeight));
    const double w = std::min(kMaxLabel, textWidth(style(), label_) + 1);
    setFixedWidth(int(std::ceil(14 + 17 + 6 + w + 16)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    const double radius = r.height() / 2;
    fillRounded(p, r, radius, active_ ? L::sand() : QColor(Qt::white));
    strokeRounded(p, r, radius, active_ ? AppTheme::alpha(L::terracotta(), 0.45) : L::hairline(), 1);
    LumoIcon::paint(p, startRect(14, (height() - 17) / 2.0, 17, 17, width(), rtl), glyph_, L::terracotta(), 17);
    // A label longer than the pill allows is drawn smaller, never cut.
    const double room = width() - 14 - 17 - 6 - 16;
    const TextStyle s = fitted(style(), label_, room);
    drawText(p, startRect(37, 0, room, height(), width(), rtl), s, label_,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false});
  }

 private:
  static constexpr double kMaxLabel = 120;
  [[nodiscard]] TextStyle style() const { return st(500, 14, active_ ? L::chipNumber() : L::ink()); }
  LumoGlyph glyph_;
  QString label_;
  bool active_;
};

// The month button: a round white button with the calendar glyph.
class RoundButton : public QWidget {
 public:
  RoundButton() { setFixedSize(int(L::kPillHeight), int(L::kPillHeight)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::white);
    p.setPen(QPen(L::hairline(), 1));
    p.drawEllipse(r);
    LumoIcon::paint(p, r, LumoGlyph::calendar, L::terracotta(), 18);
  }
};

// The key of the card looks on the desktop bar.
class Legend : public QWidget {
 public:
  Legend() {
    setObjectName(QStringLiteral("sched-legend"));
    const AppLocalizations& t = uiTexts(this);
    const TextStyle s = st(500, 12, L::grey());
    setFixedSize(int(18 + 6 + textWidth(s, t.schedLegendShift()) + 14 + 18 + 6 + textWidth(s, t.schedLegendAway())) + 4,
                 20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppLocalizations& t = uiTexts(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const TextStyle s = st(500, 12, L::grey());
    double x = 0;
    const auto swatch = [&](bool away) {
      const QRectF box = startRect(x, 3, 18, 14, width(), rtl);
      QPainterPath clip;
      clip.addRoundedRect(box, 4, 4);
      p.fillPath(clip, away ? L::rose() : QColor(Qt::white));
      p.save();
      p.setClipPath(clip);
      paintEdge(p, box, away ? L::redBrown() : L::terracotta(), rtl, away);
      p.restore();
      strokeRounded(p, box, 4, away ? L::blush() : L::hairline(), 1);
      x += 24;
    };
    const auto word = [&](const QString& text) {
      const double w = textWidth(s, text) + 1;
      drawText(p, startRect(x, (height() - s.lineHeight()) / 2, w, s.lineHeight(), width(), rtl), s, text,
               {.maxLines = 1, .wrap = false});
      x += w + 14;
    };
    swatch(false);
    word(t.schedLegendShift());
    swatch(true);
    word(t.schedLegendAway());
  }
};

// "2 requests waiting" on the summary: brown words that open the managers' time-off screen.
class WaitingWords : public QWidget {
 public:
  explicit WaitingWords(QString text) : text_(std::move(text)) {
    setFixedSize(int(std::ceil(textWidth(style(), text_) + 1)), int(std::ceil(style().lineHeight())));
  }
  static TextStyle style() { return st(600, 13.5, L::brown()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawText(p, QRectF(rect()), style(), text_, {.maxLines = 1, .wrap = false});
  }

 private:
  QString text_;
};

// The week's summary: planned hours, people, who is away, drafts and the Publish button.
class SummaryCard : public FrameCard {
 public:
  static constexpr int kFaces = 6;
  SummaryCard(WeekSummary summary, QList<CardFace> faces, std::function<void()> onPublish,
              std::function<void()> onTimeOff, pobi::ProviderContainer* c)
      : sum_(std::move(summary)) {
    setObjectName(QStringLiteral("sched-week-card"));
    pad_ = QMarginsF(18, 16, 18, 16);
    const AppLocalizations& t = uiTexts(this);
    if (sum_.drafts > 0) {
      publish_ = new InkPillButton({.glyph = LumoGlyph::arrowGo, .label = t.schedPublish(), .onTap = std::move(onPublish),
                                    .height = 40},
                                   this);
      publish_->setObjectName(QStringLiteral("sched-publish"));
    } else {
      for (int i = 0; i < std::min<qsizetype>(kFaces, sum_.people.size()); ++i) {
        const CardFace face = i < faces.size() ? faces[i] : CardFace{};
        const QString name = face.profile ? personName(&*face.profile, t.punchUnknownWorker()) : t.punchUnknownWorker();
        faces_.push_back(cardFace(face, name, 13, c));
        addOverlay(faces_.back());
      }
    }
    if (sum_.waiting > 0) {
      const QString words = t.schedRequestsWaiting(sum_.waiting);
      auto* press = new PressFeedback(new WaitingWords(words), PressKind::pill);
      press->setBorderRadius(6);
      press->setObjectName(QStringLiteral("sched-requests-waiting"));
      press->setAccessibleName(words);
      setAccessibleRole(press, QAccessible::Link);
      press->setOnTap(std::move(onTimeOff));
      waiting_ = press;
      addOverlay(waiting_);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    FrameCard::resizeEvent(e);
    if (!publish_) return;
    const QSize s = publish_->sizeHint();
    const int x = rtl() ? int(pad_.left()) : width() - int(pad_.right()) - s.width();
    publish_->setGeometry(x, (height() - kShadowRoom - s.height()) / 2, s.width(), s.height());
  }

  double body(QPainter* p, double x, double y, double w) const override {
    const AppLocalizations& t = uiTexts(this);
    const bool r = rtl();
    const double W = x + w + pad_.right();
    const double trail = publish_ ? publish_->sizeHint().width() + 12 : 40;
    const double tw = w - trail;
    double top = y;
    TextStyle eyebrow = AppType::eyebrow();
    eyebrow.color = L::terracotta();
    top += textAt(p, x, top, tw, eyebrow, t.schedThisWeek().toUpper(), 1) + 4;
    const TextStyle big = st(700, 26, L::ink());
    const QString hours = hoursText(t, sum_.planned);
    const double hw = textWidth(big, hours) + 1;
    const TextStyle side = st(400, 14, L::grey());
    const QString sideText = t.schedPlannedWord() + QStringLiteral(" · ") + t.schedPeopleCount(sum_.people.size());
    if (p) drawText(*p, startRect(x, top, hw, big.lineHeight(), W, r), big, hours, {.maxLines = 1, .wrap = false});
    // The side words stand on the hours' line when they fit there, else under it.
    if (hw + 8 + textWidth(side, sideText) <= tw) {
      if (p)
        drawText(*p, startRect(x + hw + 8, top + big.lineHeight() - side.lineHeight() - 3, tw - hw - 8,
                               side.lineHeight(), W, r),
                 side, sideText, {.maxLines = 1, .wrap = false});
      top += big.lineHeight();
    } else {
      top += big.lineHeight();
      top += textAt(p, x, top, tw, side, sideText);
    }
    if (sum_.awayPeople > 0 || sum_.waiting > 0) {
      // Who is off, in grey, then the waiting requests, which open the time-off screen; the
      // waiting words go under the rest when the line has no room for them.
      top += 4;
      const TextStyle off = st(400, 13.5, L::grey());
      QString lead;
      if (sum_.awayPeople > 0) lead = t.schedPeopleOff(sum_.awayPeople);
      if (sum_.awayPeople > 0 && sum_.waiting > 0) lead += QStringLiteral(" · ");
      double lineH = 0;
      double lx = x;
      if (!lead.isEmpty()) {
        const double lw = std::min(tw, textWidth(off, lead) + 1);
        lineH = textAt(p, x, top, lw, off, lead, 2);
        lx += lw;
      }
      if (waiting_) {
        const QSizeF size = waiting_->sizeHint();
        double wy = top + std::max(0.0, (lineH - size.height()) / 2);
        if (lx > x && lx + size.width() > x + tw) {
          top += lineH;
          lx = x;
          wy = top;
          lineH = 0;
        }
        place(waiting_, startRect(lx, wy, size.width(), size.height(), W, r));
        lineH = std::max(lineH, wy - top + size.height());
      }
      top += lineH;
    }
    if (sum_.drafts > 0) {
      top += 4 + textAt(p, x, top + 4, tw, st(500, 13.5, L::ochre()), t.schedDraftsPending(sum_.drafts));
    } else if (!faces_.empty()) {
      top += 6;
      double ax = x;
      for (PersonAvatar* face : faces_) {
        place(face, startRect(ax, top, 26, 26, W, r));
        ax += 22;
      }
      top += 26;
    }
    if (p && !publish_) {
      const QRectF box = startRect(x + w - 32, y + (top - y - 32) / 2, 32, 32, W, r);
      p->setPen(Qt::NoPen);
      p->setBrush(L::well());
      p->drawEllipse(box);
      LumoIcon::paint(*p, box, LumoGlyph::chevronNext, L::grey(), 16, {}, layoutDirection());
    }
    return std::max(top - y, publish_ ? double(publish_->sizeHint().height()) : 0.0);
  }

 private:
  WeekSummary sum_;
  InkPillButton* publish_ = nullptr;
  std::vector<PersonAvatar*> faces_;
  PressFeedback* waiting_ = nullptr;
};

QWidget* skeleton(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  paintBehind(w, [](QPainter& p, QWidget& self) {
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(self.rect()), L::kCardRadius, AppTheme::colors().skeleton);
  });
  return w;
}

// One day's views. A change keeps every card whose content is the same and builds only the cards
// that are new, so a shift moved to another day touches two cards, not two columns.
class DayCellView : public QWidget {
 public:
  // The note banner opens the note it shows; the note pill reads the day's note afresh.
  using NoteAction = std::function<void(QDate, std::optional<DailyNote>)>;
  using DayAction = std::function<void(QDate)>;
  // An away card opens the managers' time-off screen on its entry.
  using AwayAction = std::function<void(const QString& entryId)>;
  DayCellView(bool desktop, int index, SwapAction onSwap, NoteAction onBanner, DayAction onNotePill,
              GroupCard::RowAction onRow, AwayAction onAway, pobi::ProviderContainer* container)
      : desktop_(desktop), index_(index), onSwap_(std::move(onSwap)), onBanner_(std::move(onBanner)),
        onNotePill_(std::move(onNotePill)), onRow_(std::move(onRow)), onAway_(std::move(onAway)),
        container_(container) {
    setAttribute(Qt::WA_StaticContents);  // see the boxes around the columns
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(desktop_ ? L::kDesktopCardGap : L::kCardGap);
    // A column never squeezes its cards: one that gained a card is laid out (a card shown, say)
    // before the board around it has grown, and would paint and lay out every card again a pixel
    // shorter for that turn.
    outer_->setSizeConstraint(QLayout::SetMinimumSize);
    head_ = new QWidget;
    outer_->addWidget(head_);
    outer_->addStretch(1);
  }

  void set(const DayCell& cell) {
    const bool fresh = !shown_ || cell.day != last_.day;
    if (fresh || cell.away != last_.away || cell.note != last_.note) setHead(cell);
    if (fresh) setFoot(cell.day);
    setBody(cell);
    last_ = cell;
    shown_ = true;
  }

 private:
  struct Held {
    DayCard card;
    QWidget* view = nullptr;
  };

  // Takes a view off the column; it is deleted later (a tap may still be running in it). It stays
  // a hidden child until then: taking it out of the window now would walk every view of the board.
  void drop(QWidget* w) {
    if (!w) return;
    outer_->removeWidget(w);
    w->hide();
    w->deleteLater();
  }

  void setHead(const DayCell& cell) {
    auto* head = new QWidget;
    auto* l = new QVBoxLayout(head);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(outer_->spacing());
    for (const AwayCardInput& a : cell.away) {
      const QString id = a.entry.id;
      l->addWidget(tappable(new AwayCard(a, desktop_, container_), PressKind::row, [this, id] { onAway_(id); },
                            QStringLiteral("sched-off-") + a.entry.workerId));
    }
    if (cell.note) {
      const QDate day = cell.day;
      const DailyNote note = *cell.note;
      l->addWidget(tappable(new NoteBanner(note, desktop_), desktop_ ? PressKind::row : PressKind::card,
                            [this, day, note] { onBanner_(day, note); },
                            desktop_ ? QStringLiteral("sched-note-banner-%1").arg(index_)
                                     : QStringLiteral("sched-daily-note")));
    }
    outer_->replaceWidget(head_, head);
    drop(head_);
    head_ = head;
    // A hidden head takes neither room nor a gap; shown only once in place (without a parent it would
    // show as a window of its own).
    head->setVisible(!cell.away.isEmpty() || cell.note.has_value());
  }

  void setFoot(QDate day) {
    if (!desktop_) return;
    auto* pill = new HeaderPill(LumoGlyph::noteDoc, uiTexts(this).schedNote(), false);
    pill->setToolTip(uiTexts(this).schedDailyNote());
    QWidget* foot = tappable(pill, PressKind::pill, [this, day] { onNotePill_(day); },
                             QStringLiteral("sched-note-%1").arg(index_));
    if (foot_) {
      outer_->replaceWidget(foot_, foot);
      drop(foot_);
    } else {
      outer_->insertWidget(outer_->count() - 1, foot, 0, Qt::AlignLeading);
    }
    foot_ = foot;
  }

  void setBody(const DayCell& cell) {
    std::vector<QWidget*> order;
    if (cell.loading) {
      if (skeletons_.empty()) {
        skeletons_.push_back(skeleton(desktop_ ? 240 : 110));
        if (!desktop_) skeletons_.push_back(skeleton(110));
      }
      order = skeletons_;
    } else {
      for (QWidget* w : skeletons_) drop(w);
      skeletons_.clear();
    }
    const bool empty = !cell.loading && cell.cards.isEmpty();
    if (empty_ && (!empty || emptyText_ != cell.emptyText)) {
      drop(empty_);
      empty_ = nullptr;
    }
    if (empty && !empty_) {
      empty_ = new EmptyDay(cell.emptyText, desktop_);
      emptyText_ = cell.emptyText;
    }
    if (empty_) order.push_back(empty_);
    // Cards whose content is unchanged stay as they are; the rest are built anew.
    QHash<QString, std::vector<Held>> kept;
    for (const DayCard& c : cell.cards) {
      const QString key = c.key();
      QWidget* view = nullptr;
      if (auto it = held_.find(key); it != held_.end()) {
        auto& same = it.value();
        const auto found = std::find_if(same.begin(), same.end(), [&c](const Held& h) { return h.card == c; });
        if (found != same.end()) {
          view = found->view;
          same.erase(found);
        }
      }
      if (!view) {
        if (c.isGroup()) view = new GroupCard(c, desktop_, onRow_, container_);
        else view = new ShiftCard(c.shifts.first(), desktop_, onSwap_, container_);
      }
      kept[key].push_back({c, view});
      order.push_back(view);
    }
    for (const std::vector<Held>& left : std::as_const(held_))
      for (const Held& h : left) drop(h.view);
    held_ = std::move(kept);
    // In order after the head; a view already in its place is not touched.
    for (int i = 0; i < int(order.size()); ++i) {
      const int at = 1 + i;
      if (QLayoutItem* item = outer_->itemAt(at); item && item->widget() == order[size_t(i)]) continue;
      outer_->removeWidget(order[size_t(i)]);
      outer_->insertWidget(at, order[size_t(i)]);
    }
  }

  bool desktop_;
  int index_;
  SwapAction onSwap_;
  NoteAction onBanner_;
  DayAction onNotePill_;
  GroupCard::RowAction onRow_;
  AwayAction onAway_;
  pobi::ProviderContainer* container_;
  QVBoxLayout* outer_ = nullptr;
  QWidget* head_ = nullptr;
  QWidget* foot_ = nullptr;
  QWidget* empty_ = nullptr;
  QString emptyText_;
  std::vector<QWidget*> skeletons_;
  QHash<QString, std::vector<Held>> held_;
  DayCell last_;
  bool shown_ = false;
};

}  // namespace

bool CardFace::operator==(const CardFace& other) const {
  if (profile.has_value() != other.profile.has_value()) return false;
  if (!profile) return true;
  return profile->id() == other.profile->id() && profile->name() == other.profile->name() &&
         profile->avatarUrl() == other.profile->avatarUrl();
}

QString DayCard::key() const {
  const PlannedShift& first = shifts.first().shift;
  return isGroup() ? QStringLiteral("sched-group-") + first.groupId.value_or(first.id) : QStringLiteral("planned-") + first.id;
}

void WeekBoardModel::setCells(Cells cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == cells_[i]) continue;
    cells_[i] = std::move(cells[i]);
    emit cellChanged(int(i));
  }
}

AdminScheduleScreen::AdminScheduleScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), model_(new WeekBoardModel(this)) {
  setObjectName(QStringLiteral("admin-schedule"));
  // Opened over a phone tab it covers the tab's page.
  setAutoFillBackground(true);
  column_ = new QVBoxLayout(ShellPages::scrolledColumn(this, QStringLiteral("sched-scroll")));
  page_ = static_cast<QVBoxLayout*>(layout());
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(12);
  connect(model_, &WeekBoardModel::cellChanged, this, [this](int day) { buildCell(day); });
  plan_ = new FootPill(uiTexts(this).schedAddShift(), [this] { [[maybe_unused]] auto opening = openEditor(std::nullopt); },
                       LumoGlyph::clockPlus, QStringLiteral("sched-plan-shift"), true, this);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

AdminScheduleScreen::~AdminScheduleScreen() = default;

int AdminScheduleScreen::cardMeasures() { return gMeasures; }

std::optional<AdminScheduleScreen::CardMark> AdminScheduleScreen::confirmMarkOf(const QWidget* card) {
  const auto* shift = dynamic_cast<const ShiftCard*>(card);
  return shift ? shift->confirmMark() : std::nullopt;
}

void AdminScheduleScreen::keepCardPictures(bool keep) { gKeepCardPictures = keep; }

std::optional<QString> AdminScheduleScreen::copyKeyFor(QDate week) const {
  const auto it = copyKeys_.constFind(week);
  return it == copyKeys_.constEnd() ? std::nullopt : std::optional(*it);
}

void AdminScheduleScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  plan_->pinToFoot();
  if (pobi::Desktop::of(this) != wide_) render();
}

void AdminScheduleScreen::shiftWeek(int weeks) {
  weekStart_ = weekStart_.addDays(7 * weeks);
  selected_ = weekStart_;
  watch_->rebuildNow();
}

void AdminScheduleScreen::setFilter(std::optional<QString> filter) {
  if (filter == filter_) return;
  filter_ = std::move(filter);
  watch_->rebuildNow();
}

QCoro::Task<void> AdminScheduleScreen::openFilters() {
  QPointer<AdminScheduleScreen> self(this);
  const std::optional<QString> chosen = co_await showWeekFilter(this, shifts_, members_, filter_);
  if (!chosen || !self) co_return;
  setFilter(chosen->isEmpty() ? std::nullopt : chosen);
}

void AdminScheduleScreen::selectDay(QDate day) {
  if (day == selected_) return;
  selected_ = day;
  watch_->rebuildNow();
}

void AdminScheduleScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto profile = w.watch(profileProvider);
  const ProfileValue* me = profile.valueOrNull();
  zone_ = viewerZoneOf(me && *me ? &**me : nullptr);
  const pobi::Instant now = pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000);
  today_ = orgLocal(now, zone_).date();
  if (!weekStart_.isValid()) {
    weekStart_ = mondayOf(today_);
    selected_ = today_;
  }
  const bool wide = pobi::Desktop::of(this);
  if (wide != wide_ || !framed_) {
    wide_ = wide;
    framed_ = true;
    chromeKey_.clear();
    summaryKey_.clear();
    buildFrame();
  }
  members_ = orgProfilesNow(w);
  QHash<QString, std::optional<QString>> zones;
  for (const Profile& p : members_.values()) zones.insert(p.id(), p.timezone());

  const auto week = w.watch(weekScheduleProvider(weekStart_));
  if (const QList<PlannedShift>* list = week.valueOrNull()) {
    shifts_ = *list;
    shiftsLoaded_ = true;
  } else if (!week.hasError() && !shiftsLoaded_) {
    shifts_.clear();
  }
  const auto awayValue = w.watch(weekUnavailabilityProvider(weekStart_));
  const QList<Unavailability> entries = awayValue.valueOrNull() ? *awayValue.valueOrNull() : QList<Unavailability>{};
  weekAway_ = weekAway(entries, weekStart_, zone_, zones);
  weekEntries_ = entries;
  // The open swap requests by shift; of several, the last one counts.
  QHash<QString, SwapRequest> swaps;
  const auto swapValue = w.watch(openSwapsProvider);
  if (const QList<SwapRequest>* list = swapValue.valueOrNull())
    for (const SwapRequest& r : *list) swaps.insert(r.shiftId, r);
  const bool loaded = week.hasValue();

  // A shift's time texts are formatted once per zone and language: a fresh read of the week brings
  // every shift again, most of them unchanged.
  const QString locale = t.localeName();
  if (const QString context = zone_ + QLatin1Char('|') + locale; context != rangeContext_) {
    rangeContext_ = context;
    ranges_.clear();
  }
  const auto rangeTextsOf = [&](const PlannedShift& s) -> const RangeTexts& {
    const RangeKey key{s.startsAt.epochMicros(), s.endsAt.epochMicros(), s.breakMinutes};
    auto it = ranges_.find(key);
    if (it == ranges_.end())
      it = ranges_.emplace(key, RangeTexts{.withZone = formatViewerRange(s.startsAt, s.endsAt, locale, zone_, true),
                                           .noZone = formatViewerRange(s.startsAt, s.endsAt, locale, zone_, false),
                                           .hours = shiftHoursLine(t, s)})
               .first;
    return it->second;
  };

  // Chrome: the week bar and, on a phone, the day strip.
  const QDate sunday = weekStart_.addDays(6);
  const QString range = formatWallPattern(WallTime(weekStart_), QStringLiteral("d MMM"), locale) +
                        QStringLiteral(" – ") + formatWallPattern(WallTime(sunday), QStringLiteral("d MMM"), locale);
  QString caption = t.dayAllTimes(shortZoneName(zone_));
  if (mondayOf(today_) == weekStart_) caption = t.schedThisWeek() + QStringLiteral(" · ") + caption;
  const QString filterText = filter_ ? filterLabel(t, *filter_, members_) : t.schedFilterAll();
  const QString chromeKey = range + caption + selected_.toString() + today_.toString() + (wide_ ? "w" : "n") +
                            filterText + (filter_ ? "f" : "");
  if (chromeKey != chromeKey_) {
    chromeKey_ = chromeKey;
    auto* bar = new WeekBar(range, caption, [this] { shiftWeek(-1); }, [this] { shiftWeek(1); });
    QLayout* slot = weekBarSlot_->layout();
    clearLayout(slot);
    if (wide_) bar->setFixedWidth(L::kDesktopBarWidth);
    auto* pill = new HeaderPill(LumoGlyph::filterFunnel, filterText, filter_.has_value());
    pill->setToolTip(t.schedFilters());
    auto* barRow = new QWidget;
    auto* rl = new QHBoxLayout(barRow);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(wide_ ? 16 : 8);
    rl->addWidget(bar, wide_ ? 0 : 1);
    QBoxLayout* buttons = rl;
    if (barActions_) {
      buttons = static_cast<QBoxLayout*>(barActions_->layout());
      clearLayout(buttons);
    }
    buttons->addWidget(tappable(pill, PressKind::pill, [this] { [[maybe_unused]] auto opening = openFilters(); },
                                QStringLiteral("sched-filter")),
                       0, Qt::AlignVCenter);
    auto* month = new RoundButton;
    month->setToolTip(t.schedMonth());
    QWidget* monthTap = tappable(month, PressKind::pill, [this] { [[maybe_unused]] auto opening = openMonth(); },
                                 QStringLiteral("sched-month"));
    monthTap->setAccessibleName(t.schedMonth());
    buttons->addWidget(monthTap, 0, Qt::AlignVCenter);
    slot->addWidget(barRow);
    // Day chips.
    QLayout* strip = stripSlot_->layout();
    clearLayout(strip);
    auto* chips = new QWidget;
    auto* row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(wide_ ? L::kColumnGap : 6);
    for (int i = 0; i < 7; ++i) {
      const QDate day = weekStart_.addDays(i);
      row->addWidget(tappable(new DayChip(day, day == selected_, day == today_, wide_), PressKind::card,
                              [this, day] { selectDay(day); }, QStringLiteral("sched-day-%1").arg(i)),
                     1);
    }
    strip->addWidget(chips);
    if (!wide_) {
      auto* head = new QWidget;
      auto* hl = new QHBoxLayout(head);
      hl->setContentsMargins(2, 4, 2, 0);
      hl->setSpacing(8);
      const QString dayText = formatWallPattern(WallTime(selected_), QStringLiteral("EEE d MMMM"), locale);
      auto* title = new StyledText(dayText, [] { return st(600, 17, L::ink()); });
      hl->addWidget(title);
      if (selected_ == today_) {
        auto* tag = new AppPill(t.schedToday(), L::draftInk(), L::sand(), {}, true);
        tag->setObjectName(QStringLiteral("sched-today-tag"));
        hl->addWidget(tag);
      }
      hl->addStretch(1);
      auto* notePill = new HeaderPill(LumoGlyph::noteDoc, t.schedNote(), false);
      notePill->setToolTip(t.schedDailyNote());
      const QDate day = selected_;
      hl->addWidget(tappable(notePill, PressKind::pill, [this, day] { [[maybe_unused]] auto opening = openDayNote(day); },
                             QStringLiteral("sched-note")));
      strip->addWidget(head);
    }
  }

  // Summary.
  const WeekSummary summary = weekSummaryOf(shifts_, weekAway_);
  draftCount_ = summary.drafts;
  QList<CardFace> faces;
  QStringList faceKeys;
  for (const QString& id : summary.people) {
    const Profile* p = members_.find(id);
    faces << CardFace{p ? std::optional(*p) : std::nullopt};
    faceKeys << (p ? p->name().value_or(QString()) + QLatin1Char('@') + p->avatarUrl().value_or(QString()) : QString());
  }
  const QString summaryKey = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                 .arg(summary.drafts)
                                 .arg(summary.planned.count())
                                 .arg(summary.people.join(QLatin1Char(',')))
                                 .arg(summary.awayPeople)
                                 .arg(summary.waiting)
                                 .arg(faceKeys.join(QLatin1Char(',')));
  if (summaryKey != summaryKey_) {
    summaryKey_ = summaryKey;
    QLayout* slot = summarySlot_->layout();
    clearLayout(slot);
    auto* card = new SummaryCard(
        summary, faces, [this] { [[maybe_unused]] auto running = publish(); },
        [this] { [[maybe_unused]] auto opening = openTimeOff(std::nullopt); }, &container_);
    slot->addWidget(tappable(card, PressKind::card, [this] { [[maybe_unused]] auto opening = showTotals(); }));
  }

  // The state of the week's read.
  QLayout* stateLayout = stateSlot_->layout();
  clearLayout(stateLayout);
  const bool failed = week.hasError() && !week.hasValue();
  if (failed) {
    stateLayout->addWidget(new AppErrorState(
        t.schedLoadFailed(), [this] { container_.invalidate(weekScheduleProvider(weekStart_)); }, week.error()));
  }
  stateSlot_->setVisible(failed);
  daysBox_->setVisible(!failed);

  // The seven cells. A fresh read brings the whole week again, mostly unchanged: a card whose shift
  // and context are as before is taken from the cell shown, and so is a day with nothing changed.
  const std::array<QList<QList<PlannedShift>>, 7> groups = weekDayGroups(shifts_, weekStart_, zone_, filter_);
  CardContext context{members_.values(), entries, swaps, zone_, OrgClock::timezone(), locale, filter_};
  const bool sameContext = context == cardContext_;
  cardContext_ = std::move(context);
  WeekBoardModel::Cells cells;
  for (int i = 0; i < 7; ++i) {
    DayCell& cell = cells[size_t(i)];
    const QDate day = weekStart_.addDays(i);
    cell.day = day;
    const bool shown = wide_ || day == selected_;
    if (!shown) continue;
    QList<Shift> clocked;
    bool clocksWaiting = false;
    if (day <= today_) {
      // The board's days are on the viewer's clock: its clock-ins are those worked on that day.
      bool waiting = false;
      clocked = shiftsClockedOnDay(w, day, zone_, &waiting);
      clocksWaiting = wide_ && waiting;
    }
    cell.loading = (!loaded && !shiftsLoaded_) || clocksWaiting;
    for (const Unavailability& e : onePerWorker(awayEntriesOn(entries, day, zone_, zones))) {
      const std::optional<QString> wz = zones.value(e.workerId);
      const Profile* worker = members_.find(e.workerId);
      cell.away << AwayCardInput{.entry = e,
                                 .name = personName(worker, t.punchUnknownWorker()),
                                 .face = {worker ? std::optional(*worker) : std::nullopt},
                                 .when = awayWhen(t, e, zone_, wz),
                                 .whenShort = awayWhenShort(t, e, zone_, wz)};
    }
    cell.emptyText = filter_ ? t.schedNothingMatches() : t.schedNoShiftsThisDay();
    // A note that has not loaded or failed shows nothing.
    if (const auto note = w.watch(dailyNoteProvider(day)); const std::optional<DailyNote>* n = note.valueOrNull())
      cell.note = *n;
    if (cell.loading) continue;
    const DayCell& before = model_->cell(i);
    const bool reusable = sameContext && before.day == day && !before.loading;
    // The card of the day shown before whose first shift has the id. A fresh read brings the day's
    // shifts in the order shown, so the next card in turn is tried first; the table of all of them is
    // made only for a day whose order changed.
    QHash<QString, const DayCard*> earlier;
    qsizetype nextEarlier = 0;
    const auto earlierCard = [&](const QString& id) -> const DayCard* {
      if (!reusable) return nullptr;
      if (nextEarlier < before.cards.size() && before.cards[nextEarlier].shifts.first().shift.id == id)
        return &before.cards[nextEarlier++];
      if (earlier.isEmpty())
        for (const DayCard& c : before.cards) earlier.insert(c.shifts.first().shift.id, &c);
      const DayCard* was = earlier.value(id);
      if (was) nextEarlier = (was - before.cards.constData()) + 1;
      return was;
    };
    const auto clockInText = [&](const PlannedShift& s, bool grouped) -> std::optional<QString> {
      // A group reads its clock-ins in the organisation's zone, a single shift in the viewer's.
      if (const auto in_at = clockInFor(s, clocked))
        return formatWallPattern(orgLocal(*in_at, grouped ? OrgClock::timezone() : zone_), QStringLiteral("HH:mm"),
                                 locale);
      return std::nullopt;
    };
    // The card shown before for these shifts, when nothing it shows has changed since.
    const auto unchanged = [&](const QList<PlannedShift>& group) -> const DayCard* {
      const DayCard* was = earlierCard(group.first().id);
      if (!was || was->shifts.size() != group.size()) return nullptr;
      for (qsizetype k = 0; k < group.size(); ++k) {
        const ShiftCardInput& in = was->shifts[k];
        const PlannedShift& s = group[k];
        if (!(in.shift == s) || in.attendance != attendanceOf(s, clocked, now) ||
            in.clockIn != clockInText(s, group.size() > 1))
          return nullptr;
      }
      return was;
    };
    bool same = reusable && before.cards.size() == groups[size_t(i)].size();
    for (const QList<PlannedShift>& group : groups[size_t(i)]) {
      if (const DayCard* was = reusable ? unchanged(group) : nullptr) {
        same = same && was == &before.cards[cell.cards.size()];
        cell.cards << *was;
        continue;
      }
      same = false;
      DayCard card;
      for (const PlannedShift& s : group) {
        ShiftCardInput in;
        in.shift = s;
        in.name = s.isOpen() ? t.schedOpenShift() : personName(members_.find(*s.workerId), t.punchUnknownWorker());
        if (s.workerId && !members_.find(*s.workerId)) in.name = t.punchUnknownWorker();
        if (const Profile* worker = s.workerId ? members_.find(*s.workerId) : nullptr) in.face.profile = *worker;
        const RangeTexts& texts = rangeTextsOf(s);
        in.rangeWithZone = texts.withZone;
        in.rangeNoZone = texts.noZone;
        in.hours = texts.hours;
        in.attendance = attendanceOf(s, clocked, now);
        in.clockIn = clockInText(s, group.size() > 1);
        in.clash = clashLine(t, s, entries, zone_, zones);
        in.planner = plannerName(s, members_);
        if (group.size() == 1 && swaps.contains(s.id)) in.swap = swaps.value(s.id);
        card.shifts << in;
      }
      cell.cards << card;
    }
    // Every card as it was, in its place: the cell keeps its own list, so comparing it costs nothing.
    if (same) cell.cards = before.cards;
  }
  model_->setCells(std::move(cells));
}

void AdminScheduleScreen::buildFrame() {
  // Everything but the slots is dropped; the slots are filled again by render.
  if (bar_) {
    page_->removeWidget(bar_);
    bar_->hide();
    bar_->deleteLater();
  }
  clearLayout(column_);
  barActions_ = nullptr;
  const auto slot = [](const QString& name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    return w;
  };
  weekBarSlot_ = slot(QStringLiteral("sched-week-slot"));
  summarySlot_ = slot(QStringLiteral("sched-summary-slot"));
  stripSlot_ = slot(QStringLiteral("sched-strip-slot"));
  stateSlot_ = slot(QStringLiteral("sched-state-slot"));
  daysBox_ = new QWidget;
  daysBox_->setObjectName(QStringLiteral("sched-days"));
  // The boxes around the columns paint nothing of their own: when a card comes or goes and a column
  // grows or shrinks, only what moved is painted again, not every column.
  daysBox_->setAttribute(Qt::WA_StaticContents);
  for (QWidget* box = column_->parentWidget(); box && !qobject_cast<QAbstractScrollArea*>(box->parentWidget());
       box = box->parentWidget())
    box->setAttribute(Qt::WA_StaticContents);
  if (wide_) {
    PageCap::set(this, PageCap::kUnbounded, false);
    auto* actions = new QWidget;
    auto* al = new QHBoxLayout(actions);
    al->setContentsMargins(0, 0, 16, 0);
    al->setSpacing(16);
    al->addWidget(new Legend, 0, Qt::AlignVCenter);
    al->addWidget(weekBarSlot_, 0, Qt::AlignVCenter);
    bar_ = new PobiGlassAppBar({.title = &AppLocalizations::schedTitle, .actions = {actions}});
    bar_->setObjectName(QStringLiteral("sched-app-bar"));
    page_->insertWidget(0, bar_);
  } else {
    setProperty("pobiPageCap", QVariant());
    // The week bar gets the whole width of the page; the filter and month buttons join the title.
    barActions_ = new QWidget;
    auto* al = new QHBoxLayout(barActions_);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(8);
    bar_ = new PobiGlassAppBar({.title = &AppLocalizations::schedTitle, .actions = {barActions_}});
    bar_->setObjectName(QStringLiteral("sched-app-bar"));
    page_->insertWidget(0, bar_);
    column_->addWidget(weekBarSlot_);
  }
  column_->addWidget(summarySlot_);
  column_->addWidget(stripSlot_);
  column_->addWidget(stateSlot_);
  column_->addWidget(daysBox_, 1);
  auto* days = new QHBoxLayout(daysBox_);
  days->setContentsMargins(0, 0, 0, 0);
  days->setSpacing(L::kColumnGap);
  cellViews_ = {};
  const SwapAction onSwap = [this](const SwapRequest& r) { [[maybe_unused]] auto deciding = decideSwap(r); };
  // A column's banner and pill select their day before they open its note.
  const DayCellView::NoteAction onBanner = [this](QDate day, std::optional<DailyNote> note) {
    if (wide_) selectDay(day);
    [[maybe_unused]] auto opening = openNote(std::move(note), day);
  };
  const DayCellView::DayAction onNotePill = [this](QDate day) {
    selectDay(day);
    [[maybe_unused]] auto opening = openDayNote(day);
  };
  const GroupCard::RowAction onRow = [this](const PlannedShift& shift) {
    [[maybe_unused]] auto opening = openEditor(shift);
  };
  const DayCellView::AwayAction onAway = [this](const QString& entryId) {
    [[maybe_unused]] auto opening = openTimeOff(entryId);
  };
  if (wide_) {
    for (int i = 0; i < 7; ++i) {
      auto* view = new DayCellView(true, i, onSwap, onBanner, onNotePill, onRow, onAway, &container_);
      view->setObjectName(QStringLiteral("sched-column-%1").arg(i));
      days->addWidget(view, 1, Qt::AlignTop);
      cellViews_[size_t(i)] = view;
    }
  } else {
    auto* view = new DayCellView(false, 0, onSwap, onBanner, onNotePill, onRow, onAway, &container_);
    view->setObjectName(QStringLiteral("sched-day-cards"));
    days->addWidget(view, 1);
    for (QWidget*& v : cellViews_) v = view;
  }
  column_->addStretch(0);
  // A fresh frame shows every cell anew.
  model_->setCells({});
}

void AdminScheduleScreen::buildCell(int day) {
  const DayCell& cell = model_->cell(day);
  // The phone shows one day: the other cells are kept but not shown.
  if (!wide_ && cell.day != selected_) return;
  auto* view = static_cast<DayCellView*>(cellViews_[size_t(day)]);
  if (!view) return;
  view->set(cell);
  view->installEventFilter(this);
  ++builds_[size_t(day)];
}

bool AdminScheduleScreen::eventFilter(QObject* watched, QEvent* e) {
  // A card takes no taps of its own: its release reaches the day's view.
  if (e->type() != QEvent::MouseButtonRelease) return QWidget::eventFilter(watched, e);
  auto* view = static_cast<QWidget*>(watched);
  const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
  for (QWidget* w = view->childAt(at); w && w != view; w = w->parentWidget()) {
    if (!w->objectName().startsWith(QStringLiteral("planned-"))) continue;
    const QString id = w->objectName().mid(8);
    for (const PlannedShift& s : shifts_)
      if (s.id == id) [[maybe_unused]] auto opening = openEditor(s);
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

QCoro::Task<void> AdminScheduleScreen::openEditor(std::optional<PlannedShift> existing) {
  QPointer<AdminScheduleScreen> self(this);
  const QDate week = weekStart_;
  auto showing = showPlannedShiftSheet(this, container_, selected_, std::move(existing), week);
  const bool changed = co_await std::move(showing);
  if (changed && self) container_.invalidate(weekScheduleProvider(week));
}

QCoro::Task<void> AdminScheduleScreen::openTimeOff(std::optional<QString> requestId) {
  // Over the board, within its place: the shell's sidebar stays beside it on a desktop.
  pobi::Navigator* nav = pobi::Navigator::maybeOf(this);
  if (!nav) co_return;
  auto* screen = new AdminTimeOffScreen(container_, std::move(requestId));
  const QString place = QStringLiteral("time-off");
  ShellPages::markPlace(screen, place);
  QCoro::Task<pobi::RouteResult> pushing = nav->pushPage(screen, place);
  co_await std::move(pushing);
}

QCoro::Task<void> AdminScheduleScreen::publish() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<AdminScheduleScreen> self(this);
  const int count = draftCount_;
  QHash<QString, std::optional<QString>> zones;
  for (const Profile& p : members_.values()) zones.insert(p.id(), p.timezone());
  const SheetConfirmAsk ask{.title = t.schedPublishTitle(count),
                            .message = publishBody(t, shifts_, weekEntries_, zone_, zones, members_),
                            .confirmLabel = t.schedPublish()};
  const bool yes = co_await showSheetConfirm(this, ask);
  if (!yes || !self) co_return;
  const QDate week = weekStart_;
  const auto [from, to] = weekWindowUtc(week, zone_);
  const SchedulingRepository repository = container_.read(schedulingRepositoryProvider);
  try {
    const int published = co_await repository.publishBetween(from, to);
    if (!self) co_return;
    AppFeedback::success(this, t.schedPublished(published));
    container_.invalidate(weekScheduleProvider(week));
  } catch (...) {
    if (self) AppFeedback::error(self, uiTexts(self).schedSaveFailed());
  }
}

namespace {

// A second tap while the action runs is dropped; the action reports its own failures.
QCoro::Task<void> runAlone(OneAtATime& once, std::function<QCoro::Task<void>()> action) {
  try {
    const std::function<QCoro::Task<bool>()> step = [action]() -> QCoro::Task<bool> {
      co_await action();
      co_return true;
    };
    co_await once.run<bool>(step);
  } catch (...) {
  }
}

}  // namespace

QCoro::Task<void> AdminScheduleScreen::copyLastWeek(bool retry) {
  QPointer<AdminScheduleScreen> self(this);
  const std::function<QCoro::Task<void>()> copy = [self, retry]() -> QCoro::Task<void> {
    if (self) co_await self->copyNow(retry);
  };
  co_await runAlone(copyOnce_, copy);
}

QCoro::Task<void> AdminScheduleScreen::copyNow(bool retry) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<AdminScheduleScreen> self(this);
  const SheetConfirmAsk ask{.title = t.schedCopyLastWeekTitle(),
                            .message = t.schedCopyLastWeekBody(),
                            .confirmLabel = t.schedCopyLastWeek()};
  const bool yes = co_await showSheetConfirm(this, ask);
  if (!yes || !self) co_return;
  const QDate week = weekStart_;
  std::optional<QDate> orgToday;
  try {
    const auto value = container_.read(orgTodayProvider);
    if (value.hasValue()) orgToday = value.value();
  } catch (...) {
  }
  if (!co_await confirmPastDate(this, week.addDays(6), orgToday) || !self) co_return;
  const QString zone = zone_;
  const pobi::Instant target = weekWindowUtc(week, zone).first;
  const pobi::Instant source = weekWindowUtc(week.addDays(-7), zone).first;
  const QString key = copyKeyToSend(copyKeys_, week, retry, shifts_, newUuid);
  pobi::ProviderContainer* container = &container_;
  const SchedulingRepository repository = container_.read(schedulingRepositoryProvider);
  ToastHost* messenger = ToastHost::of(this);
  AppFeedback::info(this, t.busySaving());
  try {
    const CopyCounts counts = co_await repository.copyWeek(source, key, target, zone);
    if (self) self->copyKeys_.remove(week);
    container->invalidate(weekScheduleProvider(week));
    if (!self) co_return;
    const AppLocalizations& texts = uiTexts(self);
    if (counts.copied == 0 && counts.skipped == 0) AppFeedback::info(self, texts.schedCopyNothing());
    else if (counts.skipped > 0)
      AppFeedback::info(self, texts.schedCopied(counts.copied), texts.schedCopySkipped(counts.skipped));
    else AppFeedback::success(self, texts.schedCopied(counts.copied));
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule copy week"), failure);
    container->invalidate(weekScheduleProvider(week));
    AppHaptics::failure();
    if (!self) {
      if (messenger)
        AppFeedback::withMessenger(messenger, t.schedSaveFailed(), FeedbackKind::error, {}, {}, failureReason(t, failure));
      co_return;
    }
    AppFeedback::failure(
        self, failure, uiTexts(self).schedSaveFailed(),
        [self, week] { if (self) self->container_.invalidate(weekScheduleProvider(week)); },
        [self] { if (self) [[maybe_unused]] auto again = self->copyLastWeek(true); });
  }
}

QCoro::Task<void> AdminScheduleScreen::showTotals() {
  QPointer<AdminScheduleScreen> self(this);
  WeekTotalsInput in = weekTotalsInput(uiTexts(this), shifts_, members_, weekStart_, zone_);
  const bool copy = co_await showWeekTotals(this, std::move(in));
  if (copy && self) co_await copyLastWeek(false);
}

QCoro::Task<void> AdminScheduleScreen::decideSwap(SwapRequest request) {
  QPointer<AdminScheduleScreen> self(this);
  const std::function<QCoro::Task<void>()> decide = [self, request]() -> QCoro::Task<void> {
    if (self) co_await self->decideSwapNow(request);
  };
  co_await runAlone(swapOnce_, decide);
}

QCoro::Task<void> AdminScheduleScreen::decideSwapNow(SwapRequest request) {
  QPointer<AdminScheduleScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const auto nameOf = [this, &t](const QString& id) { return personName(members_.find(id), t.punchUnknownWorker()); };
  const QString approveLabel = request.toWorker ? t.swapApproveWith(nameOf(*request.toWorker)) : t.swapApprovePick();
  const std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("approve"), .label = approveLabel, .glyph = LumoGlyph::tick,
       .wrap = true, .key = QStringLiteral("swap-approve")},
      {.value = QStringLiteral("decline"), .label = t.swapDecline(), .glyph = LumoGlyph::close, .danger = true,
       .wrap = true, .key = QStringLiteral("swap-decline")}};
  const std::optional<QString> choice = co_await showSheetMenu<QString>(this, entries);
  if (!choice || !self) co_return;
  const bool approve = *choice == QLatin1String("approve");
  std::optional<QString> taker = request.toWorker;
  if (approve && !taker) {
    const ReadForTapOptions options{.retry = [self, request] {
      if (self) [[maybe_unused]] auto again = self->decideSwap(request);
    }};
    const QString label = QStringLiteral("schedule swap");
    const auto members = co_await readForTap(this, container_, orgMembersProvider, label, options);
    if (!members || !self) co_return;
    std::vector<GlassPerson> people;
    for (const Profile& p : *members) {
      if (p.id() == request.fromWorker) continue;
      people.push_back({.id = p.id(), .name = p.displayName(), .profile = p});
    }
    const std::optional<QString> picked =
        co_await showGlassPersonPicker(this, uiTexts(self).swapRequested(), people, uiTexts(self).swapPickWho());
    if (!picked || picked->isEmpty() || !self) co_return;
    taker = *picked;
  }
  if (approve) {
    if (const auto clash = swapClash(t, request, *taker, nameOf(*taker), shifts_, weekEntries_, zone_)) {
      const SheetConfirmAsk ask{.title = *clash, .message = t.swapClashBody(), .confirmLabel = t.swapApproveAnyway()};
      const bool anyway = co_await showSheetConfirm(this, ask);
      if (!anyway || !self) co_return;
    }
  }
  const SchedulingRepository repository = container_.read(schedulingRepositoryProvider);
  pobi::ProviderContainer* container = &container_;
  const QDate week = weekStart_;
  std::exception_ptr failure;
  try {
    co_await repository.decideSwap(request.id, approve, taker);
  } catch (...) {
    failure = std::current_exception();
  }
  container->invalidate(openSwapsProvider);
  container->invalidate(weekScheduleProvider(week));
  container->invalidate(myScheduleProvider);
  if (!failure) {
    if (self) AppFeedback::success(self, approve ? uiTexts(self).swapApproved() : uiTexts(self).swapDeclined());
    co_return;
  }
  std::optional<QString> code;
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::PostgrestException& e) {
    code = e.code;
  } catch (...) {
  }
  if (code && !self) co_return;  // a refusal after the board closed is dropped
  if (code == QLatin1String("SW001")) {
    AppFeedback::info(self, uiTexts(self).requestAlreadyDecided());
    co_return;
  }
  if (code == QLatin1String("SW002")) {
    AppHaptics::failure();
    AppFeedback::error(self, uiTexts(self).swapTakerLeft());
    co_return;
  }
  CrashReporting::report(QStringLiteral("schedule swap decide"), failure);
  if (!self) co_return;
  AppHaptics::failure();
  AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
}

namespace {

// Holds the day's provider for as long as the read waits.
QCoro::Task<std::optional<DailyNote>> readDayNote(pobi::ProviderContainer& c, QDate day) {
  const auto provider = dailyNoteProvider(day);
  auto reading = readNow(c, provider);
  co_return co_await std::move(reading);
}

}  // namespace

QCoro::Task<void> AdminScheduleScreen::openMonth() {
  QPointer<AdminScheduleScreen> self(this);
  auto picking = pickDayInMonth(this, container_, selected_);
  const std::optional<QDate> day = co_await std::move(picking);
  if (!day || !self) co_return;
  weekStart_ = mondayOf(*day);
  selected_ = *day;
  watch_->rebuildNow();
}

QCoro::Task<void> AdminScheduleScreen::openDayNote(QDate day) {
  QPointer<AdminScheduleScreen> self(this);
  pobi::ProviderContainer& c = container_;
  std::exception_ptr failure;
  std::optional<std::optional<DailyNote>> read;
  try {
    std::function<QCoro::Task<std::optional<DailyNote>>()> reading = [&c, day] {
      return readDayNote(c, day);
    };
    auto guarded = noteOnce_.run<std::optional<DailyNote>>(std::move(reading));
    read = co_await std::move(guarded);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    CrashReporting::report(QStringLiteral("schedule day note"), failure);
    if (!self) co_return;
    AppHaptics::failure();
    const AppLocalizations& t = uiTexts(self);
    AppFeedback::error(self, t.commonSomethingWentWrong(),
                       FeedbackAction{.label = t.commonRetry(),
                                      .callback = [self, day] {
                                        if (self) [[maybe_unused]] auto again = self->openDayNote(day);
                                      }},
                       failureReason(t, failure));
    co_return;
  }
  // None: another read was running.
  if (!read || !self) co_return;
  auto opening = openNote(*read, day);
  co_await std::move(opening);
}

QCoro::Task<void> AdminScheduleScreen::openNote(std::optional<DailyNote> existing, QDate day) {
  QPointer<AdminScheduleScreen> self(this);
  pobi::ProviderContainer& c = container_;
  auto asking = showDailyNoteSheet(this, c, day, std::move(existing));
  const bool changed = co_await std::move(asking);
  if (changed && self) c.invalidate(dailyNoteProvider(day));
}

}  // namespace app
