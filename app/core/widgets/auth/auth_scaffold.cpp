/*
 * Frames a sign-in page: a top row, a scrolling column with title and form, an optional picture
 * and a foot. The constructor builds the parts once; `arrange()` then moves the same widgets
 * between three layouts chosen by width, and `place()` sets the geometry by hand. Focus inside the
 * form collapses the picture, a keyboard inset can swap the foot's views, and the first show may
 * let the stage rise and fade in. The shift of an AuthPageSlide above and the rise both enter
 * through `columnOffset()`, so whatever changes either has to call `place()`.
 */
#include "app/core/widgets/auth/auth_scaffold.h"

#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/widgets/auth/room_for_picture.h"
#include "app/core/widgets/auth/sign_in_picture.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr int kTopRowHeight = 48;
// Counted as part of the picture slot's height, so the gap closes together with the picture.
constexpr double kPictureGap = 22;

QWidget* spacer(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

// The 24-pixel chevron sits at 8 in the 40-pixel button, which centres it. It is given the layout
// direction so it can point the right way in right-to-left text.
class BackButton : public QAbstractButton {
 public:
  explicit BackButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("auth-back"));
    setFixedSize(40, 40);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(uiTexts(this).commonBack());
    setToolTip(uiTexts(this).commonBack());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (isEnabled() && (underMouse() || isDown())) {
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::alpha(AppTheme::colors().inkText, isDown() ? 0.10 : 0.06));
      p.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
    const QColor c = isEnabled() ? AppTheme::colors().inkText : AppTheme::colors().disabledText;
    LumoIcon::paint(p, QRectF(8, 8, 24, 24), LumoGlyph::chevronBack, c, 24, {}, layoutDirection());
    paintFocusRing(p, this, box, 20);
  }
};

// A transparent scroll area: the page's background shows through, and dragging inside it does not
// start a text selection.
QScrollArea* makeScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QStringLiteral("auth-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  // The area and its viewport each fill their own background, so both have to be turned off for
  // the page colour to show.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setFocusPolicy(Qt::NoFocus);
  return scroll;
}

}  // namespace

// --- pieces ----------------------------------------------------------------------------------------

class AuthScaffold::TopRow : public QWidget {
 public:
  TopRow(AuthScaffold* owner, bool showBack, QWidget* pill) : QWidget(owner), pill_(pill) {
    setObjectName(QStringLiteral("auth-top-row"));
    setFixedHeight(kTopRowHeight);
    if (showBack) {
      back_ = new BackButton(this);
      QObject::connect(back_, &QAbstractButton::clicked, owner, [owner] { owner->goBack(); });
    }
    if (pill_) pill_->setParent(this);
  }
  [[nodiscard]] QAbstractButton* back() const { return back_; }
  // Insets of the row's two ends (start, end).
  void setInsets(int start, int end, int top) {
    start_ = start;
    end_ = end;
    top_ = top;
    setFixedHeight(kTopRowHeight + top);
    // Called directly because the side insets can change without a resize event following.
    place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  // In a row 390 wide with a start inset of 12 the back button stands at 12, or at 390 - 12 - 40 =
  // 338 in right-to-left text. The pill is sized to its hint each time.
  void place() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int mid = top_ + kTopRowHeight / 2;
    if (back_) back_->move(rtl ? width() - start_ - back_->width() : start_, mid - back_->height() / 2);
    if (pill_) {
      const QSize s = pill_->sizeHint();
      pill_->resize(s);
      pill_->move(rtl ? end_ : width() - end_ - s.width(), mid - s.height() / 2);
    }
  }

  QAbstractButton* back_ = nullptr;
  QWidget* pill_;
  int start_ = 12;
  int end_ = 20;
  int top_ = 0;
};

