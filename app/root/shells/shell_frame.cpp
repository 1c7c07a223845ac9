#include "app/root/shells/shell_frame.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/refresh_gate.h"
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/recorder_session.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/widgets/orgs/org_pill.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/push/push_service.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_chrome.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/shown_tab.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/notification_bell.h"
#include "platform/async/microtask.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace app {

namespace {

// What decides the shape of the form: the ids shown. Badges change in place.
QString keyOf(const ShellModel& m) {
  QStringList parts;
  for (const ShellTab& t : m.tabs) parts << t.id + QLatin1Char(':') + t.label + t.title;
  parts << QStringLiteral("|");
  for (const SidebarRow& r : m.rows) parts << r.id + QLatin1Char(':') + r.label;
  for (const SidebarGroup& g : m.groups) {
    parts << g.id + g.label;
    for (const SidebarRow& r : g.rows) parts << r.id + QLatin1Char(':') + r.label;
  }
  parts << QStringLiteral("|");
  // A destination's title changes with the language alone, and the tabs' and rows' words with it.
  for (const ShellDestination& d : m.destinations) parts << d.id;
  return parts.join(QLatin1Char(','));
}

// A flush that nobody waits for; the flusher reports its own failures.
void flushDetached(std::shared_ptr<PunchFlusher> flusher) {
  if (!flusher) return;
  auto run = [](std::shared_ptr<PunchFlusher> f) -> QCoro::Task<void> { (void)co_await f->flush(); };
  (void)run(std::move(flusher));
}

void runDetached(const AsyncAction& action) {
  if (!action) return;
  auto run = [](AsyncAction a) -> QCoro::Task<void> {
    try {
      co_await a();
    } catch (...) {
      // Each owner reports its own failures.
    }
  };
  (void)run(action);
}

// The manager's phone bar title: the tab's title on one line, scaled down to fit and at most 60 % of
// the row, 10 points, then the organisation pill at the start of the rest, as wide as its name asks
// and no wider than what is left.
class OrgTitleRow : public QWidget {
 public:
  static constexpr double kTitleShare = 0.6;
  static constexpr int kGap = 10;

  OrgTitleRow(const QString& title, pobi::ProviderContainer& container) {
    setObjectName(QStringLiteral("org-title-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_ = new StyledText(title, [] { return AppType::titleLarge(); }, this);
    title_->setObjectName(QStringLiteral("pobi-top-title"));
    title_->setShrinkToFit(true);
    title_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    pill_ = new OrgPill(OrgPillForm{}, &container, this);
    // The pill shows once the organisation's name is known, and its name may change.
    pill_->installEventFilter(this);
  }
  [[nodiscard]] QSize sizeHint() const override {
    const int pill = pill_->isHidden() ? 0 : kGap + pill_->sizeHint().width();
    return {title_->sizeHint().width() + pill, std::max(title_->sizeHint().height(), pill_->sizeHint().height())};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, title_->minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::LayoutDirectionChange) place();
    return QWidget::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (watched == pill_ && (t == QEvent::Show || t == QEvent::Hide || t == QEvent::LayoutRequest)) {
      updateGeometry();
      place();
    }
    return QWidget::eventFilter(watched, e);
  }

 private:
  void place() {
    const int w = width(), h = height();
    const bool pill = !pill_->isHidden();
    const int titleW = std::min(title_->sizeHint().width(), pill ? int(w * kTitleShare) : w);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto at = [&](int x, int width) { return rtl ? w - x - width : x; };
    title_->setGeometry(at(0, titleW), 0, titleW, h);
    if (!pill) return;
    const int pillW = std::max(0, std::min(pill_->sizeHint().width(), w - titleW - kGap));
    const int pillH = std::min(h, pill_->heightForWidth(pillW));
    pill_->setGeometry(at(titleW + kGap, pillW), (h - pillH) / 2, pillW, pillH);
  }

  StyledText* title_;
  OrgPill* pill_;
};

}  // namespace

ShellFrame::ShellFrame(ShellKind kind, pobi::ProviderContainer& container, ModelFn model, TabRefresh tabRefresh,
                       QWidget* parent)
    : QWidget(parent), kind_(kind), container_(container), modelFn_(std::move(model)),
      tabRefresh_(std::move(tabRefresh)) {
  setObjectName(kind == ShellKind::manager ? QStringLiteral("admin-shell-frame") : QStringLiteral("worker-shell-frame"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppColors::page());
  setPalette(pal);
  tracker_ = new TopBarScrollTracker(this);
  connect(tracker_, &TopBarScrollTracker::offsetChanged, this, [this](double o) {
    if (bar_) bar_->setScrollOffset(o);
    placeBars();
  });
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
  // The chores of the first frame: queued punches go out, and the route recorder follows the
  // running shift from now on.
  pobi::microtask(this, [this] {
    flushPunches();
    recordAppOpen(false);
    tracking_ = keepTrackingInStep(container_);
    trackingSession_ = container_.listen(trackingSessionSyncProvider, [] {});
    // A member of several organisations is asked once which one to open.
    askWhichCompanyOnce(this, container_);
  });
  // Only coming back counts as a resume, not the window's first activation.
  seenActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) {
      away_ = seenActive_;
      return;
    }
    seenActive_ = true;
    if (std::exchange(away_, false)) resumed();
  });
}

