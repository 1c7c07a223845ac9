/*
 * Builds the widgets the day report is made of, from single bars and labels up to foldable cards
 * and the verdict panel. Values come in through constructors, and taps go out through the
 * callbacks handed over with them. Small pieces are made without a parent and go into larger ones:
 * a ReportCard takes finished rows and lead pieces and must either lay out or delete each.
 * Hand-painted bars and surfaces measure from the start edge, so they mirror for right-to-left.
 * Wrapped lines and tile labels get their final heights only on resize, once the width is known.
 */
#include "app/features/reports/ui/report_pieces.h"

#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The style is worked out afresh each time the text calls this function, but the captured colour
// stays the one passed in here.
StyledText* styled(const QString& s, int weight, double size, QColor colour, bool tabular = false,
                   std::optional<double> height = {}, std::optional<double> spacing = {}) {
  return new StyledText(s, [=] {
    TextStyle st = AppType::style(weight, size, colour, height, spacing);
    st.tabularFigures = tabular;
    return st;
  });
}

bool rtlOf(const QWidget* w) { return w->layoutDirection() == Qt::RightToLeft; }

// A rectangle rounded only at its start corners (or only at its end corners).
void fillHalfRounded(QPainter& p, const QRectF& r, double radius, bool roundStart, bool rtl, const QColor& colour) {
  if (r.width() <= 0) return;
  // Mirroring swaps the sides: a rounded start under rtl gives true != true, so roundLeft is false
  // and the right corners are rounded.
  const bool roundLeft = roundStart != rtl;
  QPainterPath path;
  // The shape runs one radius past the square side, and the clip cuts that overhang off together
  // with its round corners. At radius 3 a piece 50 wide is drawn 53 wide and cut back to 50.
  path.addRoundedRect(r.adjusted(roundLeft ? 0 : -radius, 0, roundLeft ? radius : 0, 0), radius, radius);
  p.save();
  p.setClipRect(r);
  p.fillPath(path, colour);
  p.restore();
}

// A rect given from the start edge, as the widget shows it.
QRectF fromStart(const QWidget* w, double x, double y, double width, double height) {
  // In a 100 wide widget, x 10 and width 20 give a left edge of 10, or of 100 - 10 - 20 = 70 when
  // mirrored.
  return rtlOf(w) ? QRectF(w->width() - x - width, y, width, height) : QRectF(x, y, width, height);
}

// A fully rounded bar filled from the start edge.
class FillBar : public QWidget {
 public:
  // Clamping here lets callers pass a raw ratio: 1.2 fills the bar and a negative value leaves
  // only the track.
  FillBar(double fraction, QColor fill, int height) : fraction_(std::clamp(fraction, 0.0, 1.0)), fill_(fill) {
    setFixedHeight(height);
    setProperty("fraction", fraction_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(report_tint::track());
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (fraction_ <= 0) return;
    // A fill shorter than the bar is high could not keep round ends, so it grows to a dot: 1% of a
    // 76 wide, 5 high bar is 0.76 and becomes 5. Zero has already returned, so it shows no dot.
    const double w = std::max(double(height()), width() * fraction_);
    p.setBrush(fill_);
    p.drawRoundedRect(fromStart(this, 0, 0, w, height()), r, r);
  }

 private:
  double fraction_;
  QColor fill_;
};

class TickDisc : public QWidget {
 public:
  TickDisc() {
    setFixedSize(24, 24);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new LumoIcon(LumoGlyph::tickBold, 11, AppTheme::colors().gold, 2.6), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().ink);
    p.drawEllipse(QRectF(rect()));
  }
};

// The unassigned mark: twelve short strokes around a circle.
class DashedRing : public QWidget {
 public:
  DashedRing() { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(185, 179, 166), 1.2, Qt::SolidLine, Qt::FlatCap));
    const QRectF circle = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    // Qt counts arcs in sixteenths of a degree, and negative values run clockwise. Each step of 30
    // degrees draws 15 and leaves 15 blank, so twelve steps close the circle.
    for (int i = 0; i < 12; ++i) p.drawArc(circle, -i * 30 * 16, -15 * 16);
  }
};

QWidget* hairline() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("report-rule"));
  w->setFixedHeight(1);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, report_tint::rule());
  w->setPalette(pal);
  return w;
}

