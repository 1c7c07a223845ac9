/*
 * Joins a realtime channel for the member's organisation and turns its row changes into runs of
 * named routines. The provider's builder feeds the watchdog with profile changes and returns to
 * the app; both end in join, which leaves the old channel, looks up the tables if they are not
 * known, and opens a new one. Changes pass the echo checks and poke a burst per table, and the
 * burst runs the table's routines through the registry. An error or timeout leads to a timed
 * rejoin, and a repeated subscription reruns every row if the refresh gate allows it. Late answers
 * are recognised by the attempt number or the channel's address.
 */
#include "app/core/live/org_live_watchdog.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/refresh_gate.h"
#include "app/core/live/app_resumed.h"
#include "app/core/live/burst.h"
#include "app/core/live/live_feed.h"
#include "app/core/live/realtime_log.h"
#include "app/core/support/support_codes.h"

#include <QDebug>
#include <QJsonArray>

#include <map>
#include <memory>

namespace app {

namespace {

QStringList names(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* n : list) out << QString::fromLatin1(n);
  return out;
}

}  // namespace

const std::vector<LiveTable>& orgLiveTables() {
  // Built once and not changed afterwards, so the pointers to its rows that open() hands to the
  // bursts stay valid.
  static const std::vector<LiveTable> kTables = [] {
    const auto row = [](const char* table, std::initializer_list<const char*> routines) {
      return LiveTable{QString::fromLatin1(table), names(routines)};
    };
    return std::vector<LiveTable>{
        row("support_codes", {"mySupportCodesProvider", "memberSupportCodeProvider"}),
        row("work_ratings", {"invalidateRatingsIn"}),
        row("pay_deductions", {"invalidateTimesheetsIn"}),
        row("pay_periods", {"invalidateTimesheetsIn"}),
        row("pay_settlements", {"invalidateTimesheetsIn"}),
        row("pay_terms", {"invalidateTimesheetsIn", "invalidateHoursChangesIn", "invalidateRosterIn"}),
        row("profiles", {"invalidateRosterIn"}),
        row("org_memberships", {"invalidateRosterIn"}),
        row("org_owners", {"invalidateRosterIn", "canCreateOrgProvider", "orgOwnersProvider"}),
        row("org_invites", {"invalidateInvitesIn"}),
        row("organizations", {"invalidateOrgNamesIn"}),
        // Another admin's change of the clock or the week: every reader of a setting rebuilds, the
        // pay periods with the week start.
        row("org_settings", {"orgSettingsProvider"}),
        row("pride_badges", {"invalidatePrideBadgesIn"}),
        row("pride_streaks", {"invalidatePrideBadgesIn"}),
        row("pride_org_milestones", {"invalidateMilestonesIn"}),
        row("pride_team_highlights", {"invalidateHighlightsIn"}),
        row("assignment_flats", {"invalidateRoundsIn", "homeDayCountsProvider"}),
        row("daily_assignments", {"invalidateRoundsIn", "homeDayCountsProvider"}),
        row("assignment_checklist_items", {"invalidateRoundTicksIn"}),
        row("assignment_flat_media", {"invalidateHousekeepingIn", "homeDayCountsProvider"}),
        row("building_linen_lines", {"invalidateHousekeepingIn", "homeDayCountsProvider"}),
        row("checklist_sets", {"invalidateChecklistTemplatesIn"}),
        row("checklist_items", {"invalidateChecklistTemplatesIn"}),
        row("work_pauses", {"invalidateWorkPauses"}),
        row("shifts", {"invalidateShiftsIn"}),
        row("shift_audit", {"invalidateTimesheetsIn", "invalidateHoursChangesIn"}),
        row("pay_terms_history", {"invalidateTimesheetsIn"}),
        row("draft_request_updates", {"invalidateDraftRequestsIn"}),
        row("task_nudges", {"invalidateTasksIn"}),
        row("tasks", {"invalidateTaskRowsIn", "orgHasAnyTaskProvider"}),
        row("task_assignees", {"invalidateTaskRowsIn"}),
        row("task_updates", {"taskUpdatesProvider"}),
        row("task_attachments", {"taskAttachmentsProvider"}),
        row("maintenance_job_updates", {"maintenanceJobUpdatesProvider"}),
        row("maintenance_jobs", {"invalidateMaintenanceIn"}),
        row("maintenance_job_checklist_items", {"invalidateMaintenanceIn"}),
        row("maintenance_job_photos", {"invalidateMaintenanceIn"}),
        row("stock_location_items", {"stockLinesProvider", "stockLocationsProvider", "linenPlanProvider"}),
        row("stock_counts", {"stockLinesProvider", "stockLocationsProvider", "stockUseProvider", "linenPlanProvider"}),
        row("lost_found_items", {"lostFoundItemsProvider"}),
        row("flat_linen_lines", {"invalidateSuppliesIn"}),
        row("linen_rule_lines", {"invalidateSuppliesIn"}),
        row("linen_sets", {"invalidateSuppliesIn"}),
        row("linen_set_items", {"invalidateSuppliesIn"}),
        row("stock_items", {"invalidateSuppliesIn"}),
        row("flat_options", {"invalidateSuppliesIn"}),
        row("flats",
            {"invalidateHousekeepingIn", "invalidateSuppliesIn", "orgFirstFlatProvider", "homeDayCountsProvider"}),
        row("flat_day_status",
            {"flatDayStatusesProvider", "flatDayEtasProvider", "flatDayFlagsProvider", "homeDayCountsProvider"}),
        row("announcements", {"invalidateAnnouncementsFrom"}),
        row("task_watchers", {"invalidateTasksIn"}),
        row("nudges", {"invalidateSchedulingCaches", "invalidateHousekeepingIn", "unfinishedPastJobsProvider",
                       "recentNudgesProvider", "homeDayCountsProvider"}),
        row("draft_request_repeats", {"invalidateDraftRequestsIn"}),
        row("draft_requests", {"invalidateDraftRequestsIn"}),
        row("chat_channels", {"invalidateChatIn"}),
        row("chat_members", {"invalidateChatIn"}),
        row("chat_messages", {"invalidateChatListIn"}),
        row("chat_poll_votes", {"invalidateChatIn"}),
        row("chat_message_hides", {"invalidateChatIn"}),
        row("chat_member_prefs", {"invalidateChatIn"}),
        row("member_notification_prefs", {"refreshProfileIfChanged"}),
        row("chat_pins", {"invalidateChatPinsIn"}),
        row("day_confirmations", {"invalidateDayConfirmationsIn"}),
        row("notifications", {"invalidateInboxFromWatchdog"}),
        row("assistant_conversations", {"invalidateAssistantIn"}),
        row("assistant_messages", {"invalidateAssistantIn"}),
        row("assistant_usage", {"invalidateAssistantIn"}),
        row("assistant_prefs", {"invalidateAssistantIn"}),
        row("assistant_briefing_jobs", {"invalidateAssistantIn"}),
        row("assistant_reminders", {"invalidateAssistantIn"}),
        row("assistant_alert_log", {"invalidateAssistantIn"}),
        row("assistant_actions", {"invalidateAssistantIn"}),
        row("assistant_memory", {"invalidateAssistantIn"}),
        row("guide_pages", {"invalidateGuideIn"}),
        row("guide_files", {"invalidateGuideIn"}),
        row("guide_links", {"invalidateGuideIn"}),
        row("shift_edit_requests", {"invalidateShiftEditsIn"}),
        row("pride_months", {"invalidatePrideMonthsIn"}),
    };
  }();
  return kTables;
}