// The picture with the gap under it; its wish is t x (full + gap), so collapsing it frees the room.
class AuthScaffold::PictureSlot : public QWidget {
 public:
  PictureSlot(QWidget* picture, double full) : picture_(picture), full_(full) {
    setObjectName(QStringLiteral("auth-picture"));
    picture->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // The opacity effect exists only strictly between 0 and 1, so a picture at rest is drawn
  // directly. `updateGeometry()` makes the layout ask for the new height at each step.
  void setT(double t) {
    t_ = t;
    if (t_ >= 1 || t_ <= 0) {
      picture_->setGraphicsEffect(nullptr);
    } else {
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(picture_->graphicsEffect());
      if (!effect) {
        effect = new QGraphicsOpacityEffect(picture_);
        picture_->setGraphicsEffect(effect);
      }
      effect->setOpacity(t_);
    }
    updateGeometry();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // The width plays no part. With a full height of 200 and t at 0.5 the slot asks for 0.5 x 222 =
  // 111.
  [[nodiscard]] int heightForWidth(int) const override { return int(std::round(t_ * (full_ + kPictureGap))); }
  [[nodiscard]] QSize sizeHint() const override { return {360, heightForWidth(360)}; }
  [[nodiscard]] QWidget* picture() const { return picture_; }
  // Takes the picture back from the two-panel layout's panel.
  void reclaim() {
    if (picture_->parentWidget() == this) return;
    picture_->setParent(this);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    fit();
    picture_->show();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { fit(); }

 private:
  void fit() {
    // The picture scales with t; what the room rule cut off is cut from its bottom.
    const double shown = std::max(0.0, height() - t_ * kPictureGap);
    picture_->setGeometry(0, 0, width(), int(std::round(shown)));
  }

 private:
  QWidget* picture_;
  double full_;
  double t_ = 1;
};

// The tinted, rounded panel of the two-panel layout with its picture in a 420-wide box, scaled
// down (never up) to fit.
class AuthScaffold::PicturePanel : public QWidget {
 public:
  explicit PicturePanel(QWidget* picture) {
    setObjectName(QStringLiteral("auth-picture-panel"));
    if (picture) take(picture);
  }
  // Also used to borrow the page's own picture. In the panel it lets mouse events pass, which
  // `reclaim()` turns back on.
  void take(QWidget* picture) {
    picture_ = picture;
    if (picture->parentWidget() != this) picture->setParent(this);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    fit();
    picture->show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    fillRounded(p, QRectF(rect()), 32, c.sand);
  }
  void resizeEvent(QResizeEvent*) override { fit(); }

 private:
  void fit() {
    if (!picture_) return;
    const QSize wish = picture_->sizeHint();
    const double boxW = AuthScaffold::kColumnWidth;
    // At least 1, so a picture without a usable height hint does not lead to a division by zero.
    const double boxH = std::max(1, wish.height());
    // 48 is a margin of 24 on each side. A panel 258 wide leaves 210, so the 420-wide box is
    // halved; in a panel smaller than the margins the scale turns negative and the sizes below are
    // cut to 0.
    const double scale = std::min({1.0, (width() - 48) / boxW, (height() - 48) / boxH});
    const double w = std::max(0.0, boxW * scale), h = std::max(0.0, boxH * scale);
    picture_->setGeometry(int((width() - w) / 2), int((height() - h) / 2), int(w), int(h));
  }

  QPointer<QWidget> picture_;
};

// --- AuthScaffold ----------------------------------------------------------------------------------

AuthScaffold::AuthScaffold(AuthScaffoldOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("auth-scaffold"));
  setAttribute(Qt::WA_StyledBackground, false);

  top_ = new TopRow(this, o_.showBack, o_.languagePill);

  // The content block: chip, title, subtitle, the page's own views.
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("auth-content"));
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (o_.identityChip) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(o_.identityChip);
    row->addStretch();
    col->addLayout(row);
    col->addWidget(spacer(18));
  }
  titleView_ = new StyledText(o_.title, [] {
    return AppType::pageTitle();
  });
  titleView_->setObjectName(QStringLiteral("auth-title"));
  setAccessibleRole(titleView_, QAccessible::Heading);
  col->addWidget(titleView_);
  subtitleBox_ = new QWidget;
  auto* sub = new QVBoxLayout(subtitleBox_);
  sub->setContentsMargins(0, 8, 0, 0);
  sub->setSpacing(0);
  // Made even without a subtitle, so `setSubtitle()` can show one later without rebuilding the
  // page.
  subtitleText_ = new StyledText(o_.subtitle.value_or(QString()), [] {
    return AppType::style(400, 16, AppTheme::colors().muted, 1.4);
  });
  subtitleText_->setObjectName(QStringLiteral("auth-subtitle"));
  sub->addWidget(subtitleText_);
  if (o_.subtitleView) sub->addWidget(o_.subtitleView);
  col->addWidget(subtitleBox_);
  // Hidden or shown once parented: a view shown without a parent opens as a window of its own.
  subtitleText_->setVisible(o_.subtitle.has_value());
  subtitleBox_->setVisible(o_.subtitle.has_value() || o_.subtitleView);
  col->addWidget(spacer(22));
  for (QWidget* child : o_.children) col->addWidget(child);

