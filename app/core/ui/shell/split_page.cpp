/*
 * Places a list, a detail card and an optional aside side by side on desktop windows, and frames
 * pushed screens with a title bar. pushDetail and pushPage look up the parents for a DetailPane
 * mark: with one in force the page goes to that mark's DetailHost, otherwise to the navigator
 * around the context. The host works out its form in relayout on show and resize, and its marks
 * count only while that form is split. It also holds the selection, the current detail route and
 * the aside's animated width.
 */
#include "app/core/ui/shell/split_page.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "platform/ui/desktop.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {
const char* kPaneTitle = "pobiPaneTitle";

// The pane title a widget carries, asked in the words of the language shown.
class PaneTitleOf : public QObject {
 public:
  PaneTitleOf(QWidget* owner, PageTitle title) : QObject(owner), title(std::move(title)) {
    setObjectName(QString::fromLatin1(kPaneTitle));
  }
  PageTitle title;
};

// PaneTitleOf has no Q_OBJECT, so the object name narrows the search and dynamic_cast settles the
// type. Direct children only, or the title of a nested page would pass for this widget's own.
PaneTitleOf* paneTitleOf(const QWidget* w) {
  return w ? dynamic_cast<PaneTitleOf*>(w->findChild<QObject*>(QString::fromLatin1(kPaneTitle), Qt::FindDirectChildrenOnly))
           : nullptr;
}

// A cover in the page colour that thins away over the page below it.
class FadeCover : public QWidget {
 public:
  // The cover is a child of the page it hides, so it goes with the page if that is deleted before
  // the fade ends; the animation is in turn the cover's child.
  FadeCover(QWidget* target, int ms, QColor colour) : QWidget(target), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("fade-cover"));
    setGeometry(target->rect());
    target->installEventFilter(this);
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(ms);
    anim->setEasingCurve(Curves::easeOutCubic());
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      alpha_ = v.toDouble();
      update();
    });
    connect(anim, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    anim->start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // A child added during the fade would be stacked above the cover and show at full strength at
    // once.
    if (e->type() == QEvent::ChildAdded) raise();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::alpha(colour_, alpha_));
  }

 private:
  QColor colour_;
  double alpha_ = 1;
};

// Paints the background colour outside the card's rounded corners, so any page inside looks
// clipped to them (antialiased, without clipping the child widgets).
class CornerCover : public QWidget {
 public:
  CornerCover(QWidget* card, double radius) : QWidget(card), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    card->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // A new child lands on top of its siblings, so the cover has to be lifted again or the child's
    // square corners would show.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::Resize) raise();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath inside;
    inside.addRoundedRect(rect(), radius_, radius_);
    // The subtraction leaves just the four corner pieces; the rest of the card stays unpainted.
    // The colour is read at each paint.
    p.fillPath(outside.subtracted(inside), AppTheme::colors().page);
  }

 private:
  double radius_;
};

}  // namespace

// With no target, or a duration of zero or less, no cover is made and the page shows at once. An
// invalid colour, which is the default argument, means the page colour.
void fadeIn(QWidget* target, int ms, QColor from) {
  if (!target || ms <= 0) return;
  new FadeCover(target, ms, from.isValid() ? from : AppTheme::colors().page);
}

// ---------------------------------------------------------------------------------------------------

DetailPane::DetailPane(QWidget* owner, DetailHost* host, bool deeper) : QObject(owner), host_(host), deeper_(deeper) {
  setObjectName(QStringLiteral("detail-pane-mark"));
}

// The search starts at `place` itself and the nearest mark decides: a host in its phone form ends
// it with null, and no outer host is tried. A mark whose host is gone is still returned; its calls
// then give an empty result or do nothing.
DetailPane* DetailPane::maybeOf(const QWidget* place) {
  for (const QWidget* w = place; w; w = w->parentWidget())
    if (auto* m = w->findChild<DetailPane*>(QString(), Qt::FindDirectChildrenOnly)) {
      // A host in its phone form puts no mark in force.
      if (m->host_ && !m->host_->split()) return nullptr;
      return m;
    }
  return nullptr;
}