bool isSlowLiveTable(const QString& table) { return table == QLatin1String("assignment_checklist_items"); }

bool isUnfilteredLiveTable(const QString& table) {
  return table == QLatin1String("support_codes") || table == QLatin1String("organizations");
}

// Both tables list the same routines, so sharing a burst loses nothing: a round and its flats
// changing together reload the rounds once, not twice.
QString liveBurstOf(const QString& table) {
  return table == QLatin1String("daily_assignments") ? QStringLiteral("assignment_flats") : table;
}

// Any other status counts as foreign, so a member's own tick being taken back still reloads. With
// member "m1", {status: "done", ticked_by: "m1"} is an echo, while the same row with ticked_by
// "m2" is not. Without a known member nothing is dropped.
bool checklistEchoIsMine(const std::optional<QString>& memberId, const QJsonObject& row) {
  if (!memberId) return false;
  const QString status = row.value(QLatin1String("status")).toString();
  if (status == QLatin1String("done")) return row.value(QLatin1String("ticked_by")).toString() == *memberId;
  if (status == QLatin1String("issue")) return row.value(QLatin1String("issue_by")).toString() == *memberId;
  return false;
}

// Missing or wrongly typed fields count as no repaint: {by_office: true, fields: ["start"]}
// passes, but an empty list or a by_office that is the text "true" does not.
bool shiftAuditRepaints(const QJsonObject& row) {
  const QJsonValue byOffice = row.value(QLatin1String("by_office"));
  const QJsonValue fields = row.value(QLatin1String("fields"));
  return byOffice.isBool() && byOffice.toBool() && fields.isArray() && !fields.toArray().isEmpty();
}

