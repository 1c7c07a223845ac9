/*
 * Turns a day's flags into wrapping pill tags, a cleaning check into a one-line stamp, and draws
 * the selection icon. For the tags, one box routine serves the size hint, the height for a width
 * and the painting, so the space asked for is the space drawn in. Glyphs, texts and boxes are
 * matched by index, which ties the lists built from the flags to one shared order. The stamp works
 * out its text and its open state once, when it is made, and sizing and painting read only those.
 */
#include "app/core/widgets/day_list/widgets/reminder_tags.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/bidi_isolate.h"
#include "app/l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

namespace L = DayListLook;

namespace {

constexpr int kReminderHeight = L::kTagHeight;
constexpr int kTagGlyph = 12;

TextStyle reminderStyle() { return AppType::style(550, 11, L::tagText()); }

// Tests the flags in the same order as reminderTagTexts. paintEvent pairs glyph i with text i, so
// a flag added or moved in one list alone would put a wrong glyph on a tag or index past the end.
QList<LumoGlyph> reminderGlyphs(const DayFlags& f) {
  QList<LumoGlyph> out;
  if (f.deepCleaning) out << LumoGlyph::bucketDeep;
  if (f.maintenance) out << LumoGlyph::wrenchSoft;
  if (f.earlyCheckin) out << LumoGlyph::sunDay;
  if (f.lateCheckout) out << LumoGlyph::moon;
  return out;
}

}  // namespace

QStringList reminderTagTexts(const DayFlags& f, const AppLocalizations& t) {
  QStringList out;
  if (f.deepCleaning) out << t.flagDeepCleaning();
  if (f.maintenance) out << t.flagMaintenance();
  if (f.earlyCheckin) out << t.flagEarlyCheckin();
  if (f.lateCheckout) out << t.flagLateCheckout();
  return out;
}

ReminderTags::ReminderTags(DayFlags flags, QWidget* parent) : QWidget(parent), flags_(flags) {
  setObjectName(QStringLiteral("reminder-tags"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // flags_ is already set, but the visibility and the accessible name are derived in the setter.
  setFlags(flags);
}

void ReminderTags::setFlags(DayFlags flags) {
  flags_ = flags;
  setShownWhenPlaced(this, flags_.any());
  // texts() reads flags_, so the new flags have to be stored before this.
  setAccessibleName(texts().join(QStringLiteral(", ")));
  // The number of rows may have changed, and a repaint alone would draw them in the old space.
  updateGeometry();
  update();
}

QStringList ReminderTags::texts() const { return reminderTagTexts(flags_, uiTexts(this)); }

// Flows the tags from the left in rows, whatever the layout direction; paintEvent mirrors the
// boxes for right-to-left.
QList<QRect> ReminderTags::boxes(int width) const {
  QList<QRect> out;
  const QFontMetricsF fm(reminderStyle().font);
  int x = 0;
  int y = 0;
  for (const QString& text : texts()) {
    // Padding 8, glyph 12, gap 4, the text rounded up plus 1 spare, padding 8: a text 40.3 wide
    // gives 8 + 12 + 4 + 41 + 1 + 8 = 74.
    const int w = 8 + kTagGlyph + 4 + int(std::ceil(fm.horizontalAdvance(text))) + 1 + 8;
    // The first tag of a row never wraps, or a tag wider than the widget would leave an empty row
    // above itself. With a width of 140, a second tag of 74 wraps, as 74 + 74 is already 148.
    if (x > 0 && x + w > width) {
      x = 0;
      y += kReminderHeight + L::kSmallGap;
    }
    // A too wide tag is cut to the widget, and to 1 at least for a width of zero or less. x still
    // moves on by the full w, so the tag after a cut one starts a new row.
    out.append(QRect(x, y, std::min(w, std::max(1, width)), kReminderHeight));
    x += w + L::kSmallGap;
  }
  return out;
}

int ReminderTags::heightForWidth(int width) const {
  const QList<QRect> b = boxes(width);
  // y only grows, so the last box is the lowest. QRect::bottom() is the last pixel inside, hence
  // the 1.
  return b.isEmpty() ? 0 : b.last().bottom() + 1;
}

QSize ReminderTags::sizeHint() const {
  // A width this large keeps the tags on one row, so the right edge of the last box is the wish
  // for a single line.
  const QList<QRect> b = boxes(100000);
  return b.isEmpty() ? QSize(0, 0) : QSize(b.last().right() + 1, kReminderHeight);
}

void ReminderTags::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QStringList t = texts();
  const QList<LumoGlyph> glyphs = reminderGlyphs(flags_);
  const QList<QRect> b = boxes(width());
  for (int i = 0; i < b.size(); ++i) {
    QRect r = b[i];
    // Mirrors the box: at a width of 200, one covering 0 to 73 moves to 200 - 73 - 1 = 126 and
    // ends at 199.
    if (rtl) r.moveLeft(width() - r.right() - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(L::tagTint());
    p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    const QRect g(rtl ? r.right() - 8 - kTagGlyph : r.left() + 8, r.center().y() - kTagGlyph / 2, kTagGlyph, kTagGlyph);
    LumoIcon::paint(p, g, glyphs[i], L::accent(), kTagGlyph);
    const QRect textBox = rtl ? r.adjusted(8, 0, -(8 + kTagGlyph + 4), 0) : r.adjusted(8 + kTagGlyph + 4, 0, -8, 0);
    drawText(p, textBox, reminderStyle(), t[i], {Qt::AlignVCenter | Qt::AlignLeading, 1, false});
  }
}

bool hasOpenRemarks(const FlatCheck& check) { return check.verdict == CheckVerdict::remarks && !check.fixedAt; }

QString checkStampText(const FlatCheck& check, const ProfilesById& profiles, const QString& zone,
                       const AppLocalizations& t, std::optional<QDateTime> now) {
  const Profile* who = check.checkedBy ? profiles.find(*check.checkedBy) : nullptr;
  // The generic word stands in for three cases: no checker recorded, a checker not found in the
  // profiles, and a profile without a name.
  const QString signer = who && who->name() ? *who->name() : t.homeSomeone();
  const QDateTime at = check.checkedAt.toDateTime();
  if (hasOpenRemarks(check))
    return t.flatCheckStampRemarks(t.flatCheckRemarkCount(check.remarkCount()), isolatedRun(t.localeName(), signer),
                                   isolatedRun(t.localeName(), SignatureFormat::stamp(at, zone, false, now)));
  return SignatureFormat::line(at, t, signer, t.checkSignedLabel(), zone, now).value_or(QString());
}

void paintStampDisc(QPainter& p, const QRectF& disc, bool open) {
  p.setPen(Qt::NoPen);
  p.setBrush(open ? AppTheme::alpha(L::remarkRed(), 0.10) : L::stampTint());
  p.drawEllipse(disc);
  LumoIcon::paint(p, disc.adjusted(4, 4, -4, -4).toRect(), LumoGlyph::tickAll, open ? L::remarkRed() : L::accent(), 14);
}

CheckStamp::CheckStamp(FlatCheck check, ProfilesById profiles, QString zone, std::function<void()> onCheck, QWidget* parent)
    : QWidget(parent), open_(hasOpenRemarks(check)), onCheck_(std::move(onCheck)) {
  // Neither the check nor the profiles are kept, so a changed check needs a new stamp.
  text_ = checkStampText(check, profiles, zone, uiTexts(this));
  setAccessibleName(text_);
  setFixedHeight(L::kStampDisc + 6);
  if (onCheck_) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }
}

QSize CheckStamp::sizeHint() const {
  // Weight and size must match those in paintEvent, or the measured width no longer fits the drawn
  // text.
  const TextStyle s = AppType::style(open_ ? 500 : 400, 12);
  return {L::kStampDisc + 6 + int(std::ceil(QFontMetricsF(s.font).horizontalAdvance(text_))) + 2, L::kStampDisc + 6};
}

void CheckStamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF disc(rtl ? width() - L::kStampDisc : 0, 3, L::kStampDisc, L::kStampDisc);
  paintStampDisc(p, disc, open_);
  const QRectF textBox = rtl ? QRectF(0, 0, width() - L::kStampDisc - 6, height())
                             : QRectF(L::kStampDisc + 6, 0, width() - L::kStampDisc - 6, height());
  drawText(p, textBox, AppType::style(open_ ? 500 : 400, 12, open_ ? L::remarkRed() : AppTheme::colors().muted), text_,
           {Qt::AlignVCenter | Qt::AlignLeading, 1, false});
  if (onCheck_) FocusRing::paint(p, this, QRectF(rect()), height() / 2.0);
}