QVariant DetailPane::selection() const { return host_ ? host_->selection() : QVariant(); }

QCoro::Task<pobi::RouteResult> DetailPane::open(QWidget* page, bool deeper, QVariant key) {
  if (!host_) co_return std::nullopt;
  co_return co_await host_->open(page, deeper, std::move(key));
}
QCoro::Task<pobi::RouteResult> DetailPane::openRoute(QWidget* page, QVariant key) {
  if (!host_) co_return std::nullopt;
  co_return co_await host_->openRoute(page, std::move(key));
}
void DetailPane::openAside(QWidget* view) {
  if (host_) host_->openAside(view);
}
void DetailPane::closeAside() {
  if (host_) host_->closeAside();
}

// A second call swaps the title in the holder already there instead of adding another. The actions
// are kept as bare QObject pointers in a property, which the host reads once, when it builds its
// title row.
void PaneTitle::set(QWidget* w, PageTitle title, std::vector<QWidget*> actions) {
  if (PaneTitleOf* held = paneTitleOf(w)) held->title = std::move(title);
  else new PaneTitleOf(w, std::move(title));
  w->setProperty(kPaneTitle, true);
  QVariantList list;
  for (QWidget* a : actions) list << QVariant::fromValue<QObject*>(a);
  w->setProperty("pobiPaneTitleActions", list);
}

const QWidget* PaneTitle::maybeOf(const QWidget* place) {
  for (const QWidget* w = place; w; w = w->parentWidget())
    if (w->property(kPaneTitle).isValid()) return w;
  return nullptr;
}

QString PaneTitle::titleOf(const QWidget* mark) {
  const PaneTitleOf* held = paneTitleOf(mark);
  return held && held->title ? held->title(uiTexts(mark)) : QString();
}

// ---------------------------------------------------------------------------------------------------

DetailHost::DetailHost(QWidget* list, LumoGlyph emptyGlyph, QString emptyText, QWidget* parent)
    : QWidget(parent), list_(list) {
  setObjectName(QStringLiteral("detail-host"));
  listPane_ = new QWidget(this);
  listPane_->setObjectName(QStringLiteral("detail-list-pane"));
  auto* listLayout = new QVBoxLayout(listPane_);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(list_, 1);
  // Not deeper: a page opened from the list replaces the detail in the card. The marks of the card
  // and the aside are deeper, so pages opened from there stack on it.
  new DetailPane(listPane_, this, false);

  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("detail-card"));
  card_->setAutoFillBackground(false);
  new DetailPane(card_, this, true);
  auto* empty = new AppEmptyState(emptyText, std::nullopt, emptyGlyph);
  empty->setObjectName(QStringLiteral("detail-empty"));
  navigator_ = new pobi::Navigator(empty, card_);
  navigator_->setObjectName(QStringLiteral("detail-pane"));
  navigator_->setAutoFillBackground(true);
  QPalette pal = navigator_->palette();
  pal.setColor(QPalette::Window, AppTheme::colors().paneSand);
  navigator_->setPalette(pal);
  auto* cardLayout = new QVBoxLayout(card_);
  cardLayout->setContentsMargins(0, 0, 0, 0);
  cardLayout->addWidget(navigator_);
  corners_ = new CornerCover(card_, kCardRadius);
  AppFeedback::observe(navigator_);
  // Pages opened in the card fade in; a detail opened from the list is a pane route.
  connect(navigator_, &pobi::Navigator::didPush, this, [this](pobi::Route* r) {
    if (r && r->content()) fadeIn(r->content(), PobiMotion::of(this).quick, AppTheme::colors().paneSand);
  });

  asidePane_ = new QWidget(this);
  asidePane_->setObjectName(QStringLiteral("detail-aside-pane"));
  auto* asideLayout = new QVBoxLayout(asidePane_);
  asideLayout->setContentsMargins(0, 0, 0, 0);
  new DetailPane(asidePane_, this, true);
  asidePane_->hide();
}

