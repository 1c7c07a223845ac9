/*
 * A sheet widget laid over a host widget, with its height kept as one fraction of the host's
 * height. Content, drags and animations all end in a new fraction, which is clamped and then
 * turned into pixel geometry for the sheet, the floating controls and the credit together. New
 * content or a new host size queues a single fit that works out the resting fraction, and
 * releasing a drag settles on the nearest snap size. The sheet's header measures its own texts to
 * decide whether its trailing chip stands beside them or below.
 */
#include "app/features/tracking/ui/widgets/map_sheet.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// The strip above the scroll area, where the handle is painted and a press reaches the sheet
// itself instead of the list.
constexpr int kHandleRoom = 22;
constexpr int kSidePad = 16;
constexpr int kRadius = 22;
constexpr int kSideInset = 12;
}  // namespace

// Seconds are cut off, not rounded: 59 min 59 s gives 59 minutes, and 61 minutes give 61 / 60 = 1
// hour and 61 % 60 = 1 minute. Zero and negative durations take the under-a-minute text.
QString shortDuration(std::chrono::microseconds duration, const AppLocalizations& t) {
  const qint64 m = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
  if (m < 1) return t.routeUnderMinute();
  if (m < 60) return t.durationShortMinutes(int(m));
  return t.durationShort(int(m / 60), int(m % 60));
}

// The controls and the credit become children of the host, not of the sheet, because they stand
// outside the sheet's rectangle and a child would be clipped there. place() uses the credit and
// the scroll area without a check, so both must exist before its first call.
MapSheet::MapSheet(QWidget* host, QWidget* controls, const QString& attribution)
    : QWidget(host), host_(host), controls_(controls) {
  setObjectName(QStringLiteral("map-sheet"));
  setAttribute(Qt::WA_StyledBackground, false);
  // setParent() hides a widget; place() shows the controls again through setVisible().
  if (controls_) controls_->setParent(host);
  attribution_ = new MapAttribution(attribution, host);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  column_ = new QWidget;
  column_->setAutoFillBackground(false);
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(kSidePad, 0, kSidePad, 16);
  columnLayout_->setSpacing(12);
  scroll_->setWidget(column_);
  anim_ = new QVariantAnimation(this);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setExtent(v.toDouble()); });
  host->installEventFilter(this);
  place();
  // Shown with the host, also when the host is on screen already.
  attribution_->show();
  show();
}

void MapSheet::setContent(QWidget* header, QWidget* body) {
  // A part handed again stays where it is (the live map keeps its search field).
  if (header_ && header_ != header) header_->deleteLater();
  // deleteLater() leaves the old part in the layout until the event loop runs again.
  // contentHeight() asks only header_ and body_, so a part on its way out adds nothing to the fit.
  if (body_ && body_ != body) body_->deleteLater();
  const bool newHeader = header != header_;
  const bool newBody = body != body_;
  header_ = header;
  body_ = body;
  // Index 0 keeps the header on top even when only the header is replaced and the body is already
  // in the column.
  if (header_ && newHeader) columnLayout_->insertWidget(0, header_);
  if (body_ && newBody) columnLayout_->addWidget(body_);
  scheduleFit();
}

void MapSheet::setHoldSize(bool hold) {
  // Only the change from held to free asks for an animated fit; passing false to a sheet that is
  // not held just queues a plain one.
  if (hold_ && !hold) animateNextFit_ = true;
  hold_ = hold;
  scheduleFit();
}

void MapSheet::setMaxWidth(std::optional<int> width) {
  if (width == maxWidth_) return;
  maxWidth_ = width;
  place();
  scheduleFit();
}

void MapSheet::raiseSheet() {
  if (extent_ >= kLargest - 0.01) return;
  animateTo(kLargest);
}

void MapSheet::jumpTo(double e) {
  anim_->stop();
  setExtent(e);
}

// With 1000 px of room, 300 px of content gives 0.3, 100 px is lifted to 0.16 and 600 px is cut to
// 0.42, after which the content scrolls. A host without height gets the default rest and no
// division by zero.
double MapSheet::openFraction(double contentHeight, double availableHeight) {
  if (availableHeight <= 0) return kRest;
  return std::clamp(contentHeight / availableHeight, kSmallest, kRest);
}

// A rest clamped to 0.16 equals kSmallest exactly, so unique() leaves two stops, 0.16 and 0.9. The
// list has to be sorted first, since unique() compares neighbours only.
QList<double> MapSheet::snapSizes() const {
  QList<double> sizes{kSmallest, rest_.value_or(kRest), kLargest};
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

// The 0.08 is slack above the rest: with a rest of 0.30 the controls stay until the sheet passes
// 0.38.
bool MapSheet::controlsShown() const { return extent_ <= rest_.value_or(kRest) + 0.08; }

// Height the sheet needs to show everything without scrolling. The 16 is the column's bottom
// margin set in the constructor and must change with it. A header of 50 and a body of 200 need 22
// + 16 + 250 + 12 = 300.
double MapSheet::contentHeight() const {
  const int w = std::max(1, width() - 2 * kSidePad);
  double h = kHandleRoom + 16;
  int parts = 0;
  for (QWidget* part : {header_, body_}) {
    if (!part) continue;
    h += part->hasHeightForWidth() ? part->heightForWidth(w)
                                   : std::max({part->sizeHint().height(), part->minimumSizeHint().height(),
                                               part->minimumHeight()});
    ++parts;
  }
  if (parts == 2) h += columnLayout_->spacing();
  return h;
}

// Several changes in one turn of the event loop share one fit. The flag is cleared before fit()
// runs, so a change made during the fit can queue another.
void MapSheet::scheduleFit() {
  if (fitQueued_) return;
  fitQueued_ = true;
  QPointer<MapSheet> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->fitQueued_ = false;
    self->fit();
  });
}

