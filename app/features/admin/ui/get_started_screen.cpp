/*
 * Works out how far a new organisation is with its three first steps and shows them on a page of
 * their own. watchStartProgress gathers the feeds and stored flags into one StartProgress,
 * startStepOpener turns a step into a tap action, and GetStartedSteps draws the cards from both.
 * GetStartedScreen reruns render() when a watched feed changes or a step is put off, and rebuilds
 * its column only if the visible content differs. Steps put off live in the screen's later_ list
 * and are not written to the preferences here.
 */
#include "app/features/admin/ui/get_started_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/data/get_started_data.h"
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/domain/people/data/invites.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/admin/ui/admin_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// Reading the provider can throw; callers get null instead and must go on without stored flags.
pobi::Prefs* startPrefsOf(pobi::ProviderContainer& c) {
  try {
    return c.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

// A loaded value, the fallback when lenient and failed, else none (still loading or failed).
template <typename T>
std::optional<T> readOr(const pobi::AsyncValue<T>& v, bool lenient, T fallback) {
  // A value is taken before the error is looked at, so the fallback serves only a feed that failed
  // with nothing to show.
  if (const T* value = v.valueOrNull()) return *value;
  if (lenient && v.hasError()) return fallback;
  return std::nullopt;
}

// The tile at the start of a step card: dark with a tick when done, the step's glyph otherwise.
class StepTile : public QWidget {
 public:
  StepTile(LumoGlyph glyph, bool done) : glyph_(glyph), done_(done) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const QRectF r(rect());
    fillRounded(p, r, 12, done_ ? c.ink : c.warmWell);
    LumoIcon::paint(p, r, done_ ? LumoGlyph::tick : glyph_, done_ ? c.onInk : c.inkText, 20);
  }

 private:
  LumoGlyph glyph_;
  bool done_;
};

// The switch has no default, so a compiler can warn when a new step lacks a glyph; the return
// after it covers values outside the enum.
LumoGlyph startGlyphOf(StartStep step) {
  switch (step) {
    case StartStep::places: return LumoGlyph::pin;
    case StartStep::invite: return LumoGlyph::peopleTwo;
    case StartStep::planDay: return LumoGlyph::listDotsPlan;
  }
  return LumoGlyph::pin;
}

// A text that reacts to a tap, for the quieter choices next to a dark pill.
PressFeedback* textButton(const QString& label, std::function<void()> onTap) {
  auto* text = new StyledText(label, [] { return AppType::style(600, 15, AppTheme::colors().softInk); });
  text->setContentsMargins(12, 10, 12, 10);
  auto* press = new PressFeedback(text, PressKind::pill);
  press->setAccessibleName(label);
  press->setOnTap(std::move(onTap));
  return press;
}

QWidget* stepCard(QWidget* body) { return new SectionCard(body, std::nullopt, nullptr, {}, 16); }

}  // namespace

// Returns none until every feed has an answer, so callers can tell "not known yet" from "nothing
// done". With lenient set, a failed feed counts as an empty one instead of holding the result back
// for good. It must run inside the scope's rebuild, as the watch calls are what bring the caller
// back when a feed changes.
std::optional<StartProgress> watchStartProgress(pobi::WatchScope& watch, pobi::ProviderContainer& container,
                                                const AppLocalizations& t, const QString& orgId, bool lenient) {
  const std::optional<ProfilesById> people = readOr(watch.watch(orgProfilesProvider), lenient, ProfilesById{});
  // Two levels of optional: the outer one is empty while the answer is not known, the inner one
  // when the answer is that there is no flat. The check below tests only the outer one.
  const std::optional<std::optional<FirstFlat>> flat =
      readOr(watch.watch(orgFirstFlatProvider), lenient, std::optional<FirstFlat>{});
  // Never lenient here, because the fallback would be an invalid QDate that passes for a loaded
  // day. A failed feed takes the day from OrgClock on the next line instead.
  std::optional<QDate> today = readOr(watch.watch(orgTodayProvider), false, QDate());
  if (!today && lenient && watch.watch(orgTodayProvider).hasError()) today = OrgClock::today();
  // Checked only after all three feeds are watched, so a change in any of them reruns the caller
  // even while another is still loading. The day counts come later because their provider needs
  // the day.
  if (!people || !flat || !today) return std::nullopt;
  const QDate tomorrow = today->addDays(1);
  const std::optional<DayCounts> counts = readOr(watch.watch(homeDayCountsProvider(*today)), lenient, DayCounts{});
  if (!counts) return std::nullopt;
  // With today on 3 March this reads the entry of 4 March from the counts fetched for the 3rd; a
  // day without an entry counts as a default DaySummary.
  const int planned = counts->value(tomorrow).value_or(DaySummary{}).flats;

  pobi::Prefs* prefs = startPrefsOf(container);
  const QString plannedKey = startPlannedKey(orgId);
  bool plannedBefore = false;
  std::optional<QString> shared;
  try {
    plannedBefore = prefs && prefs->getBool(plannedKey).value_or(false);
    if (prefs) shared = prefs->getString(inviteSharedKey(orgId));
    // Remembers that a day was once planned. If tomorrow has 2 flats now, the flag is stored; when
    // a later day's count is 0, plannedBefore still arrives as true. Testing the old flag first
    // avoids a write on every rebuild.
    if (planned >= 1 && !plannedBefore && prefs) prefs->setBool(plannedKey, true);
  } catch (...) {
    // An unreadable store counts as flags that are not set.
  }
  return startProgressOf({.members = int(people->size()),
                          .hasFlats = flat->has_value(),
                          .firstFlatName = *flat ? std::optional((*flat)->name) : std::nullopt,
                          .firstFlatAddress = *flat ? (*flat)->address : std::nullopt,
                          .plannedTomorrow = planned,
                          .plannedBefore = plannedBefore,
                          .sharedCode = shared,
                          .tomorrow = tomorrow},
                         t);
}