void ShellFrame::render() {
  ShellModel next = modelFn_(*watch_);
  const QString key = keyOf(next);
  model_ = std::move(next);
  const bool desktop = pobi::Desktop::of(this);
  const bool rail = desktop && pobi::Desktop::railOf(this);
  if (form_ && key == modelKey_ && desktop == builtDesktop_ && rail == rail_) {
    showBadges();
    return;
  }
  modelKey_ = key;
  build();
}

void ShellFrame::showBadges() {
  if (bottom_) {
    std::vector<PobiNavItem> items;
    for (const ShellTab& tab : model_.tabs) items.push_back({tab.badge, tab.glyph, tab.label});
    bottom_->setItems(std::move(items));
  }
  if (desktop_ && desktop_->sidebar()) desktop_->sidebar()->setCounts(model_.rows, model_.groups);
}

namespace {

// The split page at the root of a place's navigator, if the place is one.
DetailHost* splitRootOf(pobi::Navigator* nav) {
  QWidget* root = nav ? nav->basePage() : nullptr;
  return root ? root->findChild<DetailHost*>() : nullptr;
}

}  // namespace

ShellFrame::OpenPages ShellFrame::takeOpenPages() {
  OpenPages open;
  pobi::Navigator* nav = nullptr;
  if (builtDesktop_) {
    if (!desktop_) return open;
    open.place = desktop_->current();
    nav = desktop_->navigatorOf(open.place);
    // A detail open beside the place's list goes along with the place, under the pages over it.
    if (DetailHost* host = splitRootOf(nav))
      for (pobi::Route* r : host->detailNavigator()->routes())
        if (!r->isModal()) open.details.emplace_back(r);
  } else {
    // Over the phone form pages stand on the navigator that holds the shell.
    nav = pobi::Navigator::maybeOf(this);
    if (currentTab_ >= 0 && currentTab_ < int(model_.tabs.size())) open.place = model_.tabs[size_t(currentTab_)].id;
  }
  if (!nav) return open;
  for (pobi::Route* r : nav->routes())
    if (!r->isModal()) open.routes.emplace_back(r);
  if (!builtDesktop_ && !open.routes.empty() && pobi::Desktop::of(this)) {
    // A place opened from More or the home is a destination of its own on the desktop: it shows
    // there instead of its page, and what was opened over it follows.
    const QString place = ShellPages::placeOf(open.routes.front()->content());
    const bool isDestination = std::any_of(model_.destinations.begin(), model_.destinations.end(),
                                           [&](const ShellDestination& d) { return d.id == place; });
    if (isDestination) {
      open.place = place;
      nav->removeRoute(open.routes.front());
      open.routes.erase(open.routes.begin());
    }
  }
  return open;
}