// This and the four functions below use the process-wide registry, not the one behind
// liveInvalidationsProvider. The watchdog runs the same names on the registry it was given.
void invalidateRosterIn(pobi::ProviderContainer& c) {
  LiveInvalidations::instance().run(QStringLiteral("invalidateRosterIn"), c);
}
void invalidateTimesheetsIn(pobi::ProviderContainer& c) {
  LiveInvalidations::instance().run(QStringLiteral("invalidateTimesheetsIn"), c);
}
void invalidateRatingsIn(pobi::ProviderContainer& c) {
  LiveInvalidations::instance().run(QStringLiteral("invalidateRatingsIn"), c);
}
void invalidateDraftRequestsIn(pobi::ProviderContainer& c) {
  LiveInvalidations::instance().run(QStringLiteral("invalidateDraftRequestsIn"), c);
}
void invalidateOrgNamesIn(pobi::ProviderContainer& c) {
  LiveInvalidations::instance().run(QStringLiteral("invalidateOrgNamesIn"), c);
}

namespace {

// The core's own rows of the table list.
const bool kSupportCodesLive = LiveInvalidations::instance().add(mySupportCodesProvider) &&
                               LiveInvalidations::instance().add(memberSupportCodeProvider);
// The name must match the one in the "member_notification_prefs" row, because an unmatched name is
// skipped without a message.
const bool kNotificationPrefsLive =
    LiveInvalidations::instance().add(QStringLiteral("refreshProfileIfChanged"), [](pobi::ProviderContainer& c) {
      if (c.read(profileProvider).isLoading()) return;
      // Not awaited: it reports nothing and tries again on the next change or return.
      c.read(refreshProfileIfChangedProvider)();
    });

// A profile without a value, a signed-out member and a member without an organisation all give
// nullopt, which join() takes as leaving the channel.
std::optional<QString> orgIdOf(const pobi::AsyncValue<ProfileValue>& profile) {
  const ProfileValue* value = profile.valueOrNull();
  if (!value || !*value) return std::nullopt;
  return (*value)->orgId();
}

// Lives as long as the callbacks of buildOrgLiveWatchdog hold it. Channel handlers and the table
// lookup hold it weakly, since they can outlast it; the bursts and the timer use a plain this,
// because they are its own members.
class OrgLiveWatchdog : public std::enable_shared_from_this<OrgLiveWatchdog> {
 public:
  OrgLiveWatchdog(std::weak_ptr<pobi::ContainerCore> core, std::shared_ptr<LiveFeed> feed,
                  std::shared_ptr<RefreshGate> gate, const LiveInvalidations* routines, pobi::Clock* clock)
      : core_(std::move(core)), feed_(std::move(feed)), gate_(std::move(gate)), routines_(routines), clock_(clock) {}

  // Forgets the earlier subscription, so the first join of another organisation is not mistaken
  // for a gap to refill. A rejoin of the same organisation calls join() directly and keeps the
  // flag.
  void orgChanged(const std::optional<QString>& orgId) {
    subscribedBefore_ = false;
    join(orgId);
  }