// Returns an empty function only for a step whose screen is not registered, which callers use to
// leave out the button. The view is held weakly, so a tap after it is gone does nothing, but the
// container is a plain pointer and must outlive the returned function and whatever it opens.
std::function<void()> startStepOpener(QWidget* view, pobi::ProviderContainer& container, StartStep step,
                                      QDate tomorrow) {
  pobi::ProviderContainer* c = &container;
  QPointer<QWidget> self(view);
  switch (step) {
    case StartStep::invite:
      return [self, c] {
        // The coroutine takes its values as parameters, not captures: parameters are copied into
        // its frame, while the lambda object is gone once the tap handler returns, with the sheet
        // still open.
        auto run = [](QPointer<QWidget> v, pobi::ProviderContainer* c) -> QCoro::Task<void> {
          if (!v || !inviteSheetOpener()) co_return;
          (void)co_await inviteSheetOpener()(v, *c);
          // Someone may have joined while the sheet was open, so the people are loaded again and
          // the progress that watches them follows.
          c->invalidate(orgProfilesProvider);
        };
        (void)run(self, c);
      };
    case StartStep::planDay:
      return [self, tomorrow] {
        // The hook is looked up at tap time, so an opener put in place after the card was built
        // still works; while it is empty the tap does nothing.
        if (self && dayBuilderOpener()) (void)dayBuilderOpener()(self, tomorrow);
      };
    case StartStep::places: break;
  }
  const QString id = QStringLiteral("flats-setup");
  // Checked when the opener is made, so the card can drop its button instead of offering one that
  // leads nowhere.
  if (!ShellScreens::has(ShellKind::manager, id)) return {};
  return [self, c, id] {
    pobi::Navigator* nav = self ? pobi::Navigator::maybeOf(self, true) : nullptr;
    // Made only once a navigator is found, since a screen without one would have no owner.
    QWidget* screen = nav ? ShellScreens::make(ShellKind::manager, id, *c) : nullptr;
    if (!screen) return;
    auto run = [](pobi::Navigator* nav, QWidget* screen, QString id, pobi::ProviderContainer* c) -> QCoro::Task<void> {
      (void)co_await nav->pushPage(screen, id);
      // Runs after the pushed page has closed, so a flat added there shows up in the progress.
      c->invalidate(orgFirstFlatProvider);
    };
    (void)run(nav, screen, id, c);
  };
}

void pushGetStartedScreen(QWidget* view, pobi::ProviderContainer& container) {
  // A desktop opens it in the shell's pane, beside the navigation; a phone as a full page.
  pobi::Navigator* nav = view ? pobi::Navigator::maybeOf(view, !pobi::Desktop::of(view)) : nullptr;
  if (!nav) return;
  (void)nav->pushPage(new GetStartedScreen(container), QStringLiteral("get-started-page"));
}

// True means the page was scheduled, not that it is already open. The joined flag is cleared on
// any call that finds it, while the created flag is cleared only when the page is about to open.
bool openGetStartedOnce(QWidget* view, pobi::ProviderContainer& container) {
  pobi::Prefs* prefs = startPrefsOf(container);
  if (!prefs) return false;
  try {
    OnboardingFlags flags(*prefs);
    if (flags.justJoined()) flags.clearJoined();
    if (!flags.justCreated()) return false;
  } catch (...) {
    return false;
  }
  QPointer<QWidget> self(view);
  pobi::ProviderContainer* c = &container;
  // Waits for the event loop, so the caller can finish showing the view first. With the view as
  // context the timer is dropped if the view is destroyed; if it is hidden by then, the created
  // flag stays set and a later call can try again.
  QTimer::singleShot(0, view, [self, c, prefs] {
    if (!self || !self->isVisible()) return;
    try {
      OnboardingFlags(*prefs).clearCreated();
    } catch (...) {
      // Left set, the page would open once more next start; nothing is lost.
    }
    pushGetStartedScreen(self, *c);
  });
  return true;
}

