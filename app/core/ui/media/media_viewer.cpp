/*
 * Opens a widget as a named full-window dialog route and supplies the frame it can sit in.
 * pushMediaViewer hands the viewer to the navigator and stays suspended until the push completes;
 * the close disc and Escape end the route through closeMediaViewer, which finds it from a widget
 * inside it. MediaViewerShell stacks the discs and the caption strip over the content and can
 * follow a drag spring: a new offset moves the content, and the fade worked out from it thins the
 * black page and the caption and at last hides the discs.
 */
#include "app/core/ui/media/media_viewer.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace M = ViewerMetrics;

namespace {

// Opening, closing and isInMediaViewer recognise a viewer by this route name, so a viewer pushed
// under another name would not be found or closed by them.
const QString kViewerRoute = QStringLiteral("media-viewer");

// The caption strip: white text on black at 54 %, centred, at most two lines.
class CaptionStrip : public QWidget {
 public:
  explicit CaptionStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("media-caption"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    update();
  }
  // The height follows the wrapped text, so it has to be asked again when the width or the text
  // changes. A strip 360 wide leaves 340 for the words; if they measure 35.1 high, the result is
  // 36 + 20 = 56. Rounding up keeps the last line from being cut.
  [[nodiscard]] int heightFor(int width) const {
    const QSizeF size = measureText(style(), text_, width - 2 * M::kCaptionPadding, {.maxLines = 2});
    return int(std::ceil(size.height())) + 2 * M::kCaptionPadding;
  }
  void setOpacity(double o) {
    opacity_ = o;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The painter's opacity multiplies the fill's own alpha, so the strip and its words fade
    // together: at 0.5 the 54 % black shows at 27 %.
    p.setOpacity(opacity_);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * M::kCaptionOpacity)));
    drawText(p, QRectF(rect()).adjusted(M::kCaptionPadding, M::kCaptionPadding, -M::kCaptionPadding, -M::kCaptionPadding),
             style(), text_, {.align = Qt::AlignHCenter | Qt::AlignTop, .maxLines = 2});
  }

 private:
  static TextStyle style() { return AppType::style(500, M::kCaptionText, QColor(Qt::white), 1.35); }
  QString text_;
  double opacity_ = 1;
};

}  // namespace

// ---- opening

bool isInMediaViewer(const QWidget* w) {
  const pobi::Route* route = pobi::Route::of(w);
  return route && route->name() == kViewerRoute;
}

void closeMediaViewer(QWidget* w) {
  pobi::Route* route = pobi::Route::of(w);
  // A route that is no longer active is left alone, so a second Escape or click during closing
  // does not remove it again.
  if (!route || route->name() != kViewerRoute || !route->isActive()) return;
  route->navigator()->removeRoute(route);
}

// Takes charge of `viewer` in every case: it is either pushed or deleted here, so a caller must
// not touch it after a refusal. Without a navigator around `context` the call ends at once and the
// viewer goes too.
QCoro::Task<void> pushMediaViewer(QWidget* context, QWidget* viewer, bool seeThrough) {
  pobi::Navigator* nav = pobi::Navigator::maybeOf(context, true);
  if (!nav) {
    delete viewer;
    co_return;
  }
  // A viewer on top: only that viewer itself may open another (the gallery opens the video viewer).
  if (pobi::Route* top = nav->top(); top && top->name() == kViewerRoute && pobi::Route::of(context) != top) {
    delete viewer;
    co_return;
  }
  // Set before the push, so the property can already be read when the route first shows the
  // viewer.
  viewer->setProperty("seeThrough", seeThrough);
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Dialog;
  options.name = kViewerRoute;
  options.dismissible = false;  // Escape and the close disc close it; there is no barrier to tap
  options.opener = context;
  options.place = [](const QSize& area, QWidget*) { return QRect(QPoint(0, 0), area); };
  // The barrier is fully transparent because the shell paints the black itself; a dark barrier
  // would stay behind when a drag fades the shell.
  options.barrier = QColor(0, 0, 0, 0);
  co_await nav->push(viewer, options);
}

// ---- the discs