// Until the first show or resize split_ is false, so the marks in the panes are not yet in force.
void DetailHost::showEvent(QShowEvent*) { relayout(); }
void DetailHost::resizeEvent(QResizeEvent*) { relayout(); }

void DetailHost::relayout() {
  split_ = pobi::Desktop::of(this);
  // In the phone form the card and the aside are hidden, not emptied: their pages and the
  // selection stay and are laid out again when the window turns back to the split form.
  if (!split_) {
    listPane_->setGeometry(rect());
    card_->hide();
    asidePane_->hide();
    if (titleBar_) titleBar_->hide();
    return;
  }
  const bool rail = pobi::Desktop::railOf(this);
  const int w = rail ? kRailListWidth : kListWidth;
  PageCap::set(listPane_, w, false);
  // The list's title row, when a pane title stands above the host.
  if (const QWidget* mark = PaneTitle::maybeOf(parentWidget())) {
    if (!titleBar_) {
      std::vector<QWidget*> actions;
      for (const QVariant& v : mark->property("pobiPaneTitleActions").toList())
        if (auto* a = qobject_cast<QWidget*>(v.value<QObject*>())) actions.push_back(a);
      PobiGlassAppBar::Options options;
      // Read from the page above, which has its title in the new words first.
      options.title = [this](const AppLocalizations&) {
        return PaneTitle::titleOf(PaneTitle::maybeOf(parentWidget()));
      };
      options.actions = actions;
      options.tracksScroll = true;
      titleBar_ = new PobiGlassAppBar(options);
      titleBar_->setObjectName(QStringLiteral("pane-title-row"));
      static_cast<QVBoxLayout*>(listPane_->layout())->insertWidget(0, titleBar_);
    }
    titleBar_->show();
  }
  // Laid out from the start edge; mirrored in right-to-left.
  auto place = [this](QWidget* pane, QRect r) {
    // QRect::right() is the last pixel inside, hence the extra 1: in a width of 1000, a list at 0
    // to 379 moves to 1000 - 379 - 1 = 620 and ends at 999.
    if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right() - 1);
    pane->setGeometry(r);
  };
  place(listPane_, QRect(0, 0, w, height()));
  const int aside = int(std::round(asideWidth_));
  // At a width of 1200 with the 380 list and no aside, the card runs from 380 to 1190: 810 wide,
  // with a cap of 680. With the aside at 320 it ends at 870, so both the card and its cap are 490.
  const int cardLeft = w, cardRight = width() - aside - kCardInset;
  // The cap first: what the card holds lays out at its new width against the cap of that width.
  const int cardWidth = std::max(0, cardRight - cardLeft);
  PageCap::set(card_, std::min(kDetailMax, cardWidth), true);
  place(card_, QRect(cardLeft, kCardInset, cardWidth, std::max(0, height() - 2 * kCardInset)));
  card_->show();
  corners_->raise();
  place(asidePane_, QRect(width() - aside, 0, aside, height()));
  // The closing animation ends at 0, and this is where the pane then disappears.
  asidePane_->setVisible(aside > 0);
  PageCap::set(asidePane_, kAsideWidth, false);
}

// An equal key emits nothing. The new key is stored before the signal, so a listener that reads
// selection() already gets it.
void DetailHost::setSelection(const QVariant& key) {
  if (selection_ == key) return;
  selection_ = key;
  emit selectionChanged(key);
}

QCoro::Task<pobi::RouteResult> DetailHost::open(QWidget* page, bool deeper, QVariant key) {
  if (!navigator_) co_return std::nullopt;
  if (deeper) co_return co_await navigator_->pushPage(page);
  co_return co_await openRoute(page, std::move(key));
}

void DetailHost::markKey(QWidget* page, const QVariant& key) {
  if (page) page->setProperty("pobiDetailKey", key);
}

QVariant DetailHost::keyOf(const QWidget* page) { return page ? page->property("pobiDetailKey") : QVariant(); }

