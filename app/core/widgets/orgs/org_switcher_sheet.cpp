/*
 * Lets a member pick an organisation, carries out the pick, and asks a member of several at
 * start-up which one to open. The sheets only report a choice; the coroutines around them perform
 * the switch and show its failure. Since a widget or session can end during any wait, the
 * coroutines hold a QPointer and a weak reference to the container core and test them before going
 * on. The start-up question also drives companyQuestionPendingProvider, which is raised before the
 * memberships are known and lowered when nothing is to be asked or the question has closed.
 */
#include "app/core/widgets/orgs/org_switcher_sheet.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/row_cache.h"
#include "app/core/net/offline.h"
#include "app/core/widgets/orgs/create_org_sheet.h"
#include "app/core/widgets/orgs/join_org_sheet.h"
#include "app/core/widgets/orgs/join_sheet.h"
#include "app/core/orgs/org_owners.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/microtask.h"
#include "platform/ui/desktop.h"

#include <QEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace app {

QString whichCompanySeenKey(const QString& userId) { return QStringLiteral("org_seen_") + userId; }

namespace {

// Shared by both sheets so their rows look alike. A blank name is shown as "?", matching what
// orgInitialOf() puts on the badge.
QWidget* membershipRow(const OrgMembership& m, QWidget* trailing, std::function<void()> onTap, const QString& key,
                       const AppLocalizations& t) {
  return new FrameRow({.title = m.name.trimmed().isEmpty() ? QStringLiteral("?") : m.name,
                       .line = membershipRoleLine(t, m),
                       .leading = new InitialBadge(orgInitialOf(m.name), 42, 18),
                       .trailing = trailing,
                       .onTap = std::move(onTap),
                       .key = key});
}

}  // namespace

// Rows close the sheet with a value and leave the work to showOrgSwitcher(). Organisation ids and
// the two fixed words for create and join travel through the same string result.
OrgSwitcherSheet::OrgSwitcherSheet(QList<OrgMembership> memberships, std::optional<QString> currentOrgId,
                                   bool canCreate, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("org-switcher-sheet"));
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<QWidget> self(this);
  std::vector<QWidget*> rows;
  for (const OrgMembership& m : memberships) {
    // With no known current organisation no row gets the tick, and a tap on any of them counts as
    // a switch.
    const bool current = currentOrgId && *currentOrgId == m.orgId;
    QWidget* trailing = nullptr;
    if (current) {
      auto* tick = new LumoIcon(LumoGlyph::tickBold, 20, AppTheme::colors().accent);
      tick->setObjectName(QStringLiteral("org-current-tick"));
      tick->setAccessibleName(t.switchOrgCurrent());
      trailing = tick;
    } else {
      trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint);
    }
    // Copied because the row's callback runs long after the loop variable and the constructor's
    // list are gone.
    const QString id = m.orgId;
    rows.push_back(membershipRow(
        m, trailing,
        [self, id, current] {
          if (!self) return;
          // Tapping the current organisation closes without a value, which the caller treats like
          // a dismissal, so no switch starts.
          if (current) popSheet(self);
          else popSheet(self, QVariant(id));
        },
        QStringLiteral("org-") + id, t));
  }
  if (canCreate)
    rows.push_back(new FrameRow({.title = t.welcomeCreateTitle(),
                                 .leading = new FrameGlyphWell(LumoGlyph::plus),
                                 .onTap = [self] { if (self) popSheet(self, QVariant(kSwitcherCreate)); },
                                 .key = QStringLiteral("org-create")}));
  rows.push_back(new FrameRow({.title = t.orgJoinTitle(),
                               .leading = new FrameGlyphWell(LumoGlyph::keyEntry),
                               .onTap = [self] { if (self) popSheet(self, QVariant(kSwitcherJoin)); },
                               .key = QStringLiteral("org-join")}));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new GlassSheetHeader({.title = t.switchOrgTitle(), .closeKey = QStringLiteral("org-switcher-close")}));
  column->addWidget(new FrameListCard({.rows = rows}));
}

