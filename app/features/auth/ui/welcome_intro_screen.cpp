/*
 * Builds three swipeable intro pages under a top bar, with page dots and two buttons below, and
 * keeps them fitted to the window. place() computes the geometry from the window size and the
 * tallest title, and runs again after a resize or a language change. Swipes, arrow keys and the
 * back gesture all end in the pager's animateTo(), which moves a fractional position. Each
 * position change lays the pages out again and calls the pager's moved hook, which redraws the
 * dots. The settled page number is kept apart from that position and catches up when an animation
 * ends.
 */
#include "app/features/auth/ui/welcome_intro_screen.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/features/auth/ui/auth_doors.h"
#include "app/features/auth/ui/intro_pictures.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace intro_screen {

constexpr int kTopBar = 52;
constexpr double kPageTop = 6;
constexpr double kTitleGap = 24;
constexpr double kDotsGap = 16;
constexpr double kDotsHeight = 7;

TextStyle titleStyle() { return AppType::style(600, 31, AppTheme::colors().inkText, 1.1, -0.93); }

// The break inside each title is part of the message; the text layout keeps it as a line separator.
QStringList titles(const AppLocalizations& t) {
  QStringList out{t.introTitle1(), t.introTitle2(), t.introTitle3()};
  for (QString& title : out) title.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  return out;
}

}  // namespace intro_screen

using namespace intro_screen;