ViewerDisc::ViewerDisc(LumoGlyph glyph, const QString& name, const QString& tip, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
  setObjectName(name);
  setToolTip(tip);
  setAccessibleName(tip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

QSize ViewerDisc::sizeHint() const { return {int(M::kDisc), int(M::kDisc)}; }

// A repeated value returns early. The spinner is built at the first busy state and then only shown
// or hidden, and the disc is disabled meanwhile, so a second click cannot start the action again.
void ViewerDisc::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  setEnabled(!busy);
  if (busy && !spinner_) {
    spinner_ = new PatientBusy({.spinnerSize = M::kBusy, .color = QColor(Qt::white), .showWords = false}, this);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->adjustSize();
    // Centres the spinner by hand, as no layout manages the disc: one 20 wide in the 44 wide disc
    // lands at 12.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
  }
  if (spinner_) spinner_->setVisible(busy);
  update();
}

void ViewerDisc::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}
void ViewerDisc::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void ViewerDisc::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, int(255 * std::min(1.0, M::kDiscOpacity + (hover_ ? 0.15 : 0)))));
  p.drawEllipse(r);
  // The glyph is left out while busy because the spinner child stands in the same place.
  if (!busy_) LumoIcon::paint(p, r, glyph_, QColor(Qt::white), M::kDiscGlyph, {}, layoutDirection());
  paintFocusRing(p, this, r, r.width() / 2);
}

// ---- words and ring

namespace {

class ViewerTextButton : public QAbstractButton {
 public:
  ViewerTextButton(const QString& name, const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(name);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  [[nodiscard]] QSize sizeHint() const override {
    const QSizeF s = measureText(style(), text(), 400, {.wrap = false});
    return {int(std::ceil(s.width())) + 32, int(M::kDisc)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 30));
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    drawText(p, r, style(), text(), {.align = Qt::AlignCenter, .wrap = false});
    paintFocusRing(p, this, r, r.height() / 2);
  }
  // Nothing is stored on enter or leave: paintEvent asks underMouse(), so these two need only ask
  // for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  static TextStyle style() { return AppType::style(600, 15, QColor(Qt::white), 1.2); }
};

TextStyle wordsStyle() { return AppType::style(500, 15, QColor(255, 255, 255, int(255 * M::kMutedText)), 1.4); }

}  // namespace

ViewerWords::ViewerWords(const QString& name, const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setObjectName(name);
  setAccessibleName(text);
}

void ViewerWords::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  update();
}

QAbstractButton* ViewerWords::addButton(const QString& name, const QString& label, std::function<void()> onTap) {
  button_ = new ViewerTextButton(name, label, this);
  connect(button_, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  // Adding a button does not resize this widget, so the placement is run by hand. The handler
  // ignores its event, which is why null will do.
  resizeEvent(nullptr);
  return button_;
}

void ViewerWords::resizeEvent(QResizeEvent*) {
  if (!button_) return;
  const QSize b = button_->sizeHint();
  // Measured with the same style and width as in paintEvent, 24 px of margin on each side, so the
  // button's place follows the real height of the painted text. The max keeps a widget narrower
  // than 48 from asking for a negative width.
  const double textH = measureText(wordsStyle(), text_, std::max(0, width() - 48)).height();
  button_->setGeometry((width() - b.width()) / 2, int((height() + textH) / 2) + 8, b.width(), b.height());
}

void ViewerWords::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double textH = measureText(wordsStyle(), text_, std::max(0, width() - 48)).height();
  // With a button the text moves up by half of the disc height plus the gap, (44 + 8) / 2 = 26 px,
  // to make room below it.
  const double shift = button_ ? (M::kDisc + 8) / 2 : 0;
  drawText(p, QRectF(24, (height() - textH) / 2 - shift, width() - 48, textH + 2), wordsStyle(), text_,
           {.align = Qt::AlignHCenter | Qt::AlignTop});
}

QWidget* makeViewerRing(const QString& name, QWidget* parent) {
  auto* ring = new BusySpinner(M::kRing, AppTheme::colors().deepBrass, QColor(255, 255, 255, 40), parent);
  ring->setObjectName(name);
  // The ring lies over the content, so it lets taps and drags through to what is beneath.
  ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  ring->hide();
  return ring;
}

// The "wanted" property records the wish apart from what is visible. A late ring waits 500 * 3 / 5
// = 300 ms and then checks it, so a hideViewerRing in between keeps a short wait from flashing a
// ring.
void showViewerRing(QWidget* ring, bool late) {
  ring->setProperty("wanted", true);
  if (!late) {
    ring->show();
    return;
  }
  QPointer<QWidget> guard = ring;
  ring->hide();
  QTimer::singleShot(M::kRingLateMs * 3 / 5, ring, [guard] {
    if (guard && guard->property("wanted").toBool()) guard->show();
  });
}

void hideViewerRing(QWidget* ring) {
  ring->setProperty("wanted", false);
  ring->hide();
}

// ---- the frame

double MediaViewerShell::fadeFor(double offset, double height) { return viewerFadeFor(offset, height); }