// Once the query has a list, that list alone decides: one loaded membership gives false even if
// three are cached. With neither list the answer is false.
bool canSwitchOrgFrom(const pobi::AsyncValue<QList<OrgMembership>>& memberships,
                      const std::optional<QList<OrgMembership>>& cached) {
  if (const QList<OrgMembership>* list = memberships.valueOrNull()) return list->size() > 1;
  return cached && cached->size() > 1;
}

namespace {

// Gives nothing both when no profile is loaded and when reading it throws, so callers handle one
// case: the current organisation is unknown.
std::optional<QString> loadedOrgId(pobi::ProviderContainer& c) {
  try {
    const auto profile = c.read(profileProvider);
    if (const ProfileValue* p = profile.valueOrNull(); p && *p) return (*p)->orgId();
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

// The container reference is used only up to the first wait. After that the container is reached
// through the weak core, because the session may have ended while the coroutine was suspended.
QCoro::Task<void> showOrgSwitcher(QWidget* context, pobi::ProviderContainer& container) {
  QPointer<QWidget> shown = context;
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  const QList<OrgMembership> memberships = co_await container.future(myMembershipsProvider);
  if (!shown || core.expired()) co_return;
  const bool canCreate = co_await liveContainer(core).future(canCreateOrgProvider);
  if (!shown || core.expired()) co_return;
  const std::optional<QString> current = loadedOrgId(liveContainer(core));
  const std::optional<QString> picked =
      co_await showLiquidGlassSheet<QString>(shown, new OrgSwitcherSheet(memberships, current, canCreate));
  // An empty result means the sheet was dismissed or the current organisation was tapped.
  if (!picked || !shown || core.expired()) co_return;
  // The fixed words must be tested before the value is used as an id, or "+create" would be passed
  // to the switch as an organisation.
  if (*picked == kSwitcherCreate) {
    co_await showCreateOrgSheet(shown, liveContainer(core));
    co_return;
  }
  if (*picked == kSwitcherJoin) {
    co_await showJoinOrgSheet(shown, liveContainer(core));
    co_return;
  }
  SwitchOrg switchOrg = liveContainer(core).read(switchOrgProvider);
  const QString target = *picked;
  try {
    co_await switchOrg(target);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // Being offline is an expected failure and is not reported as a crash, but the member still
    // gets the haptic and the message.
    if (!looksOffline(error)) CrashReporting::report(QStringLiteral("org_switch"), error);
    if (shown) {
      AppHaptics::failure();
      AppFeedback::error(shown, AppLocalizations::of(shown).switchOrgFailed());
    }
  }
}

namespace {

// Unlike OrgSwitcherSheet, a row here does not close the sheet itself. It passes the id to the
// callback, and chooseCompany() closes the sheet and switches.
class WhichCompanySheet : public QWidget {
 public:
  // `place` is the shell the sheet stands over: its width, not the sheet's, tells where the switch is.
  WhichCompanySheet(QList<OrgMembership> memberships, std::function<void(QString)> choose, QWidget* place,
                    QWidget* parent = nullptr)
      : QWidget(parent), place_(place), count_(int(memberships.size())) {
    const bool desktop = pobi::Desktop::of(place);
    setObjectName(QStringLiteral("which-company-sheet"));
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<QWidget*> rows;
    for (const OrgMembership& m : memberships) {
      const QString id = m.orgId;
      rows.push_back(membershipRow(m, new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                                   [choose, id] { choose(id); }, QStringLiteral("which-org-") + id, t));
    }
    const int count = int(memberships.size());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new GlassSheetHeader(
        {.title = t.whichCompanyTitle(),
         .subtitle = desktop ? t.whichCompanySubDesktop(count) : t.whichCompanySub(count),
         .closeKey = QStringLiteral("which-company-close")}));
    column->addWidget(new FrameListCard({.rows = rows}));
  }

 protected:
  // The subtitle is worded differently for desktop and phone widths, so it is chosen again at each
  // resize, from the width of place_ as in the constructor.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The window may cross between phone and desktop widths while the question is open.
    if (!place_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    if (auto* sub = findChild<StyledText*>(QStringLiteral("glass-header-subtitle")))
      sub->setText(pobi::Desktop::of(place_) ? t.whichCompanySubDesktop(count_) : t.whichCompanySub(count_));
  }

 private:
  QPointer<QWidget> place_;
  int count_;
};

}  // namespace

namespace {

// State shared by the sheet's callback and the coroutine it starts. The sheet's callback owns a
// share of this struct, so the struct refers back to the sheet through a QPointer and does not
// keep it alive.
struct CompanyChoice {
  QPointer<QWidget> shown;
  std::weak_ptr<pobi::ContainerCore> core;
  SwitchOrg switchOrg;
  QPointer<QWidget> sheet;
  // Set by the first tap and not reset, so further taps while the sheet is closing are ignored.
  bool underWay = false;
};

// Parameters by value: the sheet that calls it closes while it runs.
QCoro::Task<void> chooseCompany(std::shared_ptr<CompanyChoice> choice, QString orgId) {
  if (choice->underWay) co_return;
  choice->underWay = true;
  // Stays empty when the shell or session is gone or the profile is not loaded; the choice is then
  // carried out even if it names the organisation already open.
  std::optional<QString> current;
  if (choice->shown && !choice->core.expired()) current = loadedOrgId(liveContainer(choice->core));
  // The sheet closes before the switch starts, so a slow switch does not hold it open and a
  // failure is shown over the shell.
  if (choice->sheet) popSheet(choice->sheet);
  if (current && *current == orgId) co_return;
  SwitchOrg switchOrg = choice->switchOrg;
  try {
    co_await switchOrg(orgId);
  } catch (...) {
    CrashReporting::report(QStringLiteral("which_company_switch"), std::current_exception());
    if (choice->shown) AppFeedback::error(choice->shown, AppLocalizations::of(choice->shown).switchOrgFailed());
  }
}

}  // namespace

// Completes when the sheet closes, which can be before the switch begun by chooseCompany() has
// finished.
QCoro::Task<void> showWhichCompanySheet(QWidget* context, pobi::ProviderContainer& container,
                                        QList<OrgMembership> memberships) {
  auto choice = std::make_shared<CompanyChoice>();
  choice->shown = context;
  choice->core = container.core();
  // Read while the container is certainly there, so chooseCompany() does not need the session to
  // look it up later.
  choice->switchOrg = container.read(switchOrgProvider);
  auto* sheet = new WhichCompanySheet(memberships, [choice](QString id) { (void)chooseCompany(choice, id); }, context);
  // Set after construction because the two need each other: the sheet's callback captures choice,
  // and choice must know the sheet to close it.
  choice->sheet = sheet;
  (void)co_await showLiquidGlassSheetResult(context, sheet);
}

namespace {

// Declared ahead because askWhichCompanyOnce() calls it, while its definition follows
// askAndRelease() further down.
void askWhichCompanyNow(QPointer<QWidget> shown, std::weak_ptr<pobi::ContainerCore> core, const QList<OrgMembership>& list);

// Runs `then` once, at the first show of `widget` on screen.
class FirstShowWatch : public QObject {
 public:
  // The watcher is a child of the widget it watches, so it goes with the widget if that is never
  // shown, and the plain widget_ pointer does not outlive its target.
  FirstShowWatch(QWidget* widget, std::function<void()> then) : QObject(widget), widget_(widget), then_(std::move(then)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Show && widget_->isVisible()) {
      // The filter is removed first so a second show cannot run then_, which has been moved from
      // by that time.
      widget_->removeEventFilter(this);
      // After the show, so a sheet opens over the shell as it is laid out.
      pobi::microtask(widget_, std::move(then_));
      // Deleted later, not at once, because the object is still inside its own event handler.
      deleteLater();
    }
    // The event is only observed; returning true would keep the show event from the widget.
    return false;
  }

 private:
  QWidget* widget_;
  std::function<void()> then_;
};

void onFirstShow(QWidget* widget, std::function<void()> then) { new FirstShowWatch(widget, std::move(then)); }

}  // namespace

const pobi::NotifierProvider<CompanyQuestionPending> companyQuestionPendingProvider{
    QStringLiteral("companyQuestionPendingProvider")};

namespace {

void setQuestionPending(const std::weak_ptr<pobi::ContainerCore>& core, bool pending) {
  if (core.expired()) return;
  try {
    liveContainer(core).notifier(companyQuestionPendingProvider).set(pending);
  } catch (...) {
    // A session ending meanwhile: nothing waits on it any more.
  }
}

}  // namespace

// Listens to the memberships until a list arrives, then decides once. A single organisation ends
// the matter for this call, even if the member joins a second one later.
void askWhichCompanyOnce(QWidget* shell, pobi::ProviderContainer& container) {
  QPointer<QWidget> shown = shell;
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  // Raised before the first answer, so nothing that waits on the flag can open in the gap while
  // the memberships load.
  container.notifier(companyQuestionPendingProvider).set(true);
  // Shared by pointer because the callback is copied, and every copy must see that the decision
  // has been made. It also covers values that arrive before the queued close has run.
  auto decided = std::make_shared<bool>(false);
  auto sub = std::make_shared<pobi::Subscription>();
  auto onMemberships = [=](const pobi::AsyncValue<QList<OrgMembership>>& value) {
    if (*decided || value.isLoading()) return;
    // A failed load asks nothing for now: nothing waits on it (a later answer may still ask).
    if (value.hasError() || !value.valueOrNull()) {
      if (value.hasError()) setQuestionPending(core, false);
      return;
    }
    *decided = true;
    // Closing from inside the first call would close what listen has not returned yet.
    pobi::microtask([sub] { sub->close(); });
    // Copied because the deferred question needs the list after this callback has returned.
    const QList<OrgMembership> list = *value.valueOrNull();
    if (list.size() < 2) {
      setQuestionPending(core, false);
      return;
    }
    // Raised again because an earlier failed load may have lowered it.
    setQuestionPending(core, true);
    pobi::microtask(shown, [=] {
      // The shell or session may have ended between the decision and this deferred step.
      if (!shown || core.expired()) return;
      // A shell kept behind the terms page is asked only once it is on screen.
      if (!shown->isVisible()) {
        onFirstShow(shown, [=] { askWhichCompanyNow(shown, core, list); });
        return;
      }
      askWhichCompanyNow(shown, core, list);
    });
  };
  *sub = container.listen(
      myMembershipsProvider,
      [onMemberships](const pobi::AsyncValue<QList<OrgMembership>>& next) { onMemberships(next); },
      true);
}

namespace {

// The question open, then nothing waiting on it once it closes.
QCoro::Task<void> askAndRelease(QPointer<QWidget> shown, std::weak_ptr<pobi::ContainerCore> core,
                                QList<OrgMembership> list) {
  QCoro::Task<void> asking = showWhichCompanySheet(shown, liveContainer(core), std::move(list));
  co_await std::move(asking);
  setQuestionPending(core, false);
}

// Checks whether this member has already been asked on this device, and opens the question if not.
// Each way out that opens no sheet, apart from an ended shell or session, lowers the pending flag
// so that nothing is left waiting.
void askWhichCompanyNow(QPointer<QWidget> shown, std::weak_ptr<pobi::ContainerCore> core, const QList<OrgMembership>& list) {
  if (!shown || core.expired()) return;
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    const std::optional<QString> uid = c.read(currentUserIdProvider);
    pobi::Prefs* prefs = c.read(sharedPreferencesProvider);
    const QString key = uid ? whichCompanySeenKey(*uid) : QString();
    // The tests run left to right, so without a member id the empty key is not looked up. An
    // absent entry counts as not asked yet.
    if (!uid || !prefs || prefs->getBool(key).value_or(false)) {
      setQuestionPending(core, false);
      return;
    }
    // Recorded before the sheet opens, so closing it without a choice also counts as asked. For
    // member "u7" the entry is "org_seen_u7".
    prefs->setBool(key, true);
    (void)askAndRelease(shown, core, list);
  } catch (...) {
    // A store or session that cannot be read: the question waits for another start.
    setQuestionPending(core, false);
  }
}

}  // namespace

}  // namespace app