// A rounded panel painted behind its children.
class Panel : public QWidget {
 public:
  Panel(QColor fill, double radius, std::optional<QColor> border = std::nullopt)
      : fill_(fill), radius_(radius), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, a 1 pixel border lies on whole pixels instead of being smeared
    // over two and cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A 30 high chip leaves a 29 high box, so its radius of 15 falls to 14.5, a true half circle;
    // taller panels keep the radius they were given.
    const double r = std::min(radius_, box.height() / 2);
    p.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(box, r, r);
  }

 private:
  QColor fill_;
  double radius_;
  std::optional<QColor> border_;
};

// The ready count and "of N" on one baseline, scaled down together when the line is too narrow.
class BigLine : public QWidget {
 public:
  BigLine(QString number, QString ofTotal) : number_(std::move(number)), of_(std::move(ofTotal)) {
    setObjectName(QStringLiteral("report-hero-ready"));
    setProperty("text", number_);
    setFixedHeight(56);
    // Ignored lets the line get narrower than its natural width, which the scaling in paintEvent
    // then makes up for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    TextStyle big = AppType::style(600, 56, AppTheme::colors().inkText, 1.0, -2.24);
    big.tabularFigures = true;
    TextStyle small = AppType::style(500, 22, AppTheme::colors().muted, 1.0);
    small.tabularFigures = true;
    const QSizeF a = measureText(big, number_, 1e6, {.wrap = false});
    const QSizeF b = measureText(small, of_, 1e6, {.wrap = false});
    const double natural = a.width() + 10 + b.width();
    // The line only ever shrinks: 400 natural in 300 gives 0.75, while 200 in 300 stays at 1.
    const double scale = natural > width() && natural > 0 ? width() / natural : 1.0;
    const double baseline = QFontMetricsF(big.font).ascent() + (56 - a.height()) / 2;
    p.scale(scale, scale);
    const bool rtl = rtlOf(this);
    // Drawing happens in scaled units, so the usable width has to be divided back: 300 / 0.75 =
    // 400. Without this the mirrored texts, placed from the far edge, would land wrong.
    const double w = width() / scale;
    // Each top is the shared baseline less the font's ascent and half the difference between the
    // measured text height and the font's own height. That way two sizes with different line
    // heights still stand on one line.
    const double bigTop = baseline - QFontMetricsF(big.font).ascent() - (a.height() - QFontMetricsF(big.font).height()) / 2;
    const double smallTop = baseline - QFontMetricsF(small.font).ascent() - (b.height() - QFontMetricsF(small.font).height()) / 2;
    const QRectF first(rtl ? w - a.width() : 0, bigTop, a.width() + 1, a.height());
    const QRectF second(rtl ? w - a.width() - 10 - b.width() - 1 : a.width() + 10, smallTop, b.width() + 1, b.height());
    drawText(p, first, big, number_, {.wrap = false});
    drawText(p, second, small, of_, {.wrap = false});
  }

 private:
  QString number_;
  QString of_;
};

}  // namespace

// ---- Surfaces and lines ----

ReportSurface::ReportSurface(QWidget* child, double radius, std::optional<QColor> accent, QMargins pad, QWidget* parent)
    : QWidget(parent), radius_(radius), accent_(accent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(pad);
  l->setSpacing(0);
  l->addWidget(child);
  ShadowUnderlay::castSoft(this, radius, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.051), {0, 1}, 3, 0}});
}

// Fill, accent strip, then outline: the square 3 wide strip takes its rounded corners from the
// clip, and the outline comes last so it runs over the strip unbroken. The restore matters, as the
// clip would cut away the outer half of the outline.
void ReportSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, radius_, radius_);
  p.fillPath(shape, AppTheme::colors().surface);
  if (accent_) {
    p.save();
    p.setClipPath(shape);
    p.fillRect(fromStart(this, 0, 0, 3, height()), *accent_);
    p.restore();
  }
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.drawPath(shape);
}

ReportTickLine::ReportTickLine(const QString& text, QMargins inset, QWidget* parent) : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(inset);
  l->setSpacing(10);
  l->addWidget(new TickDisc, 0, Qt::AlignVCenter);
  l->addWidget(styled(text, 400, 15, AppTheme::colors().inkText), 1, Qt::AlignVCenter);
}