void CheckStamp::mouseReleaseEvent(QMouseEvent* e) {
  if (onCheck_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onCheck_();
}

void CheckStamp::keyPressEvent(QKeyEvent* e) {
  // The test of onCheck_ comes first because calling an empty std::function throws. Unused keys go
  // on to the base class.
  if (onCheck_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) return onCheck_();
  QWidget::keyPressEvent(e);
}

void paintSelectIcon(QPainter& p, const QRectF& square, const QColor& color, bool filled) {
  const double s = square.width();
  // Both axes scale by the width, so the rectangle has to be square. At 24 px the front card runs
  // from 1.92 to 16.8 across.
  const auto pt = [&](double x, double y) { return QPointF(square.left() + x * s, square.top() + y * s); };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 0.09 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The back card is an open line that starts on the front card's top edge and ends on its right
  // edge. A closed shape would show through the front card when that is only outlined.
  QPainterPath back;
  back.moveTo(pt(0.3, 0.3));
  back.lineTo(pt(0.3, 0.2));
  back.quadTo(pt(0.3, 0.08), pt(0.42, 0.08));
  back.lineTo(pt(0.8, 0.08));
  back.quadTo(pt(0.92, 0.08), pt(0.92, 0.2));
  back.lineTo(pt(0.92, 0.58));
  back.quadTo(pt(0.92, 0.7), pt(0.8, 0.7));
  back.lineTo(pt(0.7, 0.7));
  p.drawPath(back);
  const QRectF front(pt(0.08, 0.3), pt(0.7, 0.92));
  if (filled) p.setBrush(color);
  p.drawRoundedRect(front, 0.12 * s, 0.12 * s);
  // The tick is an open path, and a brush left on would fill it as a triangle.
  p.setBrush(Qt::NoBrush);
  pen.setColor(filled ? QColor(Qt::white) : color);
  p.setPen(pen);
  QPainterPath tick;
  tick.moveTo(pt(0.24, 0.62));
  tick.lineTo(pt(0.35, 0.73));
  tick.lineTo(pt(0.56, 0.5));
  p.drawPath(tick);
  p.restore();
}

SelectIcon::SelectIcon(QColor color, bool filled, double size, QWidget* parent)
    : QWidget(parent), color_(color), filled_(filled) {
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(filled ? QStringLiteral("select-icon-filled") : QStringLiteral("select-icon-outline"));
}

void SelectIcon::setFilled(bool filled) {
  if (filled == filled_) return;
  filled_ = filled;
  // The object name carries the state, so it has to change along with it.
  setObjectName(filled ? QStringLiteral("select-icon-filled") : QStringLiteral("select-icon-outline"));
  update();
}

void SelectIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintSelectIcon(p, QRectF(rect()), color_, filled_);
}

}  // namespace app