void ShellFrame::putBack(OpenPages open) {
  if (builtDesktop_) {
    pobi::Navigator* nav = desktop_ ? desktop_->navigatorOf(desktop_->current()) : nullptr;
    // Over a split place the pages stand beside its list, as the list opens them on a desktop: the
    // details it had, or, from a phone, the pages opened over the place.
    std::vector<QPointer<pobi::Route>> beside = open.details;
    if (beside.empty() && splitRootOf(nav)) beside = std::exchange(open.routes, {});
    if (DetailHost* host = splitRootOf(nav); host && !beside.empty()) {
      bool first = true;
      for (const QPointer<pobi::Route>& r : beside) {
        if (!r) continue;
        if (first) host->adoptRoute(r, DetailHost::keyOf(r->content()));
        else host->detailNavigator()->adopt(r);
        first = false;
      }
    } else {
      for (const QPointer<pobi::Route>& r : beside)
        if (nav && r) nav->adopt(r);
    }
    for (const QPointer<pobi::Route>& r : open.routes)
      if (nav && r) nav->adopt(r);
    return;
  }
  pobi::Navigator* nav = pobi::Navigator::maybeOf(this);
  if (!nav) return;
  const bool isTab = std::any_of(model_.tabs.begin(), model_.tabs.end(), [&](const ShellTab& t) { return t.id == open.place; });
  if (!isTab) {
    // A place that is no tab opens as a page over the tabs, as from More.
    const auto d = std::find_if(model_.destinations.begin(), model_.destinations.end(),
                                [&](const ShellDestination& x) { return x.id == open.place; });
    if (d != model_.destinations.end() && d->screen) {
      QWidget* screen = d->screen();
      ShellPages::markPlace(screen, d->id);
      (void)nav->pushPage(d->ownsChrome ? screen : new PushedPage(d->title, screen), d->id);
      // A sheet open over the place when the window changed form stays over it.
      nav->sinkBelowModals(nav->top());
    }
  }
  for (const QPointer<pobi::Route>& r : open.details)
    if (r) nav->adopt(r);
  for (const QPointer<pobi::Route>& r : open.routes)
    if (r) nav->adopt(r);
}

void ShellFrame::build() {
  const QScopedValueRollback<bool> building(building_, true);
  const bool desktop = pobi::Desktop::of(this);
  // A new desktop form, or crossing between the forms, keeps the place that is open and the pages
  // over it.
  std::optional<OpenPages> open;
  if (form_ && (desktop || builtDesktop_)) {
    open = takeOpenPages();
    if (desktop && !open->place.isEmpty()) {
      selected_ = open->place;
      for (int i = 0; i < int(model_.tabs.size()); ++i)
        if (model_.tabs[size_t(i)].id == open->place) currentTab_ = i;
    }
  }
  rail_ = desktop && pobi::Desktop::railOf(this);
  builtDesktop_ = desktop;
  // A new language makes the form again, and with it every place's page: on a desktop the places
  // are the form's own, on a phone those open over it are made again as well.
  const QString language = uiTexts(this).localeName();
  const bool newWords = form_ && !builtLanguage_.isEmpty() && language != builtLanguage_;
  builtLanguage_ = language;
  if (form_) form_->deleteLater();
  if (form_) form_->hide();
  desktop_ = nullptr;
  bar_ = nullptr;
  bottom_ = nullptr;
  stack_ = nullptr;
  form_ = desktop ? desktopForm(rail_) : phoneForm();
  form_->setParent(this);
  form_->setGeometry(rect());
  form_->show();
  placeBars();
  if (open) putBack(std::move(*open));
  if (newWords && !desktop) remakePlacePages();
  // Putting the pages back may have resized the shell meanwhile.
  placeBars();
}

void ShellFrame::remakePlacePages() {
  pobi::Navigator* nav = pobi::Navigator::maybeOf(this);
  if (!nav) return;
  const std::vector<pobi::Route*> routes = nav->routes();
  for (pobi::Route* r : routes) {
    if (r->isModal()) continue;
    const QString place = ShellPages::placeOf(r->content());
    const auto d = std::find_if(model_.destinations.begin(), model_.destinations.end(),
                                [&](const ShellDestination& x) { return x.id == place; });
    if (place.isEmpty() || d == model_.destinations.end() || !d->screen) continue;
    QWidget* screen = d->screen();
    ShellPages::markPlace(screen, d->id);
    r->reshape(d->ownsChrome ? screen : new PushedPage(d->title, screen), nullptr);
  }
}