ReportWrap::ReportWrap(QList<QWidget*> children, int gapX, int gapY, QWidget* parent)
    : QWidget(parent), children_(std::move(children)), gapX_(gapX), gapY_(gapY) {
  // The list holds plain pointers; parenting hands ownership to Qt. No QLayout is involved, so
  // place() alone sets the children's geometry.
  for (QWidget* c : children_) c->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Walks the children from the start edge and breaks the line when the next one would pass the
// width. Measuring and placing share this code, so the reported height matches the layout. With
// width 100, gaps of 6 and chips 30 high and 40, 40 and 30 wide, the third would end at 92 + 30 =
// 122, so it moves to y 36 and the height is 66.
int ReportWrap::place(int width, bool apply) const {
  const bool rtl = rtlOf(this);
  int x = 0, y = 0, lineH = 0;
  for (QWidget* c : children_) {
    QSize s = c->sizeHint().expandedTo(c->minimumSize()).boundedTo(c->maximumSize());
    // A child wider than the whole line is cut to it, and the x > 0 test below keeps it from
    // opening a new line when it already stands first.
    s.setWidth(std::min(s.width(), width));
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += lineH + gapY_;
      lineH = 0;
    }
    // Narrowing can wrap a text onto more lines, so the height is asked again at the width the
    // child really gets.
    const int h = c->hasHeightForWidth() ? std::max(c->heightForWidth(s.width()), c->minimumHeight()) : s.height();
    if (apply) c->setGeometry(rtl ? width - x - s.width() : x, y, s.width(), h);
    x += s.width() + gapX_;
    lineH = std::max(lineH, h);
  }
  return children_.isEmpty() ? 0 : y + lineH;
}

int ReportWrap::heightForWidth(int width) const { return place(width, false); }
// The width is that of all children on one line. Each adds a gap, so one too many is taken off,
// and max covers the empty list, where that would go negative.
QSize ReportWrap::sizeHint() const {
  int w = 0;
  for (QWidget* c : children_) w += c->sizeHint().width() + gapX_;
  return {std::max(0, w - gapX_), heightForWidth(std::max(width(), 100))};
}
// A minimum width of 0 lets the widget get narrower than its line, which then wraps. The floor of
// 100 keeps a still unsized widget from reporting the height of one child per line.
QSize ReportWrap::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 100))}; }
void ReportWrap::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Layouts above do not always ask for the height at a width; holding it keeps every line shown.
  const int h = place(e->size().width(), true);
  // The held height also goes down again when a wider line needs fewer rows.
  if (minimumHeight() != h) setMinimumHeight(h);
}

// ---- What stands under a row ----

ReportWho::ReportWho(const AppLocalizations& t, const std::optional<QString>& who, const std::optional<QString>& extra,
                     bool extraRed, QWidget* parent)
    : QWidget(parent), unassigned_(!who || who->isEmpty()) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  // A missing name and an empty one both count as unassigned, so *who is read only where it holds
  // a name.
  if (unassigned_) {
    auto* ring = new DashedRing;
    ring->setObjectName(QStringLiteral("report-who-ring"));
    l->addWidget(ring, 0, Qt::AlignVCenter);
  } else {
    l->addWidget(new DraftPersonDisc(*who, 22), 0, Qt::AlignVCenter);
  }
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  line_ = styled(unassigned_ ? t.maintUnassigned() : *who, 400, 13, AppTheme::colors().muted);
  line_->setObjectName(QStringLiteral("report-who-name"));
  line_->setNoWrap(true);
  line->addWidget(line_, 0, Qt::AlignVCenter);
  if (extra) {
    auto* more = styled(QStringLiteral("  \u00b7  ") + *extra, extraRed ? 600 : 400, 13,
                        extraRed ? AppTheme::colors().danger : AppTheme::colors().muted);
    more->setObjectName(QStringLiteral("report-who-extra"));
    more->setNoWrap(true);
    line->addWidget(more, 0, Qt::AlignVCenter);
  }
  line->addStretch(1);
  l->addLayout(line, 1);
}

// The extra label exists only when an extra was given; otherwise findChild returns null and the
// name, or the unassigned word, stands alone. The separator is already part of the extra's text.
QString ReportWho::line() const {
  QString out = line_->text();
  if (auto* more = findChild<StyledText*>(QStringLiteral("report-who-extra"))) out += more->text();
  return out;
}

ReportQuote::ReportQuote(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(12, 8, 12, 8);
  // The quote marks are added here, so the text has to come without its own.
  auto* words = styled(QStringLiteral("\u201C") + text + QStringLiteral("\u201D"), 400, 14,
                       AppTheme::colors().darkGrey, false, 1.4);
  words->setObjectName(QStringLiteral("report-quote"));
  l->addWidget(words);
}

void ReportQuote::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 10, 10);
  p.fillPath(shape, report_tint::paper());
  p.setClipPath(shape);
  p.fillRect(fromStart(this, 0, 0, 2, height()), AppTheme::colors().danger);
}