QCoro::Task<pobi::RouteResult> DetailHost::openRoute(QWidget* page, QVariant key) {
  if (!navigator_) co_return std::nullopt;
  // The old detail goes before the new key is set, so if its waiting coroutine clears the
  // selection during the pop, the new key is not lost. If that coroutine resumes only after
  // current_ has changed, the check at the end stops it.
  navigator_->popToBase();
  closeAside();
  markKey(page, key);
  setSelection(key);
  pobi::RouteOptions options;
  options.name = QString::fromLatin1(DetailPane::kPaneRouteName);
  pobi::Route* route = navigator_->pushRoute(page, options);
  current_ = route;
  // The host may be deleted during the wait, so nothing after it may use `this` unchecked. When
  // the finished route is deleted, current_ and mine turn null together and still compare equal,
  // so the selection is cleared then as well.
  QPointer<DetailHost> self(this);
  QPointer<pobi::Route> mine(route);
  auto result = co_await route->result();
  // A newer detail keeps its own selection.
  if (self && self->current_ == mine) self->setSelection({});
  co_return result;
}

bool DetailHost::adoptRoute(pobi::Route* route, QVariant key) {
  // Refuses a null route, a modal one and one already in the card. This has to come before the
  // pop, which would close a route of the card instead of moving it.
  if (!navigator_ || !route || route->isModal() || route->navigator() == navigator_) return false;
  navigator_->popToBase();
  closeAside();
  if (!navigator_->adopt(route)) return false;
  markKey(route->content(), key);
  setSelection(key);
  current_ = route;
  (void)clearSelectionAfter(route);
  return true;
}

// Runs on by itself: a QCoro task starts at once and goes on when its Task object is dropped, so
// adoptRoute can return while this waits for the page to close.
QCoro::Task<void> DetailHost::clearSelectionAfter(QPointer<pobi::Route> route) {
  QPointer<DetailHost> self(this);
  (void)co_await route->result();
  if (self && self->current_ == route) self->setSelection({});
}

void DetailHost::openAside(QWidget* view) {
  if (aside_) aside_->deleteLater();
  aside_ = view;
  asidePane_->layout()->addWidget(view);
  if (!asideAnim_) {
    asideAnim_ = new QVariantAnimation(this);
    asideAnim_->setEasingCurve(Curves::easeOutCubic());
    connect(asideAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      asideWidth_ = v.toDouble();
      relayout();
    });
  }
  asideAnim_->stop();
  asideAnim_->setDuration(PobiMotion::of(this).resize);
  // Starts from the width reached so far, so a reversal does not jump: reopened while closing at
  // 150, the aside grows from 150 to 320.
  asideAnim_->setStartValue(asideWidth_);
  asideAnim_->setEndValue(double(kAsideWidth));
  asideAnim_->start();
}

void DetailHost::closeAside() {
  if (!aside_) return;
  aside_->deleteLater();
  aside_ = nullptr;
  if (asideAnim_) {
    asideAnim_->stop();
    asideAnim_->setDuration(PobiMotion::of(this).resize);
    asideAnim_->setStartValue(asideWidth_);
    asideAnim_->setEndValue(0.0);
    asideAnim_->start();
  } else {
    asideWidth_ = 0;
    relayout();
  }
}

// maybeOf gives null outside a split page and also inside one in its phone form, so both cases end
// in the navigator around `context`.
QCoro::Task<pobi::RouteResult> pushDetail(QWidget* context, QWidget* page, QVariant key) {
  if (DetailPane* pane = DetailPane::maybeOf(context)) co_return co_await pane->open(page, pane->deeper(), std::move(key));
  co_return co_await pobi::Navigator::of(context)->pushPage(page);
}

QCoro::Task<pobi::RouteResult> pushPage(QWidget* context, QWidget* page, PageTitle title) {
  co_return co_await pushDetail(context, new PushedPage(std::move(title), page));
}

// ---------------------------------------------------------------------------------------------------