  if (o_.picture) pictureSlot_ = new PictureSlot(o_.picture, o_.pictureHeight);
  // Without a panel picture of its own the panel shows the page's picture, moved over while the two
  // panels stand (the one-column slot is hidden then).
  QWidget* panelPicture = o_.panelPicture;
  // The default picture is made only when the page brings neither a panel picture nor one of its
  // own.
  if (!panelPicture && !o_.picture) panelPicture = new SignInPicture(380);
  // True only when there is a page picture and no panel picture. So a borrowing panel implies both
  // `o_.picture` and `pictureSlot_`, and `arrange()` uses them without a check.
  panelBorrows_ = !panelPicture;
  panel_ = new PicturePanel(panelPicture);
  panel_->setParent(this);

  // The hidden parent that holds content, picture slot and foot while `arrange()` moves them.
  parked_ = new QWidget(this);
  parked_->setObjectName(QStringLiteral("auth-parked"));
  parked_->hide();
  stage_ = new QWidget(this);
  stage_->setObjectName(QStringLiteral("auth-stage"));
  scroll_ = makeScroll(stage_);
  columnBox_ = new QWidget;
  columnBox_->setObjectName(QStringLiteral("auth-column"));
  columnBox_->setAutoFillBackground(false);
  columnLayout_ = new QVBoxLayout(columnBox_);
  columnLayout_->setSpacing(0);
  scroll_->setWidget(columnBox_);
  columnBox_->setAutoFillBackground(false);  // the scroll area turns it on; the page colour shows through

  if (!o_.foot.isEmpty() || (o_.keyboardFoot && !o_.keyboardFoot->isEmpty())) {
    foot_ = new QWidget;
    foot_->setObjectName(QStringLiteral("auth-foot"));
    auto* f = new QVBoxLayout(foot_);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(0);
    // The foot contains the views of both lists, a view named in both only once. `refreshFoot()`
    // then chooses which are visible.
    QList<QWidget*> all = o_.foot;
    if (o_.keyboardFoot)
      for (QWidget* w : *o_.keyboardFoot)
        if (!all.contains(w)) all.append(w);
    for (QWidget* w : all) f->addWidget(w);
  }
  body_ = content_;

  // The focus inside the content collapses the picture while a field is typed into.
  focusLink_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    if (o_.showBack) goBack();
  });

  pictureT_ = o_.hidePicture ? 0 : 1;
  if (pictureSlot_) pictureSlot_->setT(pictureT_);
  // 0 means the rise is still to come and 1 that it is done or not wanted; reduced motion starts
  // at 1.
  riseT_ = (o_.rise && !PobiMotion::isReduced()) ? 0 : 1;
  refreshFoot();
  arrange(layoutFor(width() > 0 ? width() : 390));
}

// The child widgets are deleted after this body, and a focused one going away can still report a
// focus change. Without the disconnect that would call `focusMoved()` on a page already half
// destroyed.
AuthScaffold::~AuthScaffold() { disconnect(focusLink_); }

// Tested from the widest down, and each limit belongs to the wider layout.
AuthScaffold::Layout AuthScaffold::layoutFor(double width) {
  if (width >= kTwoPanelsWidth) return Layout::twoPanels;
  if (width >= kWideWidth) return Layout::wide;
  return Layout::narrow;
}

// 700 of 1440 as a share, kept within bounds: a page 1200 wide gives 583, one 1000 wide would give
// 486 and is raised to 520, and above 1440 it stays at 700.
double AuthScaffold::panelColumnWidth(double pageWidth) { return std::clamp(pageWidth * 700 / 1440, 520.0, 700.0); }

QWidget* AuthScaffold::column() const { return columnBox_; }
QWidget* AuthScaffold::foot() const { return foot_; }
QWidget* AuthScaffold::backButton() const { return top_->back(); }

void AuthScaffold::setTitle(const QString& title) {
  o_.title = title;
  titleView_->setText(title);
}

// An empty string still counts as a subtitle and keeps the box; only nullopt hides the text. The
// box also stays while the page has a subtitle view.
void AuthScaffold::setSubtitle(const std::optional<QString>& subtitle) {
  o_.subtitle = subtitle;
  subtitleText_->setText(subtitle.value_or(QString()));
  subtitleText_->setVisible(subtitle.has_value());
  subtitleBox_->setVisible(subtitle.has_value() || o_.subtitleView);
}