// One page: its picture in a box of the given height, a 24-point gap and its title.
class IntroPage : public QWidget {
 public:
  // The picture becomes a child of the page, which then owns and deletes it. It gets its place and
  // its visibility from layOut(), once a height is known.
  IntroPage(QWidget* picture, QString title, QWidget* parent = nullptr)
      : QWidget(parent), picture_(picture), title_(std::move(title)) {
    picture_->setParent(this);
  }
  void setTitle(const QString& title) {
    title_ = title;
    update();
  }
  void setPictureHeight(double h) {
    pictureHeight_ = h;
    layOut();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { layOut(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is as tall as the whole page on purpose: the text starts at its top, and place() has
    // already made room for the tallest title. The width less 48 must match the width place()
    // measures with, or the title would wrap differently from its measured height.
    const QRectF box(20 + 4, kPageTop + pictureHeight_ + kTitleGap, width() - 48, height());
    TextLayoutOptions o;
    o.align = Qt::AlignLeading | Qt::AlignTop;
    drawText(p, box, titleStyle(), title_, o);
  }

 private:
  void layOut() {
    picture_->setGeometry(20, int(kPageTop), std::max(0, width() - 40), int(std::round(pictureHeight_)));
    // In a window too low for a picture the height comes out as 0, and the picture is hidden so
    // that the title alone remains.
    picture_->setVisible(pictureHeight_ > 0);
  }
  QWidget* picture_;
  QString title_;
  double pictureHeight_ = 0;
};

// The three pages side by side, moved by a position that a swipe drags and a settle animates.
class IntroPager : public QWidget {
 public:
  explicit IntroPager(QWidget* parent = nullptr) : QWidget(parent), settle_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("intro-pages"));
    settle_->setEasingCurve(QEasingCurve::OutCubic);
    connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPosition(v.toDouble()); });
    // Qt sends finished when the animation reaches its end, not when stop() cuts it short, so
    // page_ keeps the last settled page while a swipe or a new target interrupts a settle.
    connect(settle_, &QVariantAnimation::finished, this, [this] { page_ = int(std::lround(position_)); });
  }
  void addPage(IntroPage* page) {
    page->setParent(this);
    pages_ << page;
  }
  [[nodiscard]] const QList<IntroPage*>& pages() const { return pages_; }
  [[nodiscard]] double position() const { return position_; }
  [[nodiscard]] int page() const { return page_; }
  // Called after each position change, once the pages have been laid out. On a jump without
  // animation it runs before page_ is updated, so a listener should read position() and not
  // page().
  std::function<void()> moved;

  // Targets outside the pages are clamped, so callers may pass page() - 1 or page() + 1 without
  // checking the ends. A duration of 0 or less jumps there at once. Needs at least one page.
  void animateTo(int page, int ms) {
    settle_->stop();
    page = std::clamp(page, 0, int(pages_.size()) - 1);
    if (ms <= 0) {
      setPosition(page);
      page_ = page;
      return;
    }
    settle_->setStartValue(position_);
    settle_->setEndValue(double(page));
    settle_->setDuration(ms);
    settle_->start();
  }
  void setPosition(double p) {
    position_ = std::clamp(p, 0.0, double(pages_.size() - 1));
    layOut();
    if (moved) moved();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { layOut(); }
  // A language picked while the intro shows turns the pages' order over at once.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LayoutDirectionChange) layOut();
    QWidget::changeEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Stopping the settle lets the finger take hold of the pages where they are, so a drag may
    // start from a fractional position such as 0.6.
    settle_->stop();
    dragFrom_ = e->position().x();
    dragStart_ = position_;
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_ || width() <= 0) return;
    const double dx = e->position().x() - dragFrom_;
    // In a left-to-right layout a drag to the left moves forward: on a 360-wide pager, dx = -180
    // adds 0.5 to the position. Right to left, the pages run the other way and the sign flips.
    const double sign = layoutDirection() == Qt::RightToLeft ? 1 : -1;
    setPosition(dragStart_ + sign * dx / width());
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (!dragging_) return;
    dragging_ = false;
    // A swipe of a fifth of the page turns it.
    const double moved = position_ - dragStart_;
    // The target counts from the page nearest the start of the drag, so one swipe turns at most
    // one page however far it goes. From page 1, letting go at 1.25 settles on 2, and at 1.1 it
    // returns to 1.
    int target = int(std::lround(dragStart_));
    if (moved > 0.2) target += 1;
    else if (moved < -0.2) target -= 1;
    animateTo(target, PobiMotion::of(this).resize);
  }

 private:
  void layOut() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < pages_.size(); ++i) {
      // At position 0.5 on a 360-wide pager, page 0 sits at -180 and page 1 at 180; right to left
      // mirrors the two.
      const double offset = (i - position_) * width();
      pages_[i]->setGeometry(int(std::round(rtl ? -offset : offset)), 0, width(), height());
    }
  }
  QList<IntroPage*> pages_;
  QVariantAnimation* settle_;
  double position_ = 0;
  int page_ = 0;
  double dragFrom_ = 0, dragStart_ = 0;
  bool dragging_ = false;
};

