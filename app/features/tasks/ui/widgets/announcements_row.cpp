/*
 * Sums up announcements in one subtitle and draws them as a card with two tap areas: the whole
 * row, and a pill for posting. The layout follows from the width alone: underAt() decides whether
 * the pill stands beside or below the texts, textWidthAt() and subHeightAt() build on that, and
 * heightForWidth(), place() and paintEvent() all use the same results. These calculations have to
 * stay in step, or the painted texts and the pill widget will overlap. The card and its texts are
 * painted by the row itself, while the tap areas are child widgets laid over them.
 */
#include "app/features/tasks/ui/widgets/announcements_row.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/task_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace L = TaskLook;

namespace {

constexpr double kPad = 14;
constexpr double kGap = 8;

TextStyle titleStyle() { return AppType::style(600, L::kRowTitle); }
TextStyle subStyle() { return AppType::style(400, L::kRowSub, AppTheme::colors().muted); }
TextStyle pillStyle() { return AppType::style(600, L::kPillText, AppTheme::colors().deepBrass); }

// A missing organisation on either side counts as a match, so without a profile every announcement
// counts.
bool counts(const AnnouncementStamp& a, const std::optional<QString>& myOrg) {
  return !a.orgId || !myOrg || *a.orgId == *myOrg;
}

// The outlined pill with a plus and "Post".
class PostPill : public QWidget {
 public:
  explicit PostPill(QString label) : label_(std::move(label)) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
  [[nodiscard]] QSize sizeHint() const override {
    return QSize(int(std::ceil(textWidth(pillStyle(), label_) + L::kPillExtra)), int(L::kPillHeight));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const double natural = sizeHint().width();
    // place() may give the pill less than its natural width. The whole drawing then shrinks about
    // the centre instead of being cut off: a natural width of 100 in a widget 80 wide is drawn at
    // 0.8. It is never enlarged.
    const double scale = std::min(1.0, width() / natural);
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-natural / 2, -L::kPillHeight / 2);
    // The half-pixel inset keeps the one-pixel outline inside the widget's edge.
    const QRectF r(0.5, 0.5, natural - 1, L::kPillHeight - 1);
    strokeRounded(p, r, r.height() / 2, c.strongHairline, 1);
    const Qt::LayoutDirection dir = layoutDirection();
    const bool rtl = dir == Qt::RightToLeft;
    const double gw = 14;
    const double tw = natural - L::kPillExtra;
    // Centres the glyph, a gap of 6 and the label as one group. In right-to-left layouts the glyph
    // moves to the right end of the group and the label starts at its left.
    const double start = (natural - gw - 6 - tw) / 2;
    LumoIcon::paint(p, QRectF(rtl ? natural - start - gw : start, (L::kPillHeight - gw) / 2, gw, gw), LumoGlyph::plus,
                    c.deepBrass, gw, {}, dir);
    drawText(p, QRectF(rtl ? start : start + gw + 6, 0, tw + 1, L::kPillHeight), pillStyle(), label_,
             {.align = Qt::AlignLeading | Qt::AlignVCenter, .maxLines = 1, .wrap = false, .direction = dir});
  }

 private:
  QString label_;
};

}  // namespace

AnnouncementsSummary announcementsSummary(const std::optional<Profile>& profile, const QList<AnnouncementStamp>& active,
                                          const QList<AnnouncementStamp>& unread, const pobi::Instant& now,
                                          const AppLocalizations& t) {
  AnnouncementsSummary s;
  const std::optional<QString> myOrg = profile ? std::optional<QString>(profile->orgId()) : std::nullopt;
  s.unread = int(std::count_if(unread.begin(), unread.end(), [&](const AnnouncementStamp& a) { return counts(a, myOrg); }));
  s.offerPost = profile && (profile->role() == AppRole::admin || profile->role() == AppRole::manager);
  std::optional<pobi::Instant> latest;
  // Takes the newest by creation time, so the order of the list does not matter.
  for (const AnnouncementStamp& a : active)
    if (counts(a, myOrg) && (!latest || a.createdAt > *latest)) latest = a.createdAt;
  if (!latest) {
    s.subtitle = t.announceRowNone();
    return s;
  }
  // Both instants are turned into wall time in the same zone and compared by calendar date, not by
  // elapsed time. An announcement from 23:30 seen at 00:10 therefore gets its weekday, not
  // "Today". The weekday carries no date, so older announcements show only the day's name as well.
  const QString zone = viewerZoneOf(profile ? &*profile : nullptr);
  const WallTime then = orgLocal(*latest, zone);
  const QString day = then.date() == orgLocal(now, zone).date()
                          ? t.commonToday()
                          : formatWallPattern(then, QStringLiteral("EEEE"), t.localeName());
  s.subtitle = t.announceRowSub(s.unread, day);
  return s;
}