void AuthScaffold::setHidePicture(bool hide) {
  if (hide == o_.hidePicture) return;
  o_.hidePicture = hide;
  animatePicture();
}

void AuthScaffold::setBackEnabled(bool enabled) {
  if (top_->back()) top_->back()->setEnabled(enabled);
}

// The foot is refreshed first because `place()` measures it, and its height depends on which views
// are visible.
void AuthScaffold::setKeyboardInset(double inset) {
  keyboardInset_ = inset;
  refreshFoot();
  place();
}

// Shared by the button and Escape, so a disabled button blocks both. A page with its own `onBack`
// decides for itself; otherwise the route is popped, and only while it is the current one, so a
// covered page does not close the page above it.
void AuthScaffold::goBack() {
  if (top_->back() && !top_->back()->isEnabled()) return;
  if (o_.onBack) {
    o_.onBack();
    return;
  }
  if (auto* route = pobi::Route::of(this)) {
    if (auto* nav = route->navigator(); nav && route->isCurrent()) nav->pop();
  }
}

void AuthScaffold::refreshFoot() {
  if (!foot_) return;
  // An absent keyboard list keeps the normal foot while the keyboard is up; a present but empty
  // one hides every view of the foot.
  const bool up = keyboardUp() && o_.keyboardFoot.has_value();
  const QList<QWidget*>& shown = up ? *o_.keyboardFoot : o_.foot;
  for (QWidget* w : foot_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    w->setVisible(shown.contains(w));
}

// Does nothing when the layout stays the same, so resizing within one width range does not move
// widgets between parents.
void AuthScaffold::arrange(Layout layout) {
  if (arranged_ && layout == layout_) return;
  arranged_ = true;
  layout_ = layout;
  const bool withPicture = pictureSlot_ && layout != Layout::twoPanels;
  // Take the movable parts out of wherever they stand, onto the hidden holder: a part left without a
  // parent would open as a window of its own the moment anything showed it, and outlive the page.
  while (columnLayout_->count() > 0) delete columnLayout_->takeAt(0);
  content_->setParent(parked_);
  if (pictureSlot_) pictureSlot_->setParent(parked_);
  if (foot_) foot_->setParent(parked_);
  if (room_) {
    // `content_` and the picture slot were moved to the parked holder above, so the old room goes
    // without taking them along.
    room_->deleteLater();
    room_ = nullptr;
  }
  if (withPicture) {
    // The room takes the place of the bare content and shares the height between picture and form.
    // Two panels need none, since the picture stands beside the form.
    room_ = new RoomForPicture(0, o_.pictureHeight, pictureSlot_, content_);
    body_ = room_;
  } else {
    body_ = content_;
  }
  if (panel_) panel_->setVisible(layout == Layout::twoPanels);
  // A picture can have only one parent, so a borrowed one goes to the panel for two panels and
  // back to its slot for the other layouts.
  if (panelBorrows_) {
    if (layout == Layout::twoPanels)
      panel_->take(o_.picture);
    else
      pictureSlot_->reclaim();
  }

  switch (layout) {
    case Layout::narrow: {
      const int side = int(o_.sidePadding);
      columnLayout_->setContentsMargins(side, 4, side, 16);
      columnLayout_->addWidget(body_);
      columnLayout_->addStretch();
      // Here the foot is a child of the stage and stays at the bottom; in the two wider layouts it
      // is part of the scrolling column.
      if (foot_) foot_->setParent(stage_);
      top_->setInsets(12, 20, 0);
      break;
    }
    case Layout::wide: {
      columnLayout_->setContentsMargins(20, 4, 20, 26);
      columnLayout_->addWidget(body_);
      if (foot_) {
        columnLayout_->addWidget(spacer(24));
        columnLayout_->addWidget(foot_);
      }
      columnLayout_->addStretch();
      top_->setInsets(12, 20, 0);
      break;
    }
    case Layout::twoPanels: {
      columnLayout_->setContentsMargins(0, 0, 0, 0);
      columnLayout_->addStretch(1);
      auto* inner = new QWidget;
      inner->setObjectName(QStringLiteral("auth-column-inner"));
      inner->setFixedWidth(int(kColumnWidth));
      auto* innerLayout = new QVBoxLayout(inner);
      innerLayout->setContentsMargins(0, 0, 0, 0);
      innerLayout->setSpacing(0);
      innerLayout->addWidget(body_);
      if (foot_) {
        innerLayout->addWidget(spacer(24));
        innerLayout->addWidget(foot_);
      }
      // The 72 pixels count as part of the centred block, so with room to spare the form stands 36
      // above the middle.
      innerLayout->addWidget(spacer(72));
      auto* row = new QHBoxLayout;
      row->addStretch();
      row->addWidget(inner);
      row->addStretch();
      columnLayout_->addLayout(row);
      columnLayout_->addStretch(1);
      top_->setInsets(20, 12, 24);
      break;
    }
  }
  // The moves between parents left these parts hidden, so they are shown again once they have
  // their final parent.
  content_->show();
  if (pictureSlot_) pictureSlot_->setVisible(withPicture);
  if (foot_) foot_->show();
  place();
  orderTabs();
}

// The slide shifts sideways and the rise downwards. At `riseT_` 0 the column starts `kRiseOffset`
// lower, at 1 it is in place.
QPointF AuthScaffold::columnOffset() const {
  const double dx = slide_ ? slide_->shift() : 0;
  return {dx, (1 - riseT_) * kRiseOffset};
}

void AuthScaffold::place() {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  const QPointF off = columnOffset();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  switch (layout_) {
    case Layout::narrow: {
      top_->setGeometry(0, 0, w, top_->height());
      const int stageH = std::max(0, h - top_->height());
      stage_->setGeometry(int(off.x()), top_->height() + int(off.y()), w, stageH);
      int footH = 0;
      if (foot_) {
        // The space under the foot is 26 and shrinks with the keyboard inset, but not below 12: an
        // inset of 10 leaves 16, one of 300 leaves 12.
        const int bottom = std::max(12, int(std::max(26.0, 0.0 + 6) - (keyboardUp() ? keyboardInset_ : 0)));
        const int inner = foot_->hasHeightForWidth() ? foot_->heightForWidth(w - 40) : foot_->sizeHint().height();
        // On a stage 752 high with a foot of 54 this is 8 + 54 + 26 = 88. The scroll area then
        // ends at 664 and the foot starts at 672, 8 below it.
        footH = 8 + inner + bottom;
        foot_->setGeometry(20, stageH - inner - bottom, w - 40, inner);
      }
      const int scrollH = std::max(0, stageH - footH);
      scroll_->setGeometry(0, 0, w, scrollH);
      // 4 and 16 are the column's own top and bottom margins. The keyboard's inset is added back
      // to the room the picture is judged by.
      if (room_) room_->setViewport(std::max(0, scrollH - 4 - 16) + (keyboardUp() ? keyboardInset_ : 0));
      break;
    }
    case Layout::wide: {
      // The extra 40 match the column's margins of 20 on each side, so the form itself is
      // `kColumnWidth` wide.
      const int colW = std::min(w, int(kColumnWidth) + 40);
      const int x = (w - colW) / 2;
      top_->setGeometry(x, 0, colW, top_->height());
      stage_->setGeometry(x + int(off.x()), top_->height() + int(off.y()), colW, std::max(0, h - top_->height()));
      scroll_->setGeometry(0, 0, stage_->width(), stage_->height());
      if (room_) room_->setViewport(1e9);  // unbounded: the picture at full height
      break;
    }
    case Layout::twoPanels: {
      const int colW = int(panelColumnWidth(w));
      const int panelW = std::max(0, w - colW);
      if (panel_) {
        // Keeps 24 at the outer edge on either side. On a page 1440 wide the column takes 700 and
        // the panel 716, starting at 24, or at 700 in right-to-left text.
        const int px = rtl ? colW : 24;
        panel_->setGeometry(px, 24, std::max(0, panelW - 24), std::max(0, h - 48));
      }
      const int cx = rtl ? 0 : panelW;
      top_->setGeometry(cx, 0, colW, top_->height());
      stage_->setGeometry(cx + 24 + int(off.x()), top_->height() + int(off.y()), std::max(0, colW - 48),
                          std::max(0, h - top_->height()));
      scroll_->setGeometry(0, 0, stage_->width(), stage_->height());
      break;
    }
  }
  // The stage was created after the top row and would lie above it; raising the row keeps its
  // buttons on top.
  top_->raise();
}

void AuthScaffold::resizeEvent(QResizeEvent*) {
  arrange(layoutFor(width()));
  // `arrange()` returns early when the layout is unchanged, so the new size has to be applied here
  // as well.
  place();
}

void AuthScaffold::orderTabs() {
  // Tab walks the page as it reads: back, language, the form, then the foot.
  QList<QWidget*> order;
  auto collect = [&order](QWidget* root) {
    if (!root) return;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    // Only views reachable by Tab count, and hidden ones are left out, so the order has to be made
    // again when the layout changes or the page is shown.
    if ((root->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) order << root;
    for (QWidget* w : all)
      if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->isHidden()) order << w;
  };
  collect(top_);
  collect(content_);
  collect(foot_);
  for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void AuthScaffold::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  orderTabs();
  // Looked up on show, since the page may be put into a slide only after it was built. Once found,
  // the slide is kept and connected a single time.
  if (!slide_) {
    slide_ = AuthPageSlide::of(this);
    if (slide_) connect(slide_, &AuthPageSlide::changed, this, [this] { place(); });
  }
  // The rise belongs to the first show; coming back to the page later does not repeat it.
  if (!risen_) {
    risen_ = true;
    startRise();
  }
}

void AuthScaffold::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::colors().page);
}