namespace intro_screen {

// The page dots: the current page a long dark pill, the others short grey dots, stretching and
// shrinking with the position during a swipe.
class IntroDots : public QWidget {
 public:
  IntroDots(IntroPager* pager, QWidget* parent = nullptr) : QWidget(parent), pager_(pager) {
    setObjectName(QStringLiteral("intro-dots"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The number of dots comes from kPages and not from the pager, so adding a page means changing
    // both.
    for (int i = 0; i < WelcomeIntroScreen::kPages; ++i) {
      auto* dot = new QWidget(this);
      dot->setObjectName(QStringLiteral("intro-dot-%1").arg(i));
      dots_ << dot;
    }
    setFixedHeight(int(kDotsHeight));
  }
  void sync() {
    const double p = pager_->position();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    for (int i = 0; i < dots_.size(); ++i) {
      // The share of the pill a dot has: 1 on the current page, 0 a full page away. At position
      // 0.5 the first two dots are each 14.5 wide and the third 7. The shares add up to 1, so the
      // row stays 48 wide with its gaps throughout a swipe.
      const double t = std::clamp(1 - std::abs(p - i), 0.0, 1.0);
      const double w = 7 + 15 * t;
      dots_[i]->setGeometry(int(std::round(rtl ? width() - x - w : x)), 0, int(std::round(w)), int(kDotsHeight));
      // The unrounded width and the share are kept on the dot for paintEvent(), because its
      // geometry holds whole pixels. The dot widgets draw nothing themselves; this parent paints
      // all the pills.
      dots_[i]->setProperty("dotWidth", w);
      dots_[i]->setProperty("dotT", t);
      x += w + 6;
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light = AppTheme::colors().hairline;
    const QColor dark = AppTheme::colors().inkText;
    for (QWidget* dot : dots_) {
      const double t = dot->property("dotT").toDouble();
      const QColor c = QColor::fromRgbF(float(light.redF() + (dark.redF() - light.redF()) * t),
                                        float(light.greenF() + (dark.greenF() - light.greenF()) * t),
                                        float(light.blueF() + (dark.blueF() - light.blueF()) * t));
      const double w = dot->property("dotWidth").toDouble();
      fillRounded(p, QRectF(dot->x(), 0, w, kDotsHeight), 4, c);
    }
  }
  void resizeEvent(QResizeEvent*) override { sync(); }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LayoutDirectionChange) sync();
    QWidget::changeEvent(e);
  }

 private:
  IntroPager* pager_;
  QList<QWidget*> dots_;
};

}  // namespace intro_screen

WelcomeIntroScreen::WelcomeIntroScreen(pobi::ProviderContainer& container, std::function<void()> onGetStarted,
                                       std::function<void()> onHaveAccount, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("welcome-intro"));
  // Without a focus policy the screen could not take the keyboard focus, and keyPressEvent() would
  // miss the arrow keys and Escape.
  setFocusPolicy(Qt::StrongFocus);
  const AppLocalizations& t = AppLocalizations::of(this);

  top_ = new QWidget(this);
  auto* bar = new QHBoxLayout(top_);
  bar->setContentsMargins(24, 0, 20, 0);
  auto* mark = new PobiWordmark(22);
  mark->setObjectName(QStringLiteral("welcome-wordmark"));
  bar->addWidget(mark, 0, Qt::AlignVCenter);
  bar->addStretch(1);
  bar->addWidget(new LanguagePill(container), 0, Qt::AlignVCenter);

  pager_ = new IntroPager(this);
  const QStringList heads = titles(t);
  pager_->addPage(new IntroPage(new IntroTeamPicture, heads[0]));
  pager_->addPage(new IntroPage(new IntroFlatPicture, heads[1]));
  pager_->addPage(new IntroPage(new IntroPayPicture, heads[2]));
  auto* dots = new IntroDots(pager_, this);
  dots_ = dots;
  pager_->moved = [dots] { dots->sync(); };

  foot_ = new QWidget(this);
  foot_->setObjectName(QStringLiteral("intro-foot"));
  auto* column = new QVBoxLayout(foot_);
  column->setContentsMargins(20, 8, 20, 26);
  column->setSpacing(4);
  start_ = new GlassSheetButton({.label = t.introGetStarted(),
                                      .onPressed = std::move(onGetStarted),
                                      .primary = true,
                                      .glyph = LumoGlyph::arrowGo,
                                      .glyphAfter = true,
                                      .key = QStringLiteral("intro-get-started")});
  start_->setObjectName(QStringLiteral("intro-get-started"));
  column->addWidget(start_);
  have_ = new AuthTextDoor(t.introHaveAccount(), std::move(onHaveAccount), AppTheme::colors().inkText, 44,
                           DoorAlign::centre);
  have_->setObjectName(QStringLiteral("intro-have-account"));
  column->addWidget(have_, 0, Qt::AlignHCenter);
}

// A language picked on the intro words it again where it stands, on the page it stands on; the
// titles' height follows the new words.
void WelcomeIntroScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  const AppLocalizations& t = AppLocalizations::of(this);
  const QStringList heads = titles(t);
  // value(i) gives an empty title where an index has no text, instead of reading past the list.
  for (int i = 0; i < pager_->pages().size(); ++i) pager_->pages()[i]->setTitle(heads.value(i));
  GlassSheetButton::Options start = start_->options();
  start.label = t.introGetStarted();
  start_->setOptions(start);
  have_->setText(t.introHaveAccount());
  // The accessible name is set again by hand, so that a screen reader says the new words too.
  have_->setAccessibleName(have_->text());
  place();
}