void MapSheet::fit() {
  // While held, rest_ and animateNextFit_ stay as they are, so the fit after the release still
  // knows that it should animate.
  if (!host_ || hold_) return;
  const int available = host_->height();
  if (available <= 0 || (!header_ && !body_)) return;
  const double fraction = openFraction(contentHeight(), available);
  // A rest that moved by less than 0.005 (4 px of 800) in an unchanged host leaves the sheet
  // alone, so a refresh of the list does not pull it away from where the user dragged it.
  if (rest_ && std::abs(fraction - *rest_) < 0.005 && available == lastHeight_) {
    animateNextFit_ = false;
    return;
  }
  lastHeight_ = available;
  rest_ = fraction;
  if (animateNextFit_) {
    animateNextFit_ = false;
    animateTo(fraction);
  } else {
    jumpTo(fraction);
  }
}

// Starts from the current extent, so a new target given in the middle of a movement continues
// without a jump. Each step comes back through setExtent().
void MapSheet::animateTo(double e) {
  anim_->stop();
  anim_->setDuration(PobiMotion::of(this).resize);
  anim_->setStartValue(extent_);
  anim_->setEndValue(e);
  anim_->start();
}

// Drags, jumps and animation steps all pass this clamp, which keeps extent_ between 0.16 and 0.9.
void MapSheet::setExtent(double e) {
  extent_ = std::clamp(e, kSmallest, kLargest);
  place();
}

// Turns extent_ into pixels: 0.42 of an 800 px host is a 336 px sheet whose top edge is at 464. It
// reads only current state, so it can be called again after any change of size, extent or text
// direction.
void MapSheet::place() {
  if (!host_) return;
  const int H = host_->height();
  const int W = host_->width();
  const int h = int(std::round(H * extent_));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // A narrower sheet stands at the start edge; the controls then keep the map's end corner.
  const bool narrow = maxWidth_ && W > *maxWidth_ + 2 * kSideInset;
  const int sw = narrow ? *maxWidth_ : W;
  const int sx = narrow ? (rtl ? W - kSideInset - sw : kSideInset) : 0;
  setGeometry(sx, H - h, sw, h);
  scroll_->setGeometry(0, kHandleRoom, sw, std::max(0, h - kHandleRoom));
  if (controls_) {
    const QSize s = controls_->sizeHint();
    const int x = rtl ? 12 : W - s.width() - 12;
    controls_->setGeometry(x, narrow ? H - 12 - s.height() : H - h - 12 - s.height(), s.width(), s.height());
    // Beside a narrow sheet the controls have a corner of their own and stay visible; above a
    // full-width sheet they go once it is pulled well past its rest.
    controls_->setVisible(narrow || controlsShown());
    controls_->raise();
  }
  const QSize a(std::min(sw - 24, attribution_->sizeHint().width()), attribution_->sizeHint().height());
  attribution_->setGeometry(rtl ? sx + sw - 12 - a.width() : sx + 12, H - h - 4 - a.height(), a.width(), a.height());
  attribution_->raise();
  // Raised last, so the sheet covers the controls and the credit where they overlap.
  raise();
}

// The geometry follows the host at once, while the fit waits for the queue, because the same
// content is a different fraction of a new height. The event is only observed and still reaches
// the host.
bool MapSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) {
    place();
    scheduleFit();
  }
  return QWidget::eventFilter(watched, event);
}

void MapSheet::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A language read the other way puts the sheet, its controls and the credit on the other sides.
  if (event->type() == QEvent::LayoutDirectionChange) place();
}

void MapSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  QPainterPath path;
  // The shape reaches one corner radius below the widget, so its lower round corners are clipped
  // away and only the top ones show.
  const QRectF r = QRectF(rect()).adjusted(0, 0, 0, kRadius);
  path.addRoundedRect(r, kRadius, kRadius);
  p.setPen(QPen(c.hairline, 1));
  p.setBrush(c.glassCream);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(c.strongHairline);
  p.drawRoundedRect(QRectF(width() / 2.0 - 20, 8, 40, 5), 2.5, 2.5);
}

void MapSheet::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Global coordinates are needed because the sheet moves under the pointer; a local y would shift
  // with each step of the drag.
  dragFrom_ = e->globalPosition().y();
  dragExtent_ = extent_;
  anim_->stop();
}