// A card has one of three forms. A done step shows its result line and reopens its screen on tap;
// one put off keeps its explanation but loses its buttons, and a tap brings it back; an open one
// has the buttons and no tap on the card itself.
GetStartedSteps::GetStartedSteps(Inputs in, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("start-steps"));
  const auto& t = uiTexts(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  for (StartStep step : {StartStep::places, StartStep::invite, StartStep::planDay}) {
    const bool done = in.progress.isDone(step);
    // Done wins over put off, so a step that was postponed and then finished elsewhere shows its
    // tick.
    const bool putOff = !done && in.later.contains(step);
    const std::function<void()> open = in.openerOf ? in.openerOf(step) : std::function<void()>();
    auto* body = new QWidget;
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new StepTile(startGlyphOf(step), done), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    const bool muted = done || putOff;
    words->addWidget(new StyledText(startTitleOf(step, t), [muted] {
      return AppType::style(600, 16, muted ? AppTheme::colors().muted : AppTheme::colors().inkText);
    }));
    if (done) {
      if (const std::optional<QString> line = in.progress.lineOf(step)) {
        auto* l = new StyledText(*line, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
        l->setNoWrap(true);
        words->addWidget(l);
      }
    } else {
      auto* l = new StyledText(startLineOf(step, t), [] { return AppType::style(400, 14, AppTheme::colors().muted); });
      words->addWidget(l);
      if (!putOff) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // Without an opener only the "later" button remains, so the step can still be put aside.
        if (open) {
          auto* doIt =
              new InkPillButton({.glyph = LumoGlyph::arrowGo, .label = t.startDoItNow(), .onTap = open, .height = 40});
          doIt->setObjectName(startKeyOf(step) + QStringLiteral("-do"));
          buttons->addWidget(doIt);
        }
        auto* later = textButton(t.startLater(), [f = in.onLater, step] {
          if (f) f(step, true);
        });
        later->setObjectName(startLaterKeyOf(step));
        buttons->addWidget(later);
        buttons->addStretch(1);
        words->addSpacing(6);
        words->addLayout(buttons);
      }
    }
    h->addLayout(words, 1);
    body->setAccessibleName(startTitleOf(step, t) + (done ? QStringLiteral(" ✓") : QString()));
    QWidget* card = stepCard(body);
    if (done || putOff) {
      auto* press = new PressFeedback(card, PressKind::row);
      // The same tap area serves both forms: for a done step it runs the opener, for one put off
      // it calls onLater with false, which takes the step off the list.
      press->setOnTap(done ? open : std::function<void()>([f = in.onLater, step] {
        if (f) f(step, false);
      }));
      card = press;
    }
    card->setObjectName(startKeyOf(step));
    v->addWidget(card);
  }
}