QWidget* ShellFrame::phoneForm() {
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("shell-phone"));
  const int count = int(model_.tabs.size());
  currentTab_ = std::clamp(currentTab_, 0, std::max(0, count - 1));
  makeBar(form);
  const int top = int(std::ceil(bar_->preferredHeight()));
  if (count == 0) {
    // The place of the tabs, holding the empty state in a slot the bar's room keeps clear.
    auto* holder = new QWidget(form);
    holder->setObjectName(QStringLiteral("shell-no-tabs"));
    auto* slot = new QWidget(holder);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(model_.emptyTabs ? model_.emptyTabs() : new QWidget);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(slot);
    TopReserve::set(holder, top);
    bar_->raise();
    return form;
  }
  std::vector<LazyIndexedStack::Builder> builders;
  std::vector<PobiNavItem> items;
  for (int i = 0; i < count; ++i) {
    const ShellTab tab = model_.tabs[size_t(i)];
    items.push_back({tab.badge, tab.glyph, tab.label});
    QPointer<ShellFrame> self(this);
    builders.push_back([self, this, tab, i]() -> QWidget* {
      QWidget* page = ShellScreens::make(kind_, tab.id, container_);
      if (!page) page = new QWidget;
      page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("tab-") + tab.id : page->objectName());
      // The tab's outermost scroll view moves the bar's title row.
      QPointer<QWidget> built(page);
      QMetaObject::invokeMethod(this, [self, built, i] {
        if (!self || !built) return;
        QWidget* page = built;
        if (auto* scroll = page->findChild<QAbstractScrollArea*>())
          self->tracker_->wrap(i, scroll, [self] { return self && self->bar_ ? self->bar_->preferredHeight() : 0.0; });
      }, Qt::QueuedConnection);
      return page;
    });
  }
  stack_ = new LazyIndexedStack(builders, currentTab_, form);
  stack_->setObjectName(QStringLiteral("shell-tabs"));
  TopReserve::set(stack_, top);
  bar_->raise();
  bottom_ = new PobiBottomBar(items, currentTab_, [this](int i) { selectTab(i); }, form);
  bottom_->setObjectName(QStringLiteral("shell-bottom-bar"));
  FootReserve::set(stack_, bottom_->barHeight() + 8);
  tracker_->select(currentTab_);
  return form;
}

QWidget* ShellFrame::desktopForm(bool rail) {
  const auto& texts = uiTexts(this);
  Q_UNUSED(texts);
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("shell-header"));
  auto* hl = new QVBoxLayout(header);
  hl->setContentsMargins(rail ? 8 : 20, 22, rail ? 8 : 20, 14);
  hl->setSpacing(10);
  if (!rail) hl->addWidget(new PobiWordmark(22), 0, Qt::AlignLeading);
  // The organisation pill stands here: card form beside the wordmark, compact on the rail.
  auto* pillSlot = new QWidget;
  pillSlot->setObjectName(QStringLiteral("org-pill-slot"));
  auto* pl = new QVBoxLayout(pillSlot);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(new OrgPill(rail ? OrgPillForm{.compact = true} : OrgPillForm{.card = true}, &container_));
  hl->addWidget(pillSlot, 0, rail ? Qt::AlignHCenter : Qt::AlignLeading);

  QWidget* footer = nullptr;
  QWidget* person = nullptr;
  if (ShellScreens::has(kind_, QStringLiteral("profile"))) {
    QPointer<ShellFrame> self(this);
    person = new SidebarPerson(container_, rail, [self] {
      if (self) self->pick(QStringLiteral("profile"));
    });
  }
  // The bell opens the inbox place: beside the person row, or under it on the rail.
  if (ShellScreens::has(kind_, QStringLiteral("inbox"))) {
    QPointer<ShellFrame> self(this);
    auto* bell = new NotificationBell(container_, [self] {
      if (self) self->pick(QStringLiteral("inbox"));
    });
    footer = new QWidget;
    footer->setObjectName(QStringLiteral("shell-footer"));
    QBoxLayout* fl = rail ? static_cast<QBoxLayout*>(new QVBoxLayout(footer)) : new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, rail ? 0 : 12, rail ? 8 : 0);
    fl->setSpacing(0);
    if (person) fl->addWidget(person, rail ? 0 : 1);
    else if (!rail) fl->addStretch(1);
    fl->addWidget(bell, 0, rail ? Qt::AlignHCenter : Qt::AlignVCenter);
  } else {
    footer = person;
  }
  std::vector<ShellDestination> destinations = model_.destinations;
  if (std::none_of(destinations.begin(), destinations.end(), [&](const ShellDestination& d) { return d.id == selected_; }))
    selected_ = destinations.empty() ? QString() : destinations.front().id;
  QPointer<ShellFrame> self(this);
  pobi::Prefs* prefs = container_.read(optionalPreferencesProvider);
  desktop_ = new DesktopShell(model_.rows, model_.groups, destinations, selected_,
                              [self](QString id) {
                                if (self) self->pick(id);
                              },
                              header, footer, prefs);
  desktop_->setObjectName(QStringLiteral("shell-desktop"));
  return desktop_;
}