  // Leaves the current channel first, even when there is nothing to join, so two channels are
  // never held at once. A known table list is used again without asking the backend; handleStatus
  // clears it after an error.
  void join(const std::optional<QString>& orgId) {
    unsubscribe();
    if (!orgId || disposed_) return;
    if (tables_) {
      open(*orgId);
      return;
    }
    // Runs on without being awaited. It gets copies and a weak pointer, so it may outlive this
    // object, and it takes the attempt number that unsubscribe() has just raised.
    lookUpTablesThenOpen(weak_from_this(), attempt_, *orgId, feed_);
  }

  void dispose() {
    disposed_ = true;
    unsubscribe();
  }

 private:
  // The container is reached through a weak pointer, so the watchdog does not keep it alive. Null
  // once the container is gone or disposed, which callers must check.
  pobi::ProviderContainer* container() const {
    auto core = core_.lock();
    return core && !core->disposed ? core->owner : nullptr;
  }
  bool mounted() const { return !disposed_ && container(); }

  void unsubscribe() {
    ++attempt_;  // a table lookup still on its way opens nothing
    rejoin_.cancel();
    for (auto& [key, burst] : bursts_) burst->dispose();
    bursts_.clear();
    // channel_ is emptied before remove() is called, so a status reported while leaving no longer
    // matches it and is ignored.
    if (auto channel = std::exchange(channel_, nullptr)) channel->remove();
  }

  // Tables whose migration has not landed would make the backend refuse the whole join, so they are
  // left out until a later join finds them.
  static QCoro::Task<void> lookUpTablesThenOpen(std::weak_ptr<OrgLiveWatchdog> weak, quint64 attempt, QString orgId,
                                                std::shared_ptr<LiveFeed> feed) {
    QStringList tables;
    for (const LiveTable& row : orgLiveTables()) tables << row.table;
    // Stays empty only if the question failed; an answer that names no tables is still an answer.
    std::optional<LiveTablesPresent> present;
    try {
      present = co_await feed->tablesPresent(tables);
    } catch (const std::exception& e) {
      qInfo() << "live feed: tables not known yet:" << e.what();
    }
    // Everything may have changed during the wait. If the lookup for organisation A started as
    // attempt 1 and a switch to B raised attempt_ to 2, A's late answer stops here and cannot open
    // a channel for the wrong organisation.
    auto self = weak.lock();
    if (!self || !self->mounted() || attempt != self->attempt_) co_return;
    if (!present) {
      self->rejoinLater(orgId);
      co_return;
    }
    self->tables_ = std::move(present);
    self->open(orgId);
  }

  // Needs tables_ to be set and the previous channel to be gone; join() and the lookup see to
  // both.
  void open(const QString& orgId) {
    std::vector<const LiveTable*> heard;
    for (const LiveTable& row : orgLiveTables()) {
      if (!tables_->has(row.table)) continue;
      // The subscription filters on org_id, so a table lacking that column cannot be heard that
      // way. The unfiltered tables are exempt.
      if (!isUnfilteredLiveTable(row.table) && !tables_->hasOrgId(row.table)) {
        qWarning() << "live feed:" << row.table << "has no org_id and is not heard";
        continue;
      }
      heard.push_back(&row);
    }
    if (heard.empty()) return;

    auto channel = feed_->open(liveTopic(QStringLiteral("org-live-") + orgId));
    // Bursts are made for the whole list, not just the heard tables. "daily_assignments" needs
    // none, as its changes poke the burst of "assignment_flats".
    for (const LiveTable& row : orgLiveTables()) {
      if (row.table == QLatin1String("daily_assignments")) continue;
      const bool slow = isSlowLiveTable(row.table);
      const LiveTable* r = &row;
      bursts_[row.table] = std::make_unique<Burst>(
          [this, r] {
            if (mounted()) runRow(*r);
          },
          slow ? kSlowLiveQuietMs : kLiveQuietMs, slow ? kSlowLiveMaxWaitMs : kLiveMaxWaitMs, clock_);
    }
    // The leading plus sign keeps this key apart from the table names that share the map.
    bursts_[QString::fromLatin1(kRoundPlanBurst)] = std::make_unique<Burst>(
        [this] {
          if (mounted()) run(QStringLiteral("invalidateRoundPlanIn"));
        },
        kLiveQuietMs, kLiveMaxWaitMs, clock_);

    const std::weak_ptr<OrgLiveWatchdog> weak = weak_from_this();
    // Serves only as an identity to compare with channel_ and is never dereferenced. Capturing the
    // shared pointer instead could let the channel keep itself alive through its own handlers.
    const LiveChannel* from = channel.get();
    for (const LiveTable* row : heard) {
      // New and deleted checklist items are not heard on their own; only updates of the slow table
      // arrive.
      const auto event = isSlowLiveTable(row->table) ? pobi::PostgresChangeEvent::update : pobi::PostgresChangeEvent::all;
      const QString filter = isUnfilteredLiveTable(row->table) ? QString() : QStringLiteral("org_id=eq.") + orgId;
      channel->onChange(event, row->table, filter, [weak, from, table = row->table](const LiveChange& change) {
        if (auto self = weak.lock()) self->handleChange(from, table, change);
      });
    }
    // Set before subscribe(), so that a status reported during that call already passes the
    // identity check in handleStatus.
    channel_ = channel;
    channel->subscribe([weak, from, orgId](pobi::RealtimeSubscribeStatus status) {
      if (auto self = weak.lock()) self->handleStatus(from, orgId, status);
    });
  }