namespace {

// The full width is the time taken: tan up to the usual time, red beyond it. A share of 0.75 on
// 200 puts the split at 150, with the marker from 149 to 151.
class OverBarTrack : public QWidget {
 public:
  explicit OverBarTrack(double share) : share_(share) {
    setObjectName(QStringLiteral("report-over-track"));
    setFixedHeight(8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = rtlOf(this);
    const double w = width();
    const double split = share_ * w;
    fillHalfRounded(p, fromStart(this, 0, 1, split, 6), 3, true, rtl, report_tint::usualTan());
    fillHalfRounded(p, fromStart(this, split, 1, w - split, 6), 3, false, rtl, AppTheme::colors().danger);
    // Keeps the 2 wide marker inside the bar: a split at 200 of 200 starts it at 198. The inner
    // max holds the upper bound at 0 for bars under 2 wide, as std::clamp is undefined when its
    // bounds cross.
    p.fillRect(fromStart(this, std::clamp(split - 1, 0.0, std::max(0.0, w - 2)), 0, 2, 8), AppTheme::colors().inkText);
  }

 private:
  double share_;
};

// Here the full width is the usual time, so the marker stands at the end and the red part shows
// how much of it was used. A share of 0.25 on 200 paints 50 red over the tan.
class ShortBarTrack : public QWidget {
 public:
  explicit ShortBarTrack(double share) : share_(share) {
    setObjectName(QStringLiteral("report-short-track"));
    setFixedHeight(8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool rtl = rtlOf(this);
    const double w = width();
    p.setBrush(report_tint::usualTan());
    p.drawRoundedRect(QRectF(0, 1, w, 6), 3, 3);
    if (share_ > 0) fillHalfRounded(p, fromStart(this, 0, 1, share_ * w, 6), 3, true, rtl, AppTheme::colors().danger);
    p.fillRect(fromStart(this, std::clamp(w - 2, 0.0, w), 0, 2, 8), AppTheme::colors().inkText);
  }

 private:
  double share_;
};

}  // namespace

// Usual time as a part of the time taken: 30 of 40 minutes gives 0.75, where an integer division
// would give 0. The floor of 0.05 keeps a sliver of tan even for 1 of 100, and with no time taken
// the bar is all tan.
double ReportOverBar::usualShare(int usualMinutes, int tookMinutes) {
  return tookMinutes > 0 ? std::clamp(double(usualMinutes) / tookMinutes, 0.05, 1.0) : 1.0;
}

ReportOverBar::ReportOverBar(int usualMinutes, int tookMinutes, const QString& usualLabel, const QString& overLabel,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("report-over-bar"));
  setProperty("share", usualShare(usualMinutes, tookMinutes));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(new OverBarTrack(usualShare(usualMinutes, tookMinutes)));
  // In a wrap the over label drops below the usual one when the two do not fit side by side.
  l->addWidget(new ReportWrap({styled(usualLabel, 400, 12, AppTheme::colors().muted),
                               styled(overLabel, 600, 12, AppTheme::colors().danger)},
                              12, 2));
}

// The reverse of usualShare, time taken over usual: 10 of 40 gives 0.25. A took of 0 still shows
// at 0.02, while a usual of 0 leaves nothing to compare with and gives 0.0, which paints no red.
double ReportShortBar::tookShare(int usualMinutes, int tookMinutes) {
  return usualMinutes > 0 ? std::clamp(double(tookMinutes) / usualMinutes, 0.02, 1.0) : 0.0;
}

ReportShortBar::ReportShortBar(int usualMinutes, int tookMinutes, const QString& label, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("report-short-bar"));
  setProperty("share", tookShare(usualMinutes, tookMinutes));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  l->addWidget(new ShortBarTrack(tookShare(usualMinutes, tookMinutes)));
  l->addWidget(styled(label, 600, 12, AppTheme::colors().danger));
}

ReportOccupancyChip::ReportOccupancyChip(const QString& label, QWidget* parent) : QWidget(parent) {
  setFixedHeight(24);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(8, 0, 8, 0);
  auto* s = styled(label, 600, 12, AppTheme::colors().deepBrass);
  s->setObjectName(QStringLiteral("report-occupancy"));
  s->setNoWrap(true);
  l->addWidget(s, 0, Qt::AlignCenter);
  // The fixed policy holds the chip at the width of its unwrapped label, so a layout with room to
  // spare does not stretch it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReportOccupancyChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(report_tint::sand());
  p.drawRoundedRect(QRectF(rect()), 7, 7);
}