// The summary is worked out once, here, and has no setter, so changed announcements need a new
// row. onPost is used only if the summary offers posting; otherwise pill_ stays null and the
// layout methods leave out its space.
AnnouncementsRow::AnnouncementsRow(Inputs in, std::function<void()> onPost, std::function<void()> onOpen,
                                   QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& t = AppLocalizations::of(this);
  setObjectName(QStringLiteral("announcements-row"));
  summary_ = announcementsSummary(in.profile, in.active, in.unread, in.now, t);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);

  auto* face = new QWidget;
  // The face has nothing to draw and lets the mouse through, so taps reach the PressFeedback
  // around it.
  face->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* press = new PressFeedback(face, PressKind::card, this);
  press->setObjectName(QStringLiteral("announce-open"));
  press->setBorderRadius(L::kCardRadius);
  press->setOnTap(std::move(onOpen));
  press->setAccessibleName(t.announcementsTitle() + QStringLiteral(", ") + summary_.subtitle);
  setAccessibleRole(press, QAccessible::Button);
  press_ = press;
  if (summary_.offerPost) {
    auto* pillPress = new PressFeedback(new PostPill(t.announcePost()), PressKind::pill, this);
    pillPress->setObjectName(QStringLiteral("announce-post"));
    pillPress->setBorderRadius(L::kPillHeight / 2);
    pillPress->setOnTap(std::move(onPost));
    pillPress->setAccessibleName(t.announcePost());
    setAccessibleRole(pillPress, QAccessible::Button);
    pill_ = pillPress;
  }
  ShadowUnderlay::castSoft(press_, L::kCardRadius,
                           {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 12, 0}});
}

// The pill goes below when the title's longest word, the pill and the fixed allowances do not fit
// side by side. With a word of 120 and a pill of 100 the sum is 120 + 100 + 8 + 28 + 19 = 275, so
// an available width of 275 still keeps the pill beside the texts and 274 moves it below.
bool AnnouncementsRow::underAt(int width) const {
  if (!pill_) return false;
  const AppLocalizations& t = AppLocalizations::of(this);
  const double pillWidth = textWidth(pillStyle(), t.announcePost()) + L::kPillExtra;
  double widest = 0;
  for (const QString& word : t.announcementsTitle().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    widest = std::max(widest, textWidth(titleStyle(), word));
  const double available = width - 2 * kPad - L::kRowAccent - L::kRowGlyph - kGap;
  return widest + pillWidth + 8 + 28 + 19 > available;
}

double AnnouncementsRow::textWidthAt(int width) const {
  const double textStart = kPad + L::kRowAccent + L::kRowGlyph + kGap;
  double end = width - kPad - L::kRowChevron - kGap;
  // Only a pill beside the texts takes width from them. Its share has the same 40% cap as in
  // place(): of 250 available, a pill wanting 120 gets 100. Change the two together, or the texts
  // will run under the pill.
  if (pill_ && !underAt(width)) {
    const double available = width - 2 * kPad - L::kRowAccent - L::kRowGlyph - kGap;
    end -= std::min<double>(pill_->sizeHint().width(), available * 0.4) + kGap;
  }
  // A very narrow row would give a negative width, so it stops at zero.
  return std::max(0.0, end - textStart);
}

double AnnouncementsRow::subHeightAt(int width) const {
  return measureText(subStyle(), summary_.subtitle, textWidthAt(width), {.maxLines = 2}).height();
}

// Beside the texts, the taller of texts and pill sets the height; below them, the two heights and
// a gap add up. The title counts as one line, which matches how paintEvent() draws it, and
// rounding up keeps the last fraction of a pixel from being cut.
int AnnouncementsRow::heightForWidth(int width) const {
  const double texts = titleStyle().lineHeight() + subHeightAt(width);
  const double base = std::max(texts, L::kPillHeight) + 2 * kPad;
  return int(std::ceil(underAt(width) ? texts + kGap + L::kPillHeight + 2 * kPad : base));
}

// Stores the choice in under_ for paintEvent() and then sets both tap areas. It has to run on
// every resize, since neither child is in a layout.
void AnnouncementsRow::place() {
  under_ = underAt(width());
  press_->setGeometry(rect());
  if (!pill_) return;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double natural = pill_->sizeHint().width();
  const double available = width() - 2 * kPad - L::kRowAccent - L::kRowGlyph - kGap;
  const double textStart = kPad + L::kRowAccent + L::kRowGlyph + kGap;
  double w;
  QPointF at;
  if (under_) {
    w = std::min(natural, available - 28 - 19);
    const double top = kPad + titleStyle().lineHeight() + subHeightAt(width()) + kGap;
    at = QPointF(rtl ? width() - textStart - w : textStart, top);
  } else {
    w = std::min(natural, available * 0.4);
    const double end = width() - kPad - L::kRowChevron - kGap;
    // end is the edge of the pill next to the chevron. Left to right the pill finishes there;
    // right to left it begins at the mirrored position, width() - end.
    at = QPointF(rtl ? width() - end : end - w, (height() - L::kPillHeight) / 2);
  }
  pill_->setGeometry(QRect(at.toPoint(), QSize(int(std::max(0.0, w)), int(L::kPillHeight))));
  // The press area covers the whole row, so the pill has to lie above it to receive its own taps.
  pill_->raise();
}

void AnnouncementsRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place();
}

void AnnouncementsRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const AppLocalizations& t = AppLocalizations::of(this);
  const Qt::LayoutDirection dir = layoutDirection();
  const bool rtl = dir == Qt::RightToLeft;
  // Mirrors a span of width w for right-to-left layouts: in a row 360 wide, a span of 20 starting
  // at 14 moves to 360 - 14 - 20 = 326.
  auto at = [&](double x, double w) { return rtl ? width() - x - w : x; };
  const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, whole, L::kCardRadius, c.surface);
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(whole, L::kCardRadius, L::kCardRadius);
  // The clip makes the straight accent strip follow the card's rounded corners. It is lifted
  // before the outline is drawn, so the outline is not trimmed by it.
  p.setClipPath(clip);
  p.fillRect(QRectF(at(0, L::kRowAccent), 0, L::kRowAccent, height()), c.accent);
  p.restore();
  strokeRounded(p, whole, L::kCardRadius, c.hairline, 1);

  const double subH = subHeightAt(width());
  const double textsH = titleStyle().lineHeight() + subH;
  // With the pill below, the texts start at the top padding, which is where place() assumes they
  // are when it sets the pill under them. Otherwise they are centred vertically.
  const double top = under_ ? kPad : (height() - textsH) / 2;
  LumoIcon::paint(p, QRectF(at(kPad + L::kRowAccent, L::kRowGlyph), top + (textsH - L::kRowGlyph) / 2, L::kRowGlyph,
                            L::kRowGlyph),
                  LumoGlyph::announce, c.accent, 22, {}, dir);
  const double textStart = kPad + L::kRowAccent + L::kRowGlyph + kGap;
  const double w = textWidthAt(width());
  drawText(p, QRectF(at(textStart, w), top, w, titleStyle().lineHeight()), titleStyle(), t.announcementsTitle(),
           {.maxLines = 1, .wrap = false, .direction = dir});
  drawText(p, QRectF(at(textStart, w), top + titleStyle().lineHeight(), w, subH), subStyle(), summary_.subtitle,
           {.maxLines = 2, .direction = dir});
  LumoIcon::paint(p, QRectF(at(width() - kPad - L::kRowChevron, L::kRowChevron), (height() - L::kRowChevron) / 2,
                            L::kRowChevron, L::kRowChevron),
                  LumoGlyph::chevron, c.faint, L::kRowChevron, {}, dir);
}

}  // namespace app