  // Decides for one row whether it counts, before any debounce. The checks need the row itself; a
  // burst only knows that its table changed.
  void handleChange(const LiveChannel* from, const QString& table, const LiveChange& change) {
    pobi::ProviderContainer* c = container();
    // An event of a channel already left is dropped, as it may belong to the previous
    // organisation.
    if (disposed_ || !c || from != channel_.get()) return;
    const bool update = change.event == pobi::PostgresChangeEvent::update;
    const bool insert = change.event == pobi::PostgresChangeEvent::insert;
    // Dropped only when the roster knows the member and the row differs in bookkeeping alone. An
    // unknown member goes on to the burst, as do inserts and deletions.
    if (table == QLatin1String("profiles") && update) {
      const auto member = routines_->rosterMember(*c, change.newRow.value(QLatin1String("id")).toString());
      if (member && profileEchoIsBookkeeping(&*member, change.newRow)) return;
    }
    // The hook does not replace the reload: the change still falls through to the burst of
    // "chat_messages".
    if (table == QLatin1String("chat_messages") && insert)
      routines_->runRowHook(QStringLiteral("rememberArrival"), *c, change.newRow);
    // Runs two narrower routines at once and skips the burst, so an update does not trigger the
    // row's invalidateChatIn. Inserts and deletions of members still do.
    if (table == QLatin1String("chat_members") && update) {
      run(QStringLiteral("invalidateChatListIn"));
      run(QStringLiteral("channelMemberRolesProvider"));
      return;
    }
    if (isSlowLiveTable(table) && checklistEchoIsMine(myId(*c), change.newRow)) return;
    // Only inserts are judged by their content; other events on this table reach the burst.
    if (table == QLatin1String("shift_audit") && insert && !shiftAuditRepaints(change.newRow)) return;
    // A flat joining or leaving a round pokes two bursts, the round plan's and the table's own. An
    // update of a flat already in a round pokes just the second.
    if (table == QLatin1String("assignment_flats") && !update) poke(QString::fromLatin1(kRoundPlanBurst));
    poke(liveBurstOf(table));
  }

  void handleStatus(const LiveChannel* from, const QString& orgId, pobi::RealtimeSubscribeStatus status) {
    if (!mounted() || from != channel_.get()) return;
    switch (status) {
      case pobi::RealtimeSubscribeStatus::subscribed:
        // The first subscription only sets the flag. A later one for the same organisation means
        // the channel was away, for example after a rejoin, and changes may have been missed
        // meanwhile.
        if (subscribedBefore_) refillGap();
        subscribedBefore_ = true;
        break;
      case pobi::RealtimeSubscribeStatus::channelError:
      case pobi::RealtimeSubscribeStatus::timedOut:
        // The backend may have gained tables meanwhile: the next join asks again.
        tables_.reset();
        rejoinLater(orgId);
        break;
      // A plain close starts no rejoin; the next organisation change or return to the app joins
      // again.
      case pobi::RealtimeSubscribeStatus::closed:
        break;
    }
  }