ReportProgressLine::ReportProgressLine(const QString& label, const QString& trailing, double fraction, QWidget* parent)
    : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(14, 12, 14, 14);
  l->setSpacing(8);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(styled(label, 600, 13, AppTheme::colors().inkText), 1);
  line->addWidget(styled(trailing, 400, 13, AppTheme::colors().muted), 0);
  l->addLayout(line);
  l->addWidget(new FillBar(fraction, AppTheme::colors().accent, 6));
}

ReportPeopleChips::ReportPeopleChips(const QString& label, const QStringList& names, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(14, 12, 14, 12);
  l->setSpacing(8);
  auto* line = new QHBoxLayout;
  line->addWidget(styled(label, 600, 13, AppTheme::colors().inkText), 1);
  // Counts the entries as given: a name listed twice counts twice and gets two chips.
  auto* count = styled(QString::number(names.size()), 400, 13, AppTheme::colors().muted, true);
  count->setObjectName(QStringLiteral("report-chips-count"));
  line->addWidget(count);
  l->addLayout(line);
  QList<QWidget*> chips;
  for (const QString& name : names) {
    auto* chip = new Panel(report_tint::paper(), 15, AppTheme::colors().hairline);
    chip->setObjectName(QStringLiteral("report-person-chip"));
    chip->setFixedHeight(30);
    auto* cl = new QHBoxLayout(chip);
    cl->setContentsMargins(4, 0, 12, 0);
    cl->setSpacing(6);
    cl->addWidget(new DraftPersonDisc(name, 22), 0, Qt::AlignVCenter);
    auto* n = styled(name, 400, 13, AppTheme::colors().inkText);
    n->setNoWrap(true);
    cl->addWidget(n, 0, Qt::AlignVCenter);
    chips << chip;
  }
  l->addWidget(new ReportWrap(chips, 6, 6));
}

ReportInnerLabel::ReportInnerLabel(const QString& text, QMargins padding, QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(padding);
  l->addWidget(styled(text.toUpper(), 400, 11, AppTheme::colors().faint, false, {}, 1.32));
}

ReportLedger::ReportLedger(const QString& label, int value, bool inset, QWidget* parent) : QWidget(parent) {
  setFixedHeight(38);
  const QColor colour = inset ? AppTheme::colors().softInk : AppTheme::colors().inkText;
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(inset ? 10 : 14, 0, inset ? 10 : 14, 0);
  l->setSpacing(8);
  auto* name = styled(label, 400, 15, colour);
  name->setNoWrap(true);
  l->addWidget(name, 1, Qt::AlignVCenter);
  auto* number = styled(QString::number(value), inset ? 500 : 600, 15, colour, true);
  number->setObjectName(QStringLiteral("report-ledger-value"));
  l->addWidget(number, 0, Qt::AlignVCenter);
}

// The margins belong to the outer layout, so the panel's fill starts inside them, while the
// children lie edge to edge within the panel.
ReportInset::ReportInset(const QList<QWidget*>& children, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 4, 10, 12);
  auto* panel = new Panel(report_tint::paper(), 14);
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  for (QWidget* c : children) l->addWidget(c);
  outer->addWidget(panel);
}

ReportGroupLabel::ReportGroupLabel(const QString& text, QWidget* action, QWidget* parent) : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 24, 0, 10);
  l->addWidget(styled(text.toUpper(), 400, 12, AppTheme::colors().faint, false, {}, 1.68), 1, Qt::AlignVCenter);
  if (action) l->addWidget(action, 0, Qt::AlignVCenter);
}

// ---- Rows ----

