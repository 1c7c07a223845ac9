/*
 * Shows the member's notification switches and saves each change on its own. The first loaded
 * profile fills the local switch state and three writers, one each for the master switch, the chat
 * pause and the muted categories. From then on render() draws master and categories from that
 * local state, and a tap changes it, redraws and sends the new value through its writer. A
 * successful write makes the profile provider read again; a failed one is reported, takes the
 * writer's confirmed value back and shows a message. The setters dereference the writers, so they
 * must not run before a profile has been drawn.
 */
#include "app/features/notifications/ui/notification_settings_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/domain/notifications/data/notification_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr double kDimmed = 0.45;

struct CategoryRow {
  QString label;
  LumoGlyph glyph;
};

// The glyphs are chosen apart from inboxGlyphOf: orders has a cart here and a clipboard in the
// inbox, so changing one place leaves the other as it is. The pride case breaks out to the last
// return, which also covers values outside the enum.
CategoryRow rowOf(const AppLocalizations& t, NotificationCategory c) {
  switch (c) {
    case NotificationCategory::timeClock: return {t.clockCardTitle(), LumoGlyph::stopwatch};
    case NotificationCategory::scheduling: return {t.notifCatScheduling(), LumoGlyph::calendarRange};
    case NotificationCategory::tasks: return {t.notifCatTasks(), LumoGlyph::tickRing};
    case NotificationCategory::housekeeping: return {t.notifCatHousekeeping(), LumoGlyph::broom};
    case NotificationCategory::maintenance: return {t.tileMaintenance(), LumoGlyph::wrenchSoft};
    case NotificationCategory::orders: return {t.notifCatOrders(), LumoGlyph::cart};
    case NotificationCategory::pay: return {t.notifCatPay(), LumoGlyph::banknote};
    case NotificationCategory::timeOff: return {t.notifCatTimeOff(), LumoGlyph::umbrellaBeach};
    case NotificationCategory::stock: return {t.notifCatStock(), LumoGlyph::stockBox};
    case NotificationCategory::announcements: return {t.notifCatAnnouncements(), LumoGlyph::megaphone};
    case NotificationCategory::ratings: return {t.ratingsPdfColCount(), LumoGlyph::starEmpty};
    case NotificationCategory::pobiNews: return {t.notifCatPobiNews(), LumoGlyph::bellSoft};
    case NotificationCategory::pride: break;
  }
  return {t.notifCatPride(), LumoGlyph::star};
}

// A QSet has no dependable iteration order. Walking the fixed category list instead means that
// equal sets always give equal lists, whatever order the switches were tapped in.
QList<NotificationCategory> inOrder(const QSet<NotificationCategory>& set) {
  QList<NotificationCategory> out;
  for (NotificationCategory c : notificationCategories())
    if (set.contains(c)) out << c;
  return out;
}

// The master card's bell on the warm square the rows' glyphs stand on.
class BellTile : public QWidget {
 public:
  BellTile() {
    setFixedSize(40, 40);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new LumoIcon(LumoGlyph::bellSoft, 20, AppTheme::colors().deepBrass), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().warmWell);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

// Changes the look alone: a dimmed card still receives taps, which is why the row handlers check
// the master switch themselves. The widget takes ownership of the effect, and the same widget is
// returned so calls can be nested.
QWidget* dimmed(QWidget* w, bool dim) {
  if (dim) {
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(kDimmed);
    w->setGraphicsEffect(effect);
  }
  return w;
}

QWidget* hint(const QString& text, const QString& key) {
  auto* line = new StyledText(text, [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  // The key names the text line, not the box around it, so a lookup by name gives the widget that
  // holds the wording.
  line->setObjectName(key);
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(6, 0, 6, 0);
  l->addWidget(line);
  return box;
}

QWidget* sectionLabel(const QString& text) {
  auto* box = new QWidget;
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(6, 8, 6, 0);
  l->addWidget(new StyledText(text.toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().muted, {}, 0.6); }));
  return box;
}

}  // namespace