void MapSheet::mouseMoveEvent(QMouseEvent* e) {
  if (!dragFrom_ || !host_ || host_->height() <= 0) return;
  // Measured from the start of the drag, so rounding does not add up: 80 px upwards in an 800 px
  // host adds 0.1.
  setExtent(dragExtent_ + (*dragFrom_ - e->globalPosition().y()) / host_->height());
}

void MapSheet::mouseReleaseEvent(QMouseEvent*) {
  if (!dragFrom_) return;
  dragFrom_.reset();
  const QList<double> sizes = snapSizes();
  double best = sizes.first();
  // With a rest of 0.42, a release at 0.60 goes back to 0.42 (0.18 against 0.30) and one at 0.70
  // goes up to 0.9. On a tie the smaller size wins, as the list ascends and the comparison is
  // strict.
  for (double s : sizes)
    if (std::abs(s - extent_) < std::abs(best - extent_)) best = s;
  animateTo(best);
}

// --------------------------------------------------------------------------------------------------

MapSheetHeader::MapSheetHeader(const QString& number, const QString& unit, std::optional<QString> line,
                               QWidget* trailing, std::optional<QString> trailingText, double trailingSize,
                               QWidget* parent)
    : QWidget(parent), trailing_(trailing) {
  setObjectName(QStringLiteral("map-sheet-header"));
  const AppColorRoles& c = AppTheme::colors();
  column_ = new QWidget(this);
  auto* col = new QVBoxLayout(column_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  const TextStyle big = AppType::style(700, 30, c.inkText, 1.1);
  const TextStyle small = AppType::style(500, 15, c.muted);
  auto* n = new StyledText(number, [big] { return big; });
  n->setObjectName(QStringLiteral("map-sheet-number"));
  n->setNoWrap(true);
  auto* u = new StyledText(unit, [small] { return small; });
  row->addWidget(n, 0, Qt::AlignBottom);
  row->addWidget(u, 1, Qt::AlignBottom);
  col->addLayout(row);
  // The width the first row needs unwrapped; the 8 is the row's spacing from above. The chip's
  // place is decided against this width, not against the wrapped column.
  headerWidth_ = textWidth(big, number) + 8 + textWidth(small, unit);
  if (line) {
    const TextStyle ls = AppType::style(400, 13, c.muted);
    auto* l = new StyledText(*line, [ls] { return ls; });
    l->setObjectName(QStringLiteral("map-sheet-line"));
    col->addWidget(l);
    headerWidth_ = std::max(headerWidth_, textWidth(ls, *line));
  }
  underMark_ = new QWidget(this);
  underMark_->hide();
  if (trailing_) {
    trailing_->setParent(this);
    chipWidth_ = trailingText ? MapStatusChip::widthOf(this, *trailingText, trailingSize) : trailing_->sizeHint().width();
  }
  // Gives a usable layout before the first resize, at the same 320 that sizeHint() assumes.
  arrange(320);
}

void MapSheetHeader::arrange(int width) {
  // With texts of 200 and a chip of 90, 200 + 10 + 90 = 300 fits in 320 and the chip stays beside
  // them; a chip of 115 needs 325 and goes below.
  under_ = trailing_ && headerWidth_ + 10 + chipWidth_ > width;
  const int chipW = trailing_ ? int(std::ceil(chipWidth_)) : 0;
  const int chipH = trailing_ ? trailing_->sizeHint().height() : 0;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int colW = trailing_ && !under_ ? width - chipW - 10 : width;
  const int colH = column_->layout()->hasHeightForWidth() ? column_->layout()->heightForWidth(colW)
                                                          : column_->sizeHint().height();
  column_->setGeometry(rtl ? width - colW : 0, 0, colW, colH);
  if (trailing_) {
    // The chip keeps its own key; a mark says where it went.
    underMark_->setObjectName(under_ ? QStringLiteral("map-sheet-trailing-under") : QString());
    const int x = rtl ? 0 : width - chipW;
    // Below the texts the chip keeps a gap of 8; beside them its bottom edge lines up with theirs.
    const int y = under_ ? colH + 8 : colH - chipH;
    trailing_->setGeometry(x, y, chipW, chipH);
  }
}

// Repeats the decision and the sums of arrange() for a width not applied yet. The two must stay in
// step, or the sheet reserves a height that differs from the drawn one.
int MapSheetHeader::heightForWidth(int w) const {
  const bool under = trailing_ && headerWidth_ + 10 + chipWidth_ > w;
  const int colW = trailing_ && !under ? w - int(std::ceil(chipWidth_)) - 10 : w;
  const int colH = column_->layout()->hasHeightForWidth() ? column_->layout()->heightForWidth(colW)
                                                          : column_->sizeHint().height();
  return under ? colH + 8 + trailing_->sizeHint().height() : colH;
}

QSize MapSheetHeader::sizeHint() const { return {320, heightForWidth(320)}; }

void MapSheetHeader::resizeEvent(QResizeEvent*) { arrange(width()); }

}  // namespace app