PressFeedback* reportRow(const QString& key, const QString& title, const QList<QWidget*>& below, QWidget* trailing,
                         std::function<void()> onTap) {
  // The row is returned without a parent, so the caller must lay it out or delete it. The widgets
  // in below and trailing pass to it through the layouts, and trailing may be null.
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(14, 12, 6, 12);
  l->setSpacing(0);
  auto* words = new QVBoxLayout;
  words->setSpacing(6);
  auto* titleText = styled(title, 600, 16, AppTheme::colors().inkText, false, {}, -0.16);
  titleText->setObjectName(QStringLiteral("report-row-title"));
  titleText->setMaxLines(2);
  words->addWidget(titleText);
  for (QWidget* b : below) words->addWidget(b);
  l->addLayout(words, 1);
  if (trailing) {
    l->addSpacing(8);
    l->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  auto* chevron = new QWidget;
  chevron->setFixedWidth(28);
  auto* cl = new QVBoxLayout(chevron);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(new LumoIcon(LumoGlyph::chevronNext, 12, AppTheme::colors().faint), 0, Qt::AlignCenter);
  l->addWidget(chevron, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(w, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

PersonProgressRow::PersonProgressRow(const QString& key, const QString& name, int done, int total,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
  // Unfinished rows stand out by a bold name and accent colours. With 0 of 0, done is not below
  // total, so the row takes the finished look while its bar stays empty.
  const bool unfinished = done < total;
  auto* w = new QWidget;
  w->setFixedHeight(48);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(14, 0, 14, 0);
  l->setSpacing(0);
  l->addWidget(new DraftPersonDisc(name, 22), 0, Qt::AlignVCenter);
  l->addSpacing(10);
  auto* nm = styled(name, unfinished ? 600 : 400, 14, AppTheme::colors().inkText);
  nm->setNoWrap(true);
  l->addWidget(nm, 1, Qt::AlignVCenter);
  l->addSpacing(8);
  // The total is tested first to avoid dividing by zero. 3 of 8 gives 0.375, so 28.5 of the 76 are
  // filled.
  auto* bar = new FillBar(total > 0 ? double(done) / total : 0, unfinished ? AppTheme::colors().accent : AppTheme::colors().ink, 5);
  bar->setObjectName(QStringLiteral("report-progress-bar"));
  bar->setFixedWidth(76);
  l->addWidget(bar, 0, Qt::AlignVCenter);
  l->addSpacing(10);
  auto* n = styled(QStringLiteral("%1/%2").arg(done).arg(total), 600, 14,
                   unfinished ? AppTheme::colors().deepBrass : AppTheme::colors().inkText, true);
  n->setObjectName(QStringLiteral("report-progress-count"));
  // The fixed 40 here and 76 on the bar line the columns up from row to row, so a long count such
  // as 120/120 has to shrink instead of pushing the bar.
  n->setFixedWidth(40);
  n->setShrinkToFit(true);
  n->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  l->addWidget(n, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(w, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(press);
}

// ---- Tiles ----

ReportTileGrid::ReportTileGrid(const QList<ReportTileData>& tiles, std::function<void(const QString&)> onOpen,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("report-tiles"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  // Tiles fill two columns in reading order: index 3 goes to row 1, column 1. labels_ must keep
  // the same order, since labelHeight finds a row's labels by the same arithmetic.
  for (int i = 0; i < tiles.size(); ++i) {
    const ReportTileData& tile = tiles[i];
    auto* inner = new QWidget;
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(4);
    auto* topLine = new QHBoxLayout;
    topLine->addWidget(new LumoIcon(tile.glyph, 18, AppTheme::colors().accent), 0, Qt::AlignVCenter);
    topLine->addStretch(1);
    topLine->addWidget(new LumoIcon(LumoGlyph::chevronNext, 12, AppTheme::colors().faint), 0, Qt::AlignVCenter);
    il->addLayout(topLine);
    const QColor countColour = tile.alert && tile.count > 0 ? AppTheme::colors().danger : AppTheme::colors().inkText;
    auto* count = styled(QString::number(tile.count), 600, 30, countColour, true, 1.1, -0.6);
    count->setProperty("colour", countColour);
    count->setObjectName(QStringLiteral("report-tile-count-") + tile.sectionKey);
    il->addWidget(count);
    auto* label = styled(tile.label, 400, 13, AppTheme::colors().softInk, false, 1.3);
    label->setObjectName(QStringLiteral("report-tile-label-") + tile.sectionKey);
    label->setMaxLines(3);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    il->addWidget(label);
    labels_ << label;
    auto* press = new PressFeedback(new ReportSurface(inner, 16, std::nullopt, QMargins(14, 12, 12, 12)), PressKind::card);
    press->setObjectName(QStringLiteral("report-tile-") + tile.sectionKey);
    // The key is copied because tile refers into the caller's list, which may be gone by the time
    // of a tap.
    const QString key = tile.sectionKey;
    press->setOnTap([onOpen, key] { if (onOpen) onOpen(key); });
    grid->addWidget(press, i / 2, i % 2);
  }
  // Equal stretch gives both columns the same width, which labelHeight takes for granted.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
}

// Gives the height the taller label of a row needs. At 370 wide a column is 180 and its text 154.
// The std::min in the loop covers a last row with one tile: of five tiles, row 2 has only index 4.
int ReportTileGrid::labelHeight(int row, int width) const {
  // Two columns 10 apart, less the tile's 14 + 12 of inner padding.
  const int labelWidth = std::max(1, (width - 10) / 2 - 26);
  int h = 0;
  for (int i = row * 2; i < std::min<int>(row * 2 + 2, labels_.size()); ++i)
    h = std::max(h, labels_[i]->heightForWidth(labelWidth));
  return h;
}

void ReportTileGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Labels wrap differently as the width changes, so each resize fits them anew. Both labels of a
  // row get the same fixed height, which keeps neighbouring tiles level when one label needs more
  // lines.
  for (int row = 0; row * 2 < labels_.size(); ++row) {
    const int h = labelHeight(row, e->size().width());
    for (int i = row * 2; i < std::min<int>(row * 2 + 2, labels_.size()); ++i) labels_[i]->setFixedHeight(h);
  }
}

// ---- Cards ----

QColor ReportCard::countColour(bool countAlert, int count) {
  // Red needs both the alert flag and a count above 0, so an alert card with nothing to count
  // stays grey.
  return countAlert && count > 0 ? AppTheme::colors().danger : AppTheme::colors().darkGrey;
}

ReportCard::ReportCard(const AppLocalizations& t, ReportCardOptions o, QWidget* parent) : QWidget(parent) {
  auto* inner = new QWidget;
  auto* il = new QVBoxLayout(inner);
  il->setContentsMargins(0, 0, 0, 0);
  il->setSpacing(0);

  auto* head = new QWidget;
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(14, 12, 10, 12);
  hl->setSpacing(12);
  hl->addWidget(new DraftWell(o.glyph, 36), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(styled(o.title, 600, 17, AppTheme::colors().inkText, false, {}, -0.17));
  // An open card shows a subtitle only if it was given one, while a folded card falls back to the
  // folded wording and so has a line in any case.
  const std::optional<QString> sub = o.open ? o.subtitle : std::optional(o.subtitle.value_or(t.reportFolded()));
  if (sub) {
    auto* s = styled(*sub, 400, 13, AppTheme::colors().muted);
    s->setObjectName(QStringLiteral("report-subtitle-") + o.sectionKey);
    words->addWidget(s);
  }
  hl->addLayout(words, 1);
  if (o.count) {
    auto* n = styled(QString::number(*o.count), 600, 15, countColour(o.countAlert, *o.count), true);
    n->setObjectName(QStringLiteral("report-count-") + o.sectionKey);
    n->setProperty("colour", countColour(o.countAlert, *o.count));
    hl->addWidget(n, 0, Qt::AlignVCenter);
  }
  auto* chevron = new FoldChevron(o.open);
  // The chevron lets mouse events through, so a tap on it counts as a tap on the header, and it
  // adds no keyboard stop of its own.
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  chevron->setFocusPolicy(Qt::NoFocus);
  hl->addWidget(chevron, 0, Qt::AlignVCenter);
  auto* headTap = new PressFeedback(head, PressKind::row);
  headTap->setObjectName(QStringLiteral("report-fold-") + o.sectionKey);
  headTap->setAccessibleName(o.title);
  setAccessibleRole(headTap, QAccessible::Button);
  headTap->setOnTap([toggle = o.onToggle] {
    AppHaptics::tick();
    if (toggle) toggle();
  });
  il->addWidget(headTap);

  // A folded card that animates still needs its body, since there must be something to slide shut.
  if (o.open || o.animate) {
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    for (QWidget* piece : o.lead) {
      bl->addWidget(hairline());
      bl->addWidget(piece);
    }
    // The empty line is left out when lead pieces are there, even with no rows.
    if (o.rows.isEmpty() && o.lead.isEmpty() && o.emptyLine) {
      bl->addWidget(hairline());
      bl->addWidget(new ReportTickLine(*o.emptyLine, QMargins(14, 14, 14, 14)));
    }
    // With a limit of 5, eight rows show five and the button, while exactly five show no button.
    const bool all = o.showingAll || o.rows.size() <= o.limit;
    for (int i = 0; i < o.rows.size(); ++i) {
      if (!all && i >= o.limit) {
        // Rows past the limit have no parent yet, so nothing else would free them. Their entries
        // stay in the list and must not be read again; size() still counts them, so the button
        // below can name the full number.
        delete o.rows[i];
        continue;
      }
      bl->addWidget(hairline());
      bl->addWidget(o.rows[i]);
    }
    if (!all) {
      bl->addWidget(hairline());
      auto* more = new QWidget;
      more->setFixedHeight(52);
      auto* ml = new QHBoxLayout(more);
      ml->setSpacing(6);
      ml->addStretch(1);
      ml->addWidget(styled(o.showAllLabel.value_or(t.reportShowAll(o.rows.size())), 600, 14, AppTheme::colors().deepBrass),
                    0, Qt::AlignVCenter);
      ml->addWidget(new LumoIcon(LumoGlyph::chevronNext, 11, AppTheme::colors().deepBrass), 0, Qt::AlignVCenter);
      ml->addStretch(1);
      auto* moreTap = new PressFeedback(more, PressKind::row);
      moreTap->setObjectName(QStringLiteral("report-show-all-") + o.sectionKey);
      moreTap->setOnTap([showAll = o.onShowAll] {
        AppHaptics::tick();
        if (showAll) showAll();
      });
      bl->addWidget(moreTap);
    }
    if (o.animate) {
      // The body starts in the opposite state and gets the wanted one on the next turn of the
      // event loop, so the slide runs from old to new. With fold as the timer's context, the call
      // is dropped if the card is destroyed first.
      auto* fold = new FoldBody(!o.open, body);
      fold->setObjectName(QStringLiteral("report-body-") + o.sectionKey);
      il->addWidget(fold);
      QTimer::singleShot(0, fold, [fold, open = o.open] { fold->setOpen(open); });
    } else {
      il->addWidget(body);
    }
  } else {
    // No layout took these widgets over, so they would leak if the folded card did not delete
    // them.
    qDeleteAll(o.rows);
    qDeleteAll(o.lead);
  }
  // A missing count is taken as 0, so the accent strip shows only beside a count above 0.
  const bool accentOn = o.accent && o.count.value_or(0) > 0;
  auto* surface = new ReportSurface(inner, 18, accentOn ? o.accent : std::nullopt);
  surface->setObjectName(QStringLiteral("report-surface-") + o.sectionKey);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(surface);
}

// ---- The verdict ----

QColor ReportHero::barColour(int ready, int total) {
  // Ink marks a full result such as 5 of 5. The test for at least 1 keeps 0 of 0 in the accent
  // colour, where ready == total alone would pass.
  return total >= 1 && ready == total ? AppTheme::colors().ink : AppTheme::colors().accent;
}

ReportHero::ReportHero(const AppLocalizations& t, const ReportHeroOptions& o, QWidget* parent) : QWidget(parent) {
  auto* hero = new QWidget;
  auto* h = new QVBoxLayout(hero);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* eyebrow = styled(t.reportFlatsReadyEyebrow().toUpper(), 600, 12, AppTheme::colors().deepBrass, false, {}, 1.44);
  // Holding the heading at its natural width makes a long note give way instead.
  eyebrow->setMinimumWidth(eyebrow->sizeHint().width());
  top->addWidget(eyebrow, 1, Qt::AlignVCenter);
  if (o.note) {
    top->addStretch(1);
    auto* note = styled(*o.note, 400, 13, AppTheme::colors().muted);
    note->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    note->setObjectName(QStringLiteral("report-buildings-note"));
    top->addWidget(note, 3, Qt::AlignVCenter);
  }
  h->addLayout(top);
  h->addWidget(new BigLine(QString::number(o.ready), t.reportOfTotal(o.total)));
  auto* bar = new FillBar(o.total > 0 ? double(o.ready) / o.total : 0, barColour(o.ready, o.total), 8);
  bar->setObjectName(QStringLiteral("report-hero-bar"));
  bar->setProperty("fill", barColour(o.ready, o.total));
  h->addWidget(bar);
  // Number and words are one widget, so the wrap below can break only between the two counts, not
  // between a number and its words.
  auto count = [&](int n, const QString& words) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(styled(QString::number(n), 600, 13, AppTheme::colors().inkText, true));
    l->addWidget(styled(words, 400, 13, AppTheme::colors().muted));
    return w;
  };
  h->addWidget(new ReportWrap({count(o.inProgress, t.reportInProgress()), count(o.notStarted, t.reportNotStarted())}, 16, 4));
  if (o.allClear) h->addWidget(new ReportTickLine(t.reportAllClear()));
  // The action may be null; if given, the layout makes it a child of the verdict panel, which then
  // owns it.
  if (o.action) h->addWidget(o.action, 0, Qt::AlignLeading);
  auto* surface = new ReportSurface(hero, 22, std::nullopt, QMargins(18, 18, 18, 18));
  surface->setObjectName(QStringLiteral("report-verdict"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(surface);
}

}  // namespace app