namespace {
class PushedPageFrame : public QObject {
 public:
  PushedPageFrame(PushedPage* page, PobiGlassAppBar* bar, QWidget* screen) : QObject(page), page_(page), bar_(bar), screen_(screen) {
    page->installEventFilter(this);
  }
  // On a phone both flags are false, so the bar shows and the page's own cap is cleared. On the
  // desktop a pane root shows no bar and gets no pane title; a wide page shows no bar either, but
  // leaves its title on the page for a host below to pick up.
  void sync() {
    const bool desktop = pobi::Desktop::of(page_);
    const bool root = desktop && dynamic_cast<PaneRootScreen*>(screen_);
    // A split page needs the whole pane: squeezed into a readable column, its list and card cut
    // their texts. Its list pane carries the title instead of a bar over both; a screen with actions
    // in its bar keeps the bar.
    if (!split_)
      split_ = screen_->findChild<DetailHost*>() != nullptr && !dynamic_cast<PushedPageActions*>(screen_);
    // split_ has a value from here on. A split page that offers actions has it false and keeps its
    // bar, unless it is also a DesktopWidePage.
    const bool wide = desktop && (dynamic_cast<DesktopWidePage*>(screen_) || *split_);
    bar_->setVisible(!root && !wide);
    if (root || wide) PageCap::set(page_, PageCap::kUnbounded, false);
    else page_->setProperty("pobiPageCap", QVariant());
    // A pane root draws its own title: a second one over its list would repeat it. The pane title's
    // actions are made once: every resize passes here, and a fresh set each time would be left
    // without a parent (a widget that shows itself so becomes a window of its own).
    if (wide && !root && !paneTitled_) {
      paneTitled_ = true;
      std::vector<QWidget*> actions;
      if (auto* a = dynamic_cast<PushedPageActions*>(screen_)) actions = a->titleActions();
      for (QWidget* action : actions) paneActions_.emplace_back(action);
      PaneTitle::set(page_, page_->title(), actions);
    }
  }

  // An action with a parent is deleted by that parent, and the QPointers turn null for those
  // already gone, so none is deleted twice.
  ~PushedPageFrame() override {
    // Those the pane's title row never took.
    for (const QPointer<QWidget>& action : paneActions_)
      if (action && !action->parent()) delete action;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show) sync();
    return false;
  }

 private:
  PushedPage* page_;
  PobiGlassAppBar* bar_;
  QWidget* screen_;
  std::optional<bool> split_;  // the screen builds its split page when it is made
  bool paneTitled_ = false;
  std::vector<QPointer<QWidget>> paneActions_;
};
}  // namespace

PushedPage::PushedPage(PageTitle titled, QWidget* screen, QWidget* parent)
    : QWidget(parent), screen_(screen), title_(std::move(titled)) {
  const QString title = title_ ? title_(uiTexts(screen)) : QString();
  setObjectName(QStringLiteral("pushed-page"));
  setProperty("pobiPushedTitle", title);
  setAutoFillBackground(true);
  std::vector<QWidget*> actions;
  if (auto* a = dynamic_cast<PushedPageActions*>(screen)) actions = a->titleActions();
  PobiGlassAppBar::Options options;
  options.title = title_;
  options.actions = actions;
  if (auto* t = dynamic_cast<PushedPageTitleTap*>(screen)) options.titleTap = t->titleTap();
  bar_ = new PobiGlassAppBar(options);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(new PageWidth(screen), 1);
  new PushedPageFrame(this, bar_, screen);
}

void PushedPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange || !title_) return;
  // The bar and a pane title over the list ask the title again themselves.
  setProperty("pobiPushedTitle", title_(uiTexts(this)));
}

bool PushedPage::hasTitleBar() const {
  auto* bar = findChild<PobiGlassAppBar*>(QString(), Qt::FindDirectChildrenOnly);
  // isVisibleTo asks whether the bar is shown within the page, so the answer holds even while the
  // page itself is off screen; isVisible would be false then.
  return bar && bar->isVisibleTo(this);
}

}  // namespace app