int WelcomeIntroScreen::page() const { return pager_->page(); }
double WelcomeIntroScreen::position() const { return pager_->position(); }

// All the titles are measured, not just the one in view, so that the pages share one picture
// height and nothing jumps during a swipe. Without a widget the text direction is left to the text
// itself.
double WelcomeIntroScreen::titleHeightFor(const QWidget* place, double width) {
  double tallest = 0;
  TextLayoutOptions o;
  o.direction = place ? place->layoutDirection() : Qt::LayoutDirectionAuto;
  for (const QString& title : titles(AppLocalizations::of(place)))
    tallest = std::max(tallest, measureText(titleStyle(), title, std::max(0.0, width), o).height());
  return std::ceil(tallest);
}

bool WelcomeIntroScreen::handleBack() {
  // page() lags behind a running settle, so the position is checked as well: at 0.7 on the way
  // from page 0 to page 1, back returns to page 0 and counts as handled.
  if (pager_->page() == 0 && pager_->position() < 0.5) return false;
  pager_->animateTo(pager_->page() - 1, PobiMotion::of(this).scroll);
  return true;
}

void WelcomeIntroScreen::keyPressEvent(QKeyEvent* e) {
  // On the first page handleBack() declines, and Escape goes on to QWidget, which leaves it to the
  // parent.
  if (e->key() == Qt::Key_Escape && handleBack()) {
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left) {
    // Right means forward and Left means back, swapped in a right-to-left layout. The step counts
    // from the last settled page, not from the position in mid-animation.
    const bool forward = (e->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
    pager_->animateTo(pager_->page() + (forward ? 1 : -1), PobiMotion::of(this).resize);
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void WelcomeIntroScreen::resizeEvent(QResizeEvent*) { place(); }

void WelcomeIntroScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::colors().page);
}

void WelcomeIntroScreen::place() {
  const double w = std::min(double(width()), kMaxWidth);
  const int left = int(std::round((width() - w) / 2));
  top_->setGeometry(left, 0, int(w), kTopBar);
  // The foot takes the height its own layout asks for and stands at the bottom; the middle gets
  // what is left.
  const int footH = foot_->sizeHint().height();
  foot_->setGeometry(left, height() - footH, int(w), footH);
  // The middle area: the pages, a 16-point gap and the dots.
  const double middle = height() - kTopBar - footH;
  titleHeight_ = titleHeightFor(this, w - 48);
  // The picture takes what the fixed parts leave. At height 700 with a foot of 150 and titles of
  // 70, the middle is 498 and the picture 498 - 6 - 24 - 70 - 16 - 7 = 375. A taller window stops
  // at kMaxPicture, a very low one at 0.
  pictureHeight_ = std::clamp(middle - kPageTop - kTitleGap - titleHeight_ - kDotsGap - kDotsHeight, 0.0, kMaxPicture);
  const double pagesH = kPageTop + pictureHeight_ + kTitleGap + titleHeight_;
  pager_->setGeometry(left, kTopBar, int(w), int(std::ceil(pagesH)));
  for (IntroPage* page : pager_->pages()) page->setPictureHeight(pictureHeight_);
  const int dotsTop = int(std::ceil(kTopBar + pagesH + kDotsGap));
  dots_->setGeometry(left + 24, dotsTop, int(w) - 48, int(kDotsHeight));
  // Qt holds back the resize event of a widget that is not shown yet, so the dots are placed here
  // directly. The cast is needed because the header knows dots_ as a plain QWidget.
  static_cast<IntroDots*>(dots_)->sync();
}

}  // namespace app