// The page layout has to be in place before rebuildNow(), because render() adds its body to it.
NotificationSettingsScreen::NotificationSettingsScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("notification-settings"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(new PobiGlassAppBar({.title = &AppLocalizations::quickNotifTitle}));
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Nullopt means chat notifications are on. A local override answers first, even when its value is
// nullopt; otherwise the profile's pause counts if it ends later than now. A pause that ended at
// 10:00 gives nullopt at 10:05, so the switch reads on although the profile still carries the old
// end.
std::optional<pobi::Instant> NotificationSettingsScreen::chatPauseEnd() const {
  if (chatOverride_) return chatOverrideValue_;
  if (profilePause_ && profilePause_->epochMicros() > pobi::Instant::now().epochMicros()) return profilePause_;
  return std::nullopt;
}

void NotificationSettingsScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  // The old body goes before the profile is checked, so without a profile the page is just its
  // bar. deleteLater() matters because a redraw can start inside a tap handler of a row in that
  // very body.
  if (body_) {
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
    body_ = nullptr;
  }
  if (!value || !*value) return;
  const Profile& me = **value;
  const std::optional<pobi::Instant> rawPause = me.notificationsPausedUntil();
  // The member's own chat switch gives way once the profile says something else.
  if (chatOverride_ && !loaded.isLoading() && rawPause != chatOverrideValue_) chatOverride_ = false;
  // Stored unfiltered; chatPauseEnd() below decides whether it still counts.
  profilePause_ = rawPause;
  // Runs for the first loaded profile alone, with master_ as the marker. Later profiles do not
  // overwrite master_ or muted_, so a read that started before a tap cannot flip a switch back.
  // The writers are made in the same block, so a filled master_ also means that they exist.
  if (!master_) {
    master_ = me.pushEnabled();
    for (const QString& key : me.pushMutedCategories())
      if (const auto c = categoryFromServerKey(key)) muted_.insert(*c);
    masterWriter_.emplace(*master_);
    chatWriter_.emplace(activePauseUntil(me, pobi::Instant::now()));
    mutedWriter_.emplace(inOrder(muted_));
  }
  const bool on = *master_;
  const QString zone = viewerZoneOf(&me);
  QPointer<NotificationSettingsScreen> self(this);

  auto* host = new QWidget;
  auto* column = ShellPages::scrolledColumn(host, QStringLiteral("notif-settings-scroll"));
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(16, 12, 16, 32);
  col->setSpacing(10);

  // The master card.
  auto* masterBox = new QWidget;
  auto* mh = new QHBoxLayout(masterBox);
  mh->setContentsMargins(14, 12, 14, 12);
  mh->setSpacing(12);
  mh->addWidget(new BellTile);
  auto* mv = new QVBoxLayout;
  mv->setSpacing(2);
  mv->addWidget(new StyledText(t.quickNotifTitle(), [] { return AppType::titleSmall(); }));
  auto* state = new StyledText(on ? t.notifPrefsMasterOn() : t.notifPrefsMasterOff(),
                               [] { return AppType::style(400, 13, AppTheme::colors().muted); });
  state->setObjectName(QStringLiteral("notif-master-state"));
  mv->addWidget(state);
  mh->addLayout(mv, 1);
  mh->addWidget(new GlassToggle(on));
  auto* masterPress = new PressFeedback(masterBox, PressKind::row);
  masterPress->setObjectName(QStringLiteral("notif-master"));
  masterPress->setAccessibleName(t.quickNotifTitle());
  masterPress->setOnTap([self] {
    // Reads the state at the time of the tap, so the switch turns whatever is current, not what
    // was drawn.
    if (self && self->master_) (void)self->setEnabled(!*self->master_);
  });
  col->addWidget(new FrameListCard({.rows = {masterPress}}));

  const auto memberships = watch_->watch(myMembershipsProvider);
  // A failed or unfinished read counts as no list at all; orgNameForPrefs then decides whether
  // there is a name, and without one the line is left out.
  const std::optional<QList<OrgMembership>> list =
      memberships.hasValue() && !memberships.hasError() ? std::optional(memberships.value()) : std::nullopt;
  if (const std::optional<QString> orgName = orgNameForPrefs(list, me.orgId()))
    col->addWidget(hint(t.notifPrefsOrgLine(*orgName), QStringLiteral("notif-org-line")));

  // The chat row.
  const std::optional<pobi::Instant> pause = chatPauseEnd();
  const bool chatOn = !pause.has_value();
  // Built once ahead of the role check, because each branch below puts this row into its card and
  // just one of them runs. The pause is dereferenced only when chat is off, which is exactly when
  // it has a value.
  auto* chatRow = new FrameMenuRow({.glyph = LumoGlyph::chat,
                                    .title = t.notifCatChat(),
                                    .subtitle = chatOn ? t.notifChatLine() : pausedCaption(t, *pause, pobi::Instant::now(), zone),
                                    .trailing = new GlassToggle(chatOn),
                                    .onTap = [self, chatOn] {
                                      if (self && self->master_.value_or(false)) (void)self->setChatOn(!chatOn);
                                    },
                                    .key = QStringLiteral("notif-chat")});
  // The handler passes the drawn state as the new mute flag: a row that is on has rowOn true, so
  // its tap calls setMuted(c, true) and turns it off. With the master switch off the tap does
  // nothing.
  const auto categoryRow = [&](NotificationCategory c) {
    const CategoryRow r = rowOf(t, c);
    const bool rowOn = !muted_.contains(c);
    return new FrameMenuRow({.glyph = r.glyph,
                             .title = r.label,
                             .trailing = new GlassToggle(rowOn),
                             .onTap = [self, c, rowOn] {
                               if (self && self->master_.value_or(false)) (void)self->setMuted(c, rowOn);
                             },
                             .key = QStringLiteral("notif-cat-") + serverKeyOf(c)});
  };
  // Admins and managers get the work categories beside chat; other roles see the chat row alone.
  // The two Pobi categories are left out of this loop since they have their own card below, shown
  // for every role.
  if (me.role() == AppRole::admin || me.role() == AppRole::manager) {
    col->addWidget(sectionLabel(t.notifPrefsAbout()));
    std::vector<QWidget*> rows{chatRow};
    for (NotificationCategory c : notificationCategories())
      if (c != NotificationCategory::pobiNews && c != NotificationCategory::pride) rows.push_back(categoryRow(c));
    col->addWidget(dimmed(new FrameListCard({.rows = rows}), !on));
    if (!on) col->addWidget(hint(t.notifPrefsOffHint(), QStringLiteral("notif-off-hint")));
  } else {
    col->addWidget(dimmed(new FrameListCard({.rows = {chatRow}}), !on));
  }
  col->addWidget(sectionLabel(t.notifPrefsFromPobi()));
  col->addWidget(dimmed(new FrameListCard({.rows = {categoryRow(NotificationCategory::pobiNews),
                                                    categoryRow(NotificationCategory::pride)}}),
                        !on));
  col->addWidget(hint(t.notifPobiNewsHint(), QStringLiteral("notif-news-hint")));
  col->addStretch(1);
  body_ = host;
  static_cast<QVBoxLayout*>(layout())->addWidget(host, 1);
}