  // Keeping the organisation's id in the timer is sound because every join() cancels a waiting
  // rejoin through unsubscribe(). After a switch from A to B, the timer for A no longer fires.
  void rejoinLater(const QString& orgId) {
    rejoin_.start(*clock_, kLiveRejoinMs, [this, orgId] {
      if (mounted()) join(orgId);
    });
  }

  // Runs the rows directly, without bursts and including tables that are not heard. A routine
  // listed by several rows runs once for each of them. Without a gate nothing is refilled.
  void refillGap() {
    if (!gate_ || !gate_->due(QString::fromLatin1(kLiveGapKey))) return;
    for (const LiveTable& row : orgLiveTables()) {
      // Checked before each row, because a routine may have led to the container's disposal.
      if (!mounted()) return;
      runRow(row);
    }
  }

  // A key without a burst is ignored, which covers the time after unsubscribe() has emptied the
  // map.
  void poke(const QString& key) {
    if (auto it = bursts_.find(key); it != bursts_.end()) it->second->poke();
  }

  void runRow(const LiveTable& row) {
    for (const QString& name : row.routines) run(name);
  }

  // Fetches the container anew for each name, since the routine before it may have ended it.
  void run(const QString& name) {
    if (pobi::ProviderContainer* c = container(); c && !disposed_) routines_->run(name, *c);
  }

  // Any failure reads as an unknown member, so checklistEchoIsMine returns false and the change
  // causes a reload instead of being lost.
  static std::optional<QString> myId(pobi::ProviderContainer& c) {
    try {
      const auto profile = c.read(profileProvider);
      const ProfileValue* value = profile.valueOrNull();
      if (value && *value) return (*value)->id();
    } catch (...) {
    }
    return std::nullopt;
  }

  std::weak_ptr<pobi::ContainerCore> core_;
  std::shared_ptr<LiveFeed> feed_;
  std::shared_ptr<RefreshGate> gate_;
  // Not owned, like the clock below: both must outlive the watchdog.
  const LiveInvalidations* routines_;
  pobi::Clock* clock_;
  std::shared_ptr<LiveChannel> channel_;
  std::map<QString, std::unique_ptr<Burst>> bursts_;
  // Empty until a lookup succeeds, and again after a channel error or timeout; join() then asks
  // the backend before opening.
  std::optional<LiveTablesPresent> tables_;
  pobi::Timer rejoin_;
  // Raised by every unsubscribe(), so a lookup holding an older number knows it has been
  // overtaken.
  quint64 attempt_ = 0;
  bool subscribedBefore_ = false;
  bool disposed_ = false;
};

}  // namespace

// Ties the watchdog to the provider's life. The profile listener fires at once, so an organisation
// that is already known is joined during the build.
std::monostate buildOrgLiveWatchdog(pobi::Ref& ref) {
  auto dog = std::make_shared<OrgLiveWatchdog>(ref.container().core(), ref.read(liveFeedProvider),
                                               ref.read(refreshGateProvider), ref.read(liveInvalidationsProvider),
                                               &ref.clock());
  ref.onDispose([dog] { dog->dispose(); });
  // Only a change of the organisation's id matters, not every reload of the profile.
  auto lastOrg = std::make_shared<std::optional<std::optional<QString>>>();
  ref.listen(
      profileProvider,
      [dog, lastOrg](const pobi::AsyncValue<ProfileValue>& profile) {
        const std::optional<QString> orgId = orgIdOf(profile);
        // The outer optional tells "no profile seen yet" from "seen, without an organisation". The
        // first call therefore passes even with no organisation, while a reload that names the
        // same id again stops here and leaves the channel alone.
        if (*lastOrg && **lastOrg == orgId) return;
        *lastOrg = orgId;
        dog->orgChanged(orgId);
      },
      /*fireImmediately=*/true);
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  ref.listen(appResumedProvider, [dog, core](const int* before, const int& now) {
    // Only a rising count is a return to the app: 3 to 4 joins again, 4 to 4 does not.
    if (before && now <= *before) return;
    auto c = core.lock();
    if (!c || c->disposed || !c->owner) return;
    // Calls join(), not orgChanged(), so the flag of the earlier subscription survives and the new
    // one can refill what was missed while the app was away.
    dog->join(orgIdOf(c->owner->read(profileProvider)));
  });
  return {};
}

}  // namespace app
