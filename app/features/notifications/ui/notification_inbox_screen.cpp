/*
 * Builds the inbox page and redraws the whole list whenever the scope calls for it. Each pass
 * takes the live list, the local read marks, the profile and the row cache, cuts the rows into
 * days and makes one tappable card per row. Refreshing, opening a row, marking all read and
 * clearing never edit the list in place; they make the inbox provider read it again. Work that
 * outlives a tap holds the container by pointer and guards the screen with a QPointer, so closing
 * the page midway does not stop a write.
 */
#include "app/features/notifications/ui/notification_inbox_screen.h"

#include "app/core/ui/shell/shell_icon_button.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/features/notifications/data/notification_text.h"
#include "app/features/notifications/ui/notification_open.h"
#include "app/features/notifications/ui/notification_settings_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

enum class InboxAction { markAllRead, clearAll };

// The row's rounded glyph square, with the unread dot on its top end corner.
class GlyphTile : public QWidget {
 public:
  GlyphTile(LumoGlyph glyph, bool dot, const QString& id) : dot_(dot) {
    setFixedSize(40, 40);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new LumoIcon(glyph, 20, AppTheme::colors().deepBrass), 0, Qt::AlignCenter);
    if (dot) {
      // The visible dot is drawn in paintEvent; this one-pixel child gives it an object name, so
      // it can be found by row id. It lets mouse events through, so the tap still reaches the row.
      auto* mark = new QWidget(this);
      mark->setObjectName(QStringLiteral("inbox-dot-") + id);
      mark->setFixedSize(1, 1);
      mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().warmWell);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    if (!dot_) return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In the 40 px tile the centre is (35, 5) left to right and (5, 5) right to left. The surface
    // disc of radius 6 goes first and the danger disc of 4.5 over it, which leaves a 1.5 px ring
    // between dot and tile.
    const QPointF centre(rtl ? 5 : width() - 5, 5);
    p.setBrush(AppTheme::colors().surface);
    p.drawEllipse(centre, 6, 6);
    p.setBrush(AppTheme::colors().danger);
    p.drawEllipse(centre, 4.5, 4.5);
  }

 private:
  bool dot_;
};

// The value can be missing in two ways, not loaded yet or loaded as empty. Both reach viewerZoneOf
// as null, which leaves the choice of a zone to that one function.
QString zoneOf(const pobi::AsyncValue<ProfileValue>& profile) {
  const ProfileValue* value = profile.valueOrNull();
  return viewerZoneOf(value && *value ? &**value : nullptr);
}

// Reads the profile once without watching it, so callers get the organisation of this moment.
// Without a loaded profile the answer is nullopt.
std::optional<QString> orgIdOf(pobi::ProviderContainer& c) {
  const auto profile = c.read(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  if (value && *value) return (*value)->orgId();
  return std::nullopt;
}

}  // namespace

// One pass that compares each row with the last section alone, so the input must already be in
// time order. Rows of the 5th, 5th and 4th give two sections of two rows and one; the order 5th,
// 4th, 5th would give three, with the 5th twice. Row order is kept, and no rows give no sections.
QList<InboxDay> inboxByDay(const QList<AppNotification>& rows) {
  QList<InboxDay> out;
  for (const AppNotification& n : rows) {
    const QDate day = OrgClock::local(n.createdAt).date();
    if (!out.isEmpty() && out.last().day == day) out.last().rows.append(n);
    else out.append({day, {n}});
  }
  return out;
}

LumoGlyph inboxGlyphOf(const QString& type) {
  const std::optional<NotificationCategory> category = categoryOf(type);
  if (!category) return LumoGlyph::bellSoft;
  // No default case here, so a compiler that warns about unhandled enumerators can point at a new
  // category. The return after the switch covers values outside the enum.
  switch (*category) {
    case NotificationCategory::timeClock: return LumoGlyph::clockPlain;
    case NotificationCategory::scheduling: return LumoGlyph::calendar;
    case NotificationCategory::tasks: return LumoGlyph::tasks;
    case NotificationCategory::housekeeping: return LumoGlyph::cleaning;
    case NotificationCategory::maintenance: return LumoGlyph::maintenance;
    case NotificationCategory::orders: return LumoGlyph::clipboardCheck;
    case NotificationCategory::pay: return LumoGlyph::banknote;
    case NotificationCategory::timeOff: return LumoGlyph::umbrella;
    case NotificationCategory::stock: return LumoGlyph::stockBox;
    case NotificationCategory::announcements: return LumoGlyph::megaphone;
    case NotificationCategory::ratings: return LumoGlyph::star;
    case NotificationCategory::pobiNews: return LumoGlyph::bellSoft;
    case NotificationCategory::pride: return LumoGlyph::star;
  }
  return LumoGlyph::bellSoft;
}