QCoro::Task<void> NotificationSettingsScreen::setEnabled(bool on) {
  QPointer<NotificationSettingsScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  // Toast host and message are fetched before the first await, because `this` may be gone
  // afterwards and a failed save should still be told.
  ToastHost* messenger = ToastHost::of(this);
  const QString failed = uiTexts(this).notifPrefsSaveFailed();
  // The switch moves before the write is sent, so the member sees the tap take effect without
  // waiting for the server.
  master_ = on;
  watch_->rebuildNow();
  // The copy lives in the coroutine frame, so the code after the await does not lean on a member
  // that goes with the screen.
  auto writer = *masterWriter_;
  const NotificationPrefsRepository repo = c->read(notificationPrefsRepositoryProvider);
  auto outcome = writer.send(on, [repo](bool value) { return repo.setPushEnabled(value); });
  // An empty outcome leaves this call nothing to wait for, so it ends without a profile refresh or
  // a message.
  if (!outcome) co_return;
  const std::optional<WriteFailure> failure = co_await std::move(*outcome);
  if (!failure) {
    // Needs no screen: the container refreshes the profile for everyone who watches it.
    c->invalidate(profileProvider);
    co_return;
  }
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("push prefs enabled"), failure->error);
  if (self) {
    self->master_ = writer.confirmed();
    self->watch_->rebuildNow();
  }
  AppFeedback::withMessenger(messenger, failed, FeedbackKind::error);
}