// The order matters: setCaption ends in layoutChildren, which moves both discs and the strip, so
// all three must exist before it is called. The filter on the content is what feeds
// contentResized.
MediaViewerShell::MediaViewerShell(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("media-viewer"));
  setFocusPolicy(Qt::StrongFocus);
  const AppLocalizations& t = uiTexts(this);
  if (o_.content) {
    o_.content->setParent(this);
    o_.content->installEventFilter(this);
  }
  close_ = new ViewerDisc(LumoGlyph::close, QStringLiteral("viewer-close"), t.commonClose(), this);
  action_ = new ViewerDisc(LumoGlyph::downloadTray, o_.actionKey, o_.actionLabel, this);
  connect(close_, &QAbstractButton::clicked, this, [this] { closeMediaViewer(this); });
  connect(action_, &QAbstractButton::clicked, this, [this] {
    // The action receives the disc itself, and an empty action makes the click do nothing.
    if (o_.action) o_.action(action_);
  });
  captionStrip_ = new CaptionStrip(this);
  setCaption(o_.caption);
  if (o_.drop) connect(o_.drop, &SpringAnimation::valueChanged, this, [this] { follow(); });
}

void MediaViewerShell::setBusy(bool busy) { action_->setBusy(busy); }

bool MediaViewerShell::eventFilter(QObject* watched, QEvent* event) {
  // The filter runs before the content's own resize handler, but size() already gives the new
  // size. The event is passed on, so the content still handles it.
  if (watched == o_.content && event->type() == QEvent::Resize) emit contentResized(o_.content->size());
  return QWidget::eventFilter(watched, event);
}

// Taken by value, so the constructor can hand in o_.caption and have it moved back into the same
// member. No caption hides the strip; an empty string still shows one.
void MediaViewerShell::setCaption(std::optional<QString> caption) {
  o_.caption = std::move(caption);
  static_cast<CaptionStrip*>(captionStrip_)->setText(o_.caption.value_or(QString()));
  captionStrip_->setVisible(o_.caption.has_value());
  layoutChildren();
}

// Runs for each step of the drop spring. At a fade of 0.5 the caption is painted at half opacity
// and the page at alpha 127, while the discs stay as they are until 2 % or less is left; then they
// are hidden and take no clicks.
void MediaViewerShell::follow() {
  offset_ = o_.drop ? o_.drop->value() : 0;
  fade_ = fadeFor(offset_, height());
  const double shown = 1 - fade_;
  for (QWidget* disc : {static_cast<QWidget*>(close_), static_cast<QWidget*>(action_)}) disc->setVisible(shown > 0.02);
  static_cast<CaptionStrip*>(captionStrip_)->setOpacity(shown);
  layoutChildren();
  update();
}

void MediaViewerShell::layoutChildren() {
  const int w = width(), h = height();
  // Only the content moves with the drag; discs and caption stay where they are. In a window 400
  // wide the close disc sits at x = 12 and the action disc at 400 - 12 - 44 = 344, swapped when
  // the layout reads right to left.
  if (o_.content) o_.content->setGeometry(0, int(offset_), w, h);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int m = M::kBarMargin;
  const int d = int(M::kDisc);
  close_->move(rtl ? w - m - d : m, m);
  action_->move(rtl ? m : w - m - d, m);
  // Raised on each layout so that the content, a sibling, cannot cover the discs.
  close_->raise();
  action_->raise();
  if (o_.caption) {
    const int ch = static_cast<CaptionStrip*>(captionStrip_)->heightFor(w);
    captionStrip_->setGeometry(0, h - o_.captionBottom - ch, w, ch);
    captionStrip_->raise();
  }
}

void MediaViewerShell::resizeEvent(QResizeEvent*) {
  // The fade depends on the height as well as the offset, so turning or resizing the window during
  // a drag changes it.
  fade_ = fadeFor(offset_, height());
  layoutChildren();
}

void MediaViewerShell::showEvent(QShowEvent*) {
  layoutChildren();
  takeFocus();
  // The route that shows the viewer may still hand the focus elsewhere as it settles: keys must
  // reach the viewer, or Escape and the arrows would go to the page beneath.
  QTimer::singleShot(0, this, [this] { takeFocus(); });
}

void MediaViewerShell::takeFocus() {
  // The delayed call from showEvent can arrive after the viewer was hidden again. Focus already
  // inside the shell is kept, so a control in the content that took it does not lose it.
  if (!isVisible()) return;
  const QWidget* now = QApplication::focusWidget();
  if (now && (now == this || isAncestorOf(now))) return;
  setFocus(Qt::OtherFocusReason);
}

void MediaViewerShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Without a fade the page is solid black; as the fade nears 1 the page beneath shows through the
  // clear barrier.
  p.fillRect(rect(), QColor(0, 0, 0, int(255 * (1 - fade_))));
}

void MediaViewerShell::keyPressEvent(QKeyEvent* e) {
  // Also reached while a disc has the focus, because a button passes an Escape it does not use up
  // to its parent.
  if (e->key() == Qt::Key_Escape) {
    closeMediaViewer(this);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace app