void ShellFrame::makeBar(QWidget* form) {
  const int count = int(model_.tabs.size());
  PobiGlassAppBar::Options options;
  // The tab's title in the words the form is made in: a new language makes the form again.
  const QString title = count > 0 ? model_.tabs[size_t(currentTab_)].title : QString();
  options.title = namedTitle(title);
  options.tracksScroll = true;
  // The manager's title has the organisation pill after it; the worker's bar, with four buttons,
  // has the title alone (the worker's home names the organisation).
  if (kind_ == ShellKind::manager) options.titleView = new OrgTitleRow(title, container_);
  if (model_.phoneActions)
    for (QWidget* action : model_.phoneActions()) options.actions.push_back(action);
  if (bar_) bar_->deleteLater();
  bar_ = new PobiGlassAppBar(options, form);
  bar_->setObjectName(QStringLiteral("shell-top-bar"));
  // With the buttons beside it, a long title is scaled down on its one line, not wrapped or cut.
  if (auto* title = bar_->findChild<StyledText*>(QStringLiteral("pobi-top-title"))) {
    title->setShrinkToFit(true);
    title->setShrinkFloor(0);
  }
  bar_->setScrollOffset(tracker_->offset());
  bar_->show();
}

void ShellFrame::placeBars() {
  if (!form_) return;
  form_->setGeometry(rect());
  if (stack_) stack_->setGeometry(form_->rect());
  if (auto* empty = form_->findChild<QWidget*>(QStringLiteral("shell-no-tabs"), Qt::FindDirectChildrenOnly))
    empty->setGeometry(form_->rect());
  if (bar_) {
    bar_->setGeometry(0, 0, form_->width(), int(std::ceil(std::max(1.0, bar_->drawnHeight()))));
    bar_->raise();
  }
  if (bottom_) {
    bottom_->setGeometry(PobiBottomBar::frameIn(form_->rect()).toAlignedRect());
    bottom_->raise();
  }
}

void ShellFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!followWidth()) placeBars();
}

void ShellFrame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page over the shell hides it, and a hidden widget hears of no resize: the window tells it.
  if (window() == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = window();
  if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
}