void AuthScaffold::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange) place();
  QWidget::changeEvent(e);
}

void AuthScaffold::startRise() {
  if (riseT_ >= 1) return;
  // The effect sits on the stage alone, so the top row neither fades nor moves. It is deleted when
  // the animation finishes and must not be used after that.
  auto* effect = new QGraphicsOpacityEffect(stage_);
  effect->setOpacity(0);
  stage_->setGraphicsEffect(effect);
  riseAnim_ = new QVariantAnimation(this);
  riseAnim_->setObjectName(QStringLiteral("auth-rise"));
  riseAnim_->setDuration(kRiseMs);
  riseAnim_->setStartValue(0.0);
  riseAnim_->setEndValue(1.0);
  riseAnim_->setEasingCurve(Curves::easeOut());
  connect(riseAnim_, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& v) {
    riseT_ = v.toDouble();
    effect->setOpacity(riseT_);
    place();
  });
  connect(riseAnim_, &QVariantAnimation::finished, this, [this] {
    riseT_ = 1;
    stage_->setGraphicsEffect(nullptr);
    riseAnim_->deleteLater();
    riseAnim_ = nullptr;
    place();
  });
  riseAnim_->start();
}

// Moving between two fields of the form changes nothing, while focus in the top row or the foot,
// or none at all, counts as outside and lets the picture return.
void AuthScaffold::focusMoved(QWidget* now) {
  const bool inside = now && content_->isAncestorOf(now);
  if (inside == focusInside_) return;
  focusInside_ = inside;
  animatePicture();
}