// The order matters: render() uses menuButton_ and adds its view to the page layout, so both must
// exist before rebuildNow() draws for the first time. The container is held by reference, not
// owned, and must outlive the screen.
NotificationInboxScreen::NotificationInboxScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("notification-inbox"));
  // Key events go to the focused widget, so the refresh key needs a screen that can take focus.
  setFocusPolicy(Qt::StrongFocus);
  QPointer<NotificationInboxScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  auto* settings = new ShellIconButton(LumoGlyph::tune, &AppLocalizations::quickNotifTitle, [self, c] {
    if (!self) return;
    if (pobi::Navigator* nav = pobi::Navigator::maybeOf(self)) (void)nav->pushPage(new NotificationSettingsScreen(*c));
  });
  settings->setObjectName(QStringLiteral("inbox-settings"));
  auto* menu = new ShellIconButton(LumoGlyph::moreVertical, &AppLocalizations::commonMore, [self] {
    // The state is asked again at the moment of the tap. The returned task is dropped on purpose:
    // a QCoro task starts at once and runs on without its handle.
    if (self && self->menuEnabled()) (void)self->openMenu();
  });
  menu->setObjectName(QStringLiteral("inbox-menu"));
  menuButton_ = menu;
  bar_ = new PobiGlassAppBar({.title = &AppLocalizations::quickNotifTitle, .actions = {settings, menu}});
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(bar_);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void NotificationInboxScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    // The event stops here; other keys go to the base class, which passes them on.
    invalidateInboxIn(container_);
    return;
  }
  QWidget::keyPressEvent(e);
}

// `unread` comes from the caller because a local read mark can overrule the row's own state. The
// returned widget has no parent yet; the list card it is put into takes it.
QWidget* NotificationInboxScreen::card(const AppNotification& n, bool unread, const QString& zone) {
  const AppLocalizations& t = uiTexts(this);
  const NotificationText words = NotificationText::of(t, n, zone);
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new GlyphTile(inboxGlyphOf(n.type), unread, n.id), 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(3);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  auto* title = new StyledText(words.title, [unread] { return AppType::style(unread ? 600 : 500, 15, AppTheme::colors().inkText); });
  title->setObjectName(QStringLiteral("inbox-title-") + n.id);
  top->addWidget(title, 1);
  // The clock time follows the organisation's wall time, as the day sections do, while the wording
  // above uses the member's zone. Taking both from one zone could show a time that does not belong
  // under its day header.
  auto* time = new StyledText(formatWallPattern(OrgClock::local(n.createdAt), QStringLiteral("HH:mm"), t.localeName()), [] {
    TextStyle s = AppType::style(500, 12, AppTheme::colors().muted);
    // Digits of equal width keep the times aligned from row to row.
    s.tabularFigures = true;
    return s;
  });
  time->setNoWrap(true);
  top->addWidget(time, 0, Qt::AlignTop);
  lines->addLayout(top);
  if (words.body) {
    auto* body = new StyledText(*words.body, [] { return AppType::style(400, 14, AppTheme::colors().muted); });
    body->setObjectName(QStringLiteral("inbox-body-") + n.id);
    lines->addWidget(body);
  }
  row->addLayout(lines, 1);
  auto* press = new PressFeedback(box, PressKind::row);
  press->setObjectName(QStringLiteral("inbox-row-") + n.id);
  QPointer<NotificationInboxScreen> self(this);
  // The row is captured by copy: the reference points into the day sections of one render pass,
  // which are gone by the time of a tap.
  press->setOnTap([self, n] {
    if (self) (void)self->openRow(n);
  });
  return press;
}