bool ShellFrame::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watchedWindow_ && e->type() == QEvent::Resize && !isVisible())
    // Once the window has laid out its new size.
    QMetaObject::invokeMethod(this, [this] { (void)followWidth(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, e);
}

bool ShellFrame::followWidth() {
  if (building_) return true;
  const bool desktop = pobi::Desktop::of(this);
  const bool rail = desktop && pobi::Desktop::railOf(this);
  if (desktop == builtDesktop_ && rail == rail_) return false;
  build();
  return true;
}

void ShellFrame::selectTab(int index) {
  if (index < 0 || index >= int(model_.tabs.size())) return;
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  currentTab_ = index;
  selected_ = model_.tabs[size_t(index)].id;
  if (stack_) stack_->setIndex(index);
  if (bottom_) bottom_->setIndex(index);
  if (bar_ && !builtDesktop_) {
    // The title follows the tab: only the bar is made again, the tabs keep their state.
    makeBar(form_);
    placeBars();
  }
  tracker_->select(index);
  container_.notifier(shellChromeHiddenProvider).set(false);
  refresh(index, false);
}

void ShellFrame::pick(const QString& id) {
  selected_ = id;
  if (desktop_) desktop_->setSelected(id);
  for (int i = 0; i < int(model_.tabs.size()); ++i) {
    if (model_.tabs[size_t(i)].id != id) continue;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    currentTab_ = i;
    // On a phone the stack, the bar and the title show the picked tab too: a current tab that the
    // stack does not show would surface at the next build of the form.
    if (stack_) stack_->setIndex(i);
    if (bottom_) bottom_->setIndex(i);
    if (bar_ && !builtDesktop_) {
      makeBar(form_);
      placeBars();
    }
    tracker_->select(i);
    refresh(i, false);
    return;
  }
}

void ShellFrame::recordAppOpen(bool resumed) {
  try {
    if (resumed) (void)container_.read(markNotificationsSeenProvider)();
    (void)container_.read(recordAppOpenProvider)();
  } catch (...) {
    // No client in this session: nothing to record.
  }
}

void ShellFrame::resumed() {
  container_.invalidate(orgTodayProvider);
  refresh(currentTab_, true);
  recordAppOpen(true);
  flushPunches();
  (void)ensureTrackingForActiveShift(container_);
}

void ShellFrame::refresh(int index, bool resumed) {
  if (index < 0 || index >= int(model_.tabs.size())) return;
  std::shared_ptr<RefreshGate> gate = container_.read(refreshGateProvider);
  if (!gate) return;
  if (resumed && gate->due(QStringLiteral("shared"))) {
    refreshed_ << QStringLiteral("shared");
    runDetached(container_.read(refreshProfileIfChangedProvider));
    runDetached(container_.read(prefillOwnTimezoneProvider));
    // Receipts and chosen people reach no live feed: coming back reads the posts again.
    invalidateAnnouncementsIn(container_);
  }
  const ShellTab& tab = model_.tabs[size_t(index)];
  if (gate->due(tab.refreshKey)) {
    refreshed_ << tab.refreshKey;
    if (tabRefresh_) tabRefresh_(tab.id);
  }
}

void ShellFrame::flushPunches() {
  try {
    flushDetached(container_.read(punchFlusherProvider));
  } catch (...) {
    // No store or no client: nothing can be queued.
  }
}

QCoro::Task<void> openChatInShell(QWidget* context, QString chatId) {
  QPointer<QWidget> from = context;
  ShellFrame* shell = nullptr;
  for (QWidget* w = context; w && !shell; w = w->parentWidget()) shell = qobject_cast<ShellFrame*>(w);
  // A page pushed over the shell sits beside it; the shell is in the window.
  if (!shell && context) shell = context->window()->findChild<ShellFrame*>();
  const bool hasChat = shell && std::any_of(shell->model().destinations.begin(), shell->model().destinations.end(),
                                            [](const ShellDestination& d) { return d.id == QLatin1String("chat"); });
  if (hasChat) {
    shell->pick(QStringLiteral("chat"));
    QWidget* place = nullptr;
    if (DesktopShell* desktop = shell->desktop()) {
      place = desktop->contentOf(QStringLiteral("chat"));
    } else if (LazyIndexedStack* tabs = shell->tabStack()) {
      for (int i = 0; i < int(shell->model().tabs.size()); ++i)
        if (shell->model().tabs[size_t(i)].id == QLatin1String("chat")) place = tabs->builtAt(i);
    }
    // From the list's side of the chat place: beside the list on a desktop, over the tabs on a phone.
    auto* host = place ? place->findChild<DetailHost*>() : nullptr;
    if (host) from = host->listPane();
    else if (place) from = place;
  }
  if (!from) co_return;
  QCoro::Task<void> opening = openChat(from, std::move(chatId));
  co_await std::move(opening);
}

SidebarPerson::SidebarPerson(pobi::ProviderContainer& container, bool compact, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sidebar-person"));
  const pobi::AsyncValue<ProfileValue> loaded = container.read(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  const std::optional<Profile> profile = value ? *value : std::nullopt;
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(compact ? 8 : 16, 10, compact ? 8 : 16, 14);
  row->setSpacing(10);
  PersonAvatar::Options avatar{.profile = profile, .radius = 16, .container = &container};
  if (!profile) avatar.name = QString();
  row->addWidget(new PersonAvatar(avatar), 0, compact ? Qt::AlignHCenter : Qt::AlignVCenter);
  const QString name = profile ? profile->name().value_or(QString()) : QString();
  if (!compact) {
    // A long name takes a second line rather than losing its end beside the bell.
    auto* text = new StyledText(name, [] { return AppType::titleSmall(); });
    row->addWidget(text, 1);
  }
  auto* press = new PressFeedback(body, PressKind::row, this);
  press->setOnTap(std::move(onTap));
  press->setObjectName(QStringLiteral("sidebar-person-press"));
  press->setAccessibleName(uiTexts(this).accountProfile());
  setAccessibleRole(press, QAccessible::Button);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
}

}  // namespace app