// Sends the complete set of muted categories, not the single change. With pay already muted,
// muting tasks sends both, so each write stands on its own and does not depend on an earlier one.
QCoro::Task<void> NotificationSettingsScreen::setMuted(NotificationCategory category, bool mute) {
  QPointer<NotificationSettingsScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  ToastHost* messenger = ToastHost::of(this);
  const QString failed = uiTexts(this).notifPrefsSaveFailed();
  if (mute) muted_.insert(category);
  else muted_.remove(category);
  watch_->rebuildNow();
  auto writer = *mutedWriter_;
  const NotificationPrefsRepository repo = c->read(notificationPrefsRepositoryProvider);
  auto outcome = writer.send(inOrder(muted_), [repo](QList<NotificationCategory> value) { return repo.setMutedCategories(value); });
  if (!outcome) co_return;
  const std::optional<WriteFailure> failure = co_await std::move(*outcome);
  if (!failure) {
    c->invalidate(profileProvider);
    co_return;
  }
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("push prefs category"), failure->error);
  if (self) {
    // Held in a local because begin() and end() must come from the same list. The whole set is
    // replaced, so a failure also takes back other switches that were not confirmed yet.
    const QList<NotificationCategory> confirmed = writer.confirmed();
    self->muted_ = QSet<NotificationCategory>(confirmed.begin(), confirmed.end());
    self->watch_->rebuildNow();
  }
  AppFeedback::withMessenger(messenger, failed, FeedbackKind::error);
}

// Chat has no on/off flag of its own here; the switch is stored as the end of a pause.
QCoro::Task<void> NotificationSettingsScreen::setChatOn(bool on) {
  QPointer<NotificationSettingsScreen> self(this);
  pobi::ProviderContainer* c = &container_;
  ToastHost* messenger = ToastHost::of(this);
  const QString failed = uiTexts(this).notifPrefsSaveFailed();
  // The sense is reversed: turning chat on sends nullopt, which means no pause, and turning it off
  // sends the end point from pauseForever().
  const std::optional<pobi::Instant> end = on ? std::nullopt : std::optional(pauseForever());
  chatOverride_ = true;
  chatOverrideValue_ = end;
  watch_->rebuildNow();
  auto writer = *chatWriter_;
  const std::shared_ptr<const PresenceRepository> repo = c->read(presenceRepositoryProvider);
  // The lambda captures the shared pointer by value, which keeps the repository alive for as long
  // as the writer holds on to the lambda.
  auto outcome = writer.send(end, [repo](std::optional<pobi::Instant> value) { return repo->pauseUntil(value); });
  if (!outcome) co_return;
  const std::optional<WriteFailure> failure = co_await std::move(*outcome);
  if (!failure) {
    c->invalidate(profileProvider);
    co_return;
  }
  AppHaptics::failure();
  CrashReporting::report(QStringLiteral("chat pause switch"), failure->error);
  if (self) {
    self->chatOverrideValue_ = writer.confirmed();
    self->watch_->rebuildNow();
  }
  AppFeedback::withMessenger(messenger, failed, FeedbackKind::error);
}

}  // namespace app