// Builds the frame that stays for the screen's whole life: both bars, the scroll area and an empty
// column. The contents of the column belong to render(), so the watch scope that calls it is set
// up last, when column_ exists.
GetStartedScreen::GetStartedScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("get-started-page"));
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QWidget;
  bar->setFixedHeight(48);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 0, 8, 0);
  auto* back = new PressFeedback(new LumoIcon(LumoGlyph::chevronBack, 22, AppTheme::colors().inkText), PressKind::pill);
  back->setObjectName(QStringLiteral("start-back"));
  back->setAccessibleName(uiTexts(this).commonBack());
  back->setFixedSize(44, 44);
  QPointer<GetStartedScreen> self(this);
  const auto close = [self] {
    if (pobi::Navigator* nav = self ? pobi::Navigator::maybeOf(self) : nullptr) (void)nav->maybePop();
  };
  back->setOnTap(close);
  barRow->addWidget(back, 0, Qt::AlignVCenter);
  barRow->addStretch(1);
  outer->addWidget(bar);
  phoneBar_ = bar;
  desktopBar_ = new PobiGlassAppBar({.title = &AppLocalizations::startTitle});
  desktopBar_->setObjectName(QStringLiteral("start-app-bar"));
  // Starts hidden to match the phone bar being visible; applyForm() swaps the two on a desktop.
  desktopBar_->hide();
  outer->addWidget(desktopBar_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("start-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  column_ = new QWidget;
  column_->setMaximumWidth(AppMetrics::kReadableWidth);  // a readable column on wide windows
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll->setWidget(column_);
  scroll_ = scroll;
  outer->addWidget(scroll, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void GetStartedScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyForm();
}

// The form is checked on show as well as on resize, since the widget may have been placed in its
// window after it was built.
void GetStartedScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyForm();
}

void GetStartedScreen::applyForm() {
  const bool desktop = pobi::Desktop::of(this);
  // desktop_ is empty until the first call, which compares unequal to both true and false, so the
  // first pass always applies the form; later ones return early unless it changed.
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  phoneBar_->setVisible(!desktop);
  desktopBar_->setVisible(desktop);
  scroll_->setAlignment((desktop ? Qt::AlignLeading : Qt::AlignHCenter) | Qt::AlignTop);
  // The title bar carries the title there.
  if (title_) title_->setVisible(!desktop);
  // render() sets the same margins on each new layout; change both places together, or they would
  // jump when the form switches.
  if (auto* col = column_->layout()) col->setContentsMargins(desktop ? 16 : 20, 8, desktop ? 16 : 20, 24);
}

// Runs on every change of a watched feed and after each tap on "later". Until the profile and the
// progress are known, the page shows its titles and the finish button without the count and the
// steps.
void GetStartedScreen::render() {
  const auto& t = uiTexts(this);
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  const Profile* profile = value && *value ? &**value : nullptr;
  const std::optional<StartProgress> progress =
      profile ? watchStartProgress(*watch_, container_, t, profile->orgId(), true) : std::nullopt;
  (void)watch_->watch(myMembershipsProvider);  // the organisation's name comes with them
  const QString org = currentOrgNameIn(container_);

  // The key holds what the column shows. For an organisation "Sol" with only places done and its
  // line "Mill 4", and no lines for the others, it is "Sol|1Mill 4,0,0,", followed by the number
  // of each step put off. Anything new that render() displays must be added here, or a change in
  // it will not be drawn.
  QString key = org + QLatin1Char('|');
  if (progress)
    for (StartStep s : {StartStep::places, StartStep::invite, StartStep::planDay})
      key += QString::number(progress->isDone(s)) + progress->lineOf(s).value_or(QString()) + QLatin1Char(',');
  for (StartStep s : later_) key += QString::number(int(s));
  if (key == shownKey_ && column_->layout()) return;
  shownKey_ = key;

  // The old layout has to go first, because a widget that has a layout does not accept a second
  // one. Deleting it leaves the widgets alive, so they are removed separately.
  delete column_->layout();
  // Deleted later, not at once: render() can be running from a tap on one of these very widgets,
  // whose handler is still on the stack. Direct children are enough, as each takes its own
  // children along.
  for (QWidget* w : column_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
  auto* col = new QVBoxLayout(column_);
  // The form may not be known yet on the first pass; it then counts as a phone until applyForm()
  // corrects the title and the margins.
  const bool desktop = desktop_.value_or(false);
  col->setContentsMargins(desktop ? 16 : 20, 8, desktop ? 16 : 20, 24);
  col->setSpacing(8);
  auto* eyebrow = new StyledText(org.toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().muted); });
  eyebrow->setObjectName(QStringLiteral("start-org"));
  col->addWidget(eyebrow);
  // Replaced on every rebuild, so that applyForm() reaches the title now in the column and not one
  // about to be deleted.
  title_ = new StyledText(t.startTitle(), [] { return AppType::titleLarge(); });
  title_->setVisible(!desktop);
  col->addWidget(title_);
  auto* sub = new StyledText(t.startPageSub(), [] { return AppType::style(400, 15, AppTheme::colors().muted); });
    col->addWidget(sub);
  if (progress) {
    auto* count = new StyledText(t.startDoneCount(progress->count(), 3),
                                 [] { return AppType::style(600, 13, AppTheme::colors().inkText); });
    count->setObjectName(QStringLiteral("start-progress"));
    col->addWidget(count);
    col->addSpacing(8);
    QPointer<GetStartedScreen> self(this);
    pobi::ProviderContainer* c = &container_;
    col->addWidget(new GetStartedSteps(
        {.progress = *progress,
         .openerOf = [self, c, tomorrow = progress->tomorrow](StartStep step) {
           return self ? startStepOpener(self, *c, step, tomorrow) : std::function<void()>();
         },
         .later = later_,
         .onLater = [self](StartStep step, bool putOff) {
           if (!self) return;
           // Removing the step first keeps it in the list at most once, and is all that is needed
           // to bring it back. The render() call then sees a different key and rebuilds the cards.
           self->later_.removeAll(step);
           if (putOff) self->later_ << step;
           self->render();
         }}));
  }
  col->addStretch(1);
  // Only closes the page, just as the back button does; no step is marked and no flag is written.
  auto* finish = textButton(t.startFinishLater(), [self = QPointer<GetStartedScreen>(this)] {
    if (pobi::Navigator* nav = self ? pobi::Navigator::maybeOf(self) : nullptr) (void)nav->maybePop();
  });
  finish->setObjectName(QStringLiteral("start-finish-later"));
  col->addWidget(finish, 0, Qt::AlignHCenter);
}

}  // namespace app