void AuthScaffold::animatePicture() {
  if (!pictureSlot_) return;
  // Either reason is enough to collapse the picture, so un-hiding it while a field has the focus
  // keeps it at 0.
  const double target = (focusInside_ || o_.hidePicture) ? 0 : 1;
  if (pictureAnim_) {
    pictureAnim_->stop();
    pictureAnim_->deleteLater();
    pictureAnim_ = nullptr;
  }
  // With reduced motion or on a page not on screen the end state is set directly.
  if (PobiMotion::isReduced() || !isVisible()) {
    pictureT_ = target;
    pictureSlot_->setT(target);
    return;
  }
  pictureAnim_ = new QVariantAnimation(this);
  pictureAnim_->setObjectName(QStringLiteral("auth-picture-visibility"));
  pictureAnim_->setDuration(kPictureMs);
  // Starts from the current value, not from 0 or 1, so a change of mind halfway turns round
  // without a jump.
  pictureAnim_->setStartValue(pictureT_);
  pictureAnim_->setEndValue(target);
  pictureAnim_->setEasingCurve(Curves::easeOut());
  connect(pictureAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    pictureT_ = v.toDouble();
    pictureSlot_->setT(pictureT_);
  });
  QVariantAnimation* anim = pictureAnim_;
  connect(anim, &QVariantAnimation::finished, this, [this, anim] {
    // The pointer is cleared only if it still names this animation, so a newer one is not
    // forgotten.
    if (pictureAnim_ == anim) pictureAnim_ = nullptr;
    anim->deleteLater();
  });
  anim->start();
}

}  // namespace app