// Rebuilds the body from scratch on each call. The watch() calls come before any branch, so each
// pass asks for the same four providers whatever state the list is in.
void NotificationInboxScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto live = watch_->watch(inboxProvider);
  const auto overrides = watch_->watch(readOverridesProvider);
  const QString zone = zoneOf(watch_->watch(profileProvider));
  const auto cache = watch_->watch(rowCacheProvider);
  // The cached list is offered just while the live read has neither value nor error. After a
  // failed read nullopt goes in instead, so old rows do not cover the error.
  const pobi::AsyncValue<QList<AppNotification>> value =
      orSnapshot(live, live.hasValue() || live.hasError() ? std::nullopt : cachedInbox(cache));
  // An error empties shown_ even when an older value is still held, and the line after it turns
  // the menu button off with it.
  shown_ = value.hasValue() && !value.hasError() ? value.value() : QList<AppNotification>{};
  menuButton_->setEnabled(menuEnabled());

  pobi::ProviderContainer* c = &container_;
  auto* view = new AsyncView([c] { invalidateInboxIn(*c); }, &AppLocalizations::notificationsLoadFailed,
                             4, AsyncLoadingShape::rows);
  // The builder captures render()'s locals by reference, so it may run during this call but must
  // not be kept for later.
  view->setValue<QList<AppNotification>>(value, [&](const QList<AppNotification>& rows) -> QWidget* {
    if (rows.isEmpty()) return new AppEmptyState(t.notificationsEmpty(), t.notifEmptyBody(), LumoGlyph::bellSoft);
    int unread = 0;
    for (const AppNotification& n : rows)
      if (n.unread()) ++unread;
    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("inbox-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 16, 16, 16)));
    col->setSpacing(8);
    bool first = true;
    for (const InboxDay& section : inboxByDay(rows)) {
      auto* header = new QWidget;
      auto* hl = new QHBoxLayout(header);
      hl->setContentsMargins(4, first ? 0 : 12, 4, 2);
      hl->addWidget(new StyledText(formatWallPattern(WallTime(section.day), QStringLiteral("EEE d MMM"), t.localeName()).toUpper(),
                                   [] { return AppType::style(600, 12, AppTheme::colors().muted, {}, 0.6); }),
                    1);
      // The unread total covers the whole list but stands in the first day's header alone, and is
      // left out at zero.
      if (first && unread > 0) {
        auto* count = new StyledText(t.notifUnreadCount(unread), [] { return AppType::style(600, 12, AppTheme::colors().deepBrass); });
        count->setObjectName(QStringLiteral("inbox-unread-count"));
        hl->addWidget(count);
      }
      col->addWidget(header);
      std::vector<QWidget*> cards;
      // The dot needs both an unread row and no local mark for its id. That is how markAllRead()
      // removes dots before the server has answered.
      for (const AppNotification& n : section.rows) cards.push_back(card(n, n.unread() && !overrides.contains(n.id), zone));
      col->addWidget(new FrameListCard({.rows = cards}));
      first = false;
    }
    col->addStretch(1);
    return host;
  });
  // The old list leaves the tree now and goes once its events are done.
  if (body_) {
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  }
  body_ = view;
  // The cast relies on the QVBoxLayout installed in the constructor. Stretch 1 gives the list all
  // the height below the bar.
  static_cast<QVBoxLayout*>(layout())->addWidget(view, 1);
}

// Takes the row by value, so the copy lives in the coroutine frame and outlasts the caller's list,
// which a refresh may replace while the opened place is still showing.
QCoro::Task<void> NotificationInboxScreen::openRow(AppNotification row) {
  pobi::ProviderContainer* c = &container_;
  QPointer<NotificationInboxScreen> self(this);
  if (row.unread()) {
    // Not awaited; the dot stays until the list read back says the row is read.
    [](pobi::ProviderContainer* c, QString id) -> QCoro::Task<void> {
      // The container pointer and id are parameters, not captures: the lambda object dies at the
      // end of its statement, while parameters are kept in the coroutine frame across the await.
      // Captures would dangle after the first suspension.
      try {
        const NotificationRepository repo = c->read(notificationRepositoryProvider);
        co_await repo.markRead(id);
        invalidateInboxIn(*c);
      } catch (...) {
        // Nothing was changed locally, so there is nothing to undo. The exception has to end here,
        // since nobody awaits this task.
        CrashReporting::report(QStringLiteral("mark read failed"), std::current_exception());
      }
    }(c, row.id);
  }
  if (!self) co_return;
  co_await openNotificationTarget(self, *c, resolveNotificationTarget(row.type, row.data));
}

QCoro::Task<void> NotificationInboxScreen::openMenu() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<NotificationInboxScreen> self(this);
  auto choosing = showSheetMenu<InboxAction>(
      this, {{.value = InboxAction::markAllRead, .label = t.notificationsMarkAllRead(), .glyph = LumoGlyph::tickAll,
              .key = QStringLiteral("inbox-mark-all")},
             {.value = InboxAction::clearAll, .label = t.notificationsClearAll(), .glyph = LumoGlyph::trashBin,
              .danger = true, .key = QStringLiteral("inbox-clear-all")}});
  const std::optional<InboxAction> picked = co_await std::move(choosing);
  // An empty pick means the menu closed without a choice. The screen may have gone while it was
  // open, so `self` is checked before any member call.
  if (!picked || !self) co_return;
  if (*picked == InboxAction::markAllRead) co_await self->markAllRead();
  else co_await self->clearAll();
}

// Hides the dots first, then asks the server. Once the overrides are set the code works through
// the container pointer and not through the screen, so it finishes even if the page is closed.
QCoro::Task<void> NotificationInboxScreen::markAllRead() {
  pobi::ProviderContainer* c = &container_;
  const auto held = c->read(inboxProvider);
  // Takes the live list, not shown_. While cached rows are on screen this is empty, so no dot is
  // hidden early, yet the request still goes out.
  const QList<AppNotification> rows = held.hasValue() && !held.hasError() ? held.value() : QList<AppNotification>{};
  auto& overrides = c->notifier(readOverridesProvider);
  for (const AppNotification& n : rows) overrides.set(n.id, true);
  AppHaptics::commit();
  try {
    const NotificationRepository repo = c->read(notificationRepositoryProvider);
    co_await repo.markAllRead(orgIdOf(*c));
  } catch (...) {
    // Puts the dots back by dropping every local mark, not just those set by this call.
    c->notifier(readOverridesProvider).clearAll();
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("mark all read failed"), std::current_exception());
    co_return;
  }
  // The marks must stay until the new list has arrived. Dropping them right after the write would
  // bring the dots back from the old rows until the read ends.
  invalidateInboxIn(*c);
  try {
    (void)co_await c->future(inboxProvider);
  } catch (...) {
    // The list's own error state shows it.
  }
  c->notifier(readOverridesProvider).clearAll();
}

// Unlike marking read, nothing changes on screen until the server has agreed.
QCoro::Task<void> NotificationInboxScreen::clearAll() {
  pobi::ProviderContainer* c = &container_;
  // Repository and organisation are fixed before the question is asked, so a profile change while
  // the sheet is open cannot turn the clear onto another organisation.
  const NotificationRepository repo = c->read(notificationRepositoryProvider);
  const std::optional<QString> orgId = orgIdOf(*c);
  const AppLocalizations& t = uiTexts(this);
  QPointer<NotificationInboxScreen> self(this);
  auto asking = showSheetConfirm(this, {.title = t.notificationsClearAllTitle(),
                                        .message = t.notificationsClearAllBody(),
                                        .confirmLabel = t.notificationsClearAllConfirm(),
                                        .danger = true});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed) co_return;
  std::exception_ptr failure;
  try {
    co_await repo.clearAll(orgId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The message needs a living screen for its place and its texts; without one it is skipped.
    if (self) AppFeedback::error(self, uiTexts(self).notifClearFailed(failureReason(uiTexts(self), failure)));
    co_return;
  }
  invalidateInboxIn(*c);
}

}  // namespace app
