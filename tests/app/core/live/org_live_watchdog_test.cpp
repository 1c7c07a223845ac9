// The organisation's live watchdog on a fake feed and a fake clock: what each table's change runs,
// the debounce timings, the echo filters, re-joins and the gap refill.
#include "app/core/auth/auth_providers.h"
#include "app/core/live/app_resumed.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/org_live_watchdog.h"
#include "tests/app/core/live/live_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <set>

namespace {

using livetest::Event;
using livetest::FakeChannel;
using livetest::FakeFeed;
using livetest::Status;

// What a change of each table runs, in order.
struct TableCase {
  const char* table;
  // Compared as a whole list, so a missing, extra or reordered routine fails the test.
  QStringList runs;
};
// The row order is part of the expectation: the first test pairs row i with the watchdog's
// listener i and compares the counts, so a table added to the watchdog needs its row here at the
// same place. LiveRig also takes the names it registers from these rows.
const std::vector<TableCase>& expectedTables() {
  static const std::vector<TableCase> kCases = {
      {"support_codes", {"mySupportCodesProvider", "memberSupportCodeProvider"}},
      {"work_ratings", {"invalidateRatingsIn"}},
      {"pay_deductions", {"invalidateTimesheetsIn"}},
      {"pay_periods", {"invalidateTimesheetsIn"}},
      {"pay_settlements", {"invalidateTimesheetsIn"}},
      {"pay_terms", {"invalidateTimesheetsIn", "invalidateHoursChangesIn", "invalidateRosterIn"}},
      {"profiles", {"invalidateRosterIn"}},
      {"org_memberships", {"invalidateRosterIn"}},
      {"org_owners", {"invalidateRosterIn", "canCreateOrgProvider", "orgOwnersProvider"}},
      {"org_invites", {"invalidateInvitesIn"}},
      {"organizations", {"invalidateOrgNamesIn"}},
      {"org_settings", {"orgSettingsProvider"}},
      {"pride_badges", {"invalidatePrideBadgesIn"}},
      {"pride_streaks", {"invalidatePrideBadgesIn"}},
      {"pride_org_milestones", {"invalidateMilestonesIn"}},
      {"pride_team_highlights", {"invalidateHighlightsIn"}},
      {"assignment_flats", {"invalidateRoundsIn", "homeDayCountsProvider"}},
      {"daily_assignments", {"invalidateRoundsIn", "homeDayCountsProvider"}},
      {"assignment_checklist_items", {"invalidateRoundTicksIn"}},
      {"assignment_flat_media", {"invalidateHousekeepingIn", "homeDayCountsProvider"}},
      {"building_linen_lines", {"invalidateHousekeepingIn", "homeDayCountsProvider"}},
      {"checklist_sets", {"invalidateChecklistTemplatesIn"}},
      {"checklist_items", {"invalidateChecklistTemplatesIn"}},
      {"work_pauses", {"invalidateWorkPauses"}},
      {"shifts", {"invalidateShiftsIn"}},
      {"shift_audit", {"invalidateTimesheetsIn", "invalidateHoursChangesIn"}},
      {"pay_terms_history", {"invalidateTimesheetsIn"}},
      {"draft_request_updates", {"invalidateDraftRequestsIn"}},
      {"task_nudges", {"invalidateTasksIn"}},
      {"tasks", {"invalidateTaskRowsIn", "orgHasAnyTaskProvider"}},
      {"task_assignees", {"invalidateTaskRowsIn"}},
      {"task_updates", {"taskUpdatesProvider"}},
      {"task_attachments", {"taskAttachmentsProvider"}},
      {"maintenance_job_updates", {"maintenanceJobUpdatesProvider"}},
      {"maintenance_jobs", {"invalidateMaintenanceIn"}},
      {"maintenance_job_checklist_items", {"invalidateMaintenanceIn"}},
      {"maintenance_job_photos", {"invalidateMaintenanceIn"}},
      {"stock_location_items", {"stockLinesProvider", "stockLocationsProvider", "linenPlanProvider"}},
      {"stock_counts", {"stockLinesProvider", "stockLocationsProvider", "stockUseProvider", "linenPlanProvider"}},
      {"lost_found_items", {"lostFoundItemsProvider"}},
      {"flat_linen_lines", {"invalidateSuppliesIn"}},
      {"linen_rule_lines", {"invalidateSuppliesIn"}},
      {"linen_sets", {"invalidateSuppliesIn"}},
      {"linen_set_items", {"invalidateSuppliesIn"}},
      {"stock_items", {"invalidateSuppliesIn"}},
      {"flat_options", {"invalidateSuppliesIn"}},
      {"flats", {"invalidateHousekeepingIn", "invalidateSuppliesIn", "orgFirstFlatProvider", "homeDayCountsProvider"}},
      {"flat_day_status",
       {"flatDayStatusesProvider", "flatDayEtasProvider", "flatDayFlagsProvider", "homeDayCountsProvider"}},
      {"announcements", {"invalidateAnnouncementsFrom"}},
      {"task_watchers", {"invalidateTasksIn"}},
      {"nudges",
       {"invalidateSchedulingCaches", "invalidateHousekeepingIn", "unfinishedPastJobsProvider", "recentNudgesProvider",
        "homeDayCountsProvider"}},
      {"draft_request_repeats", {"invalidateDraftRequestsIn"}},
      {"draft_requests", {"invalidateDraftRequestsIn"}},
      {"chat_channels", {"invalidateChatIn"}},
      {"chat_members", {"invalidateChatIn"}},
      {"chat_messages", {"invalidateChatListIn"}},
      {"chat_poll_votes", {"invalidateChatIn"}},
      {"chat_message_hides", {"invalidateChatIn"}},
      {"chat_member_prefs", {"invalidateChatIn"}},
      {"member_notification_prefs", {"refreshProfileIfChanged"}},
      {"chat_pins", {"invalidateChatPinsIn"}},
      {"day_confirmations", {"invalidateDayConfirmationsIn"}},
      {"notifications", {"invalidateInboxFromWatchdog"}},
      {"assistant_conversations", {"invalidateAssistantIn"}},
      {"assistant_messages", {"invalidateAssistantIn"}},
      {"assistant_usage", {"invalidateAssistantIn"}},
      {"assistant_prefs", {"invalidateAssistantIn"}},
      {"assistant_briefing_jobs", {"invalidateAssistantIn"}},
      {"assistant_reminders", {"invalidateAssistantIn"}},
      {"assistant_alert_log", {"invalidateAssistantIn"}},
      {"assistant_actions", {"invalidateAssistantIn"}},
      {"assistant_memory", {"invalidateAssistantIn"}},
      {"guide_pages", {"invalidateGuideIn"}},
      {"guide_files", {"invalidateGuideIn"}},
      {"guide_links", {"invalidateGuideIn"}},
      {"shift_edit_requests", {"invalidateShiftEditsIn"}},
      {"pride_months", {"invalidatePrideMonthsIn"}},
  };
  return kCases;
}

// A session container with the watchdog kept alive, a member of `orgId` signed in, and a registry
// whose routines only note that they ran.
struct LiveRig {
  // The container gets pointers to the clock and the registry, and its callbacks capture this.
  // They are declared before it so that they outlive it.
  pobi::FakeClock clock;
  std::shared_ptr<FakeFeed> feed = std::make_shared<FakeFeed>();
  app::LiveInvalidations routines;
  QStringList ran;
  // What the profile override returns on each read. Changing it has no effect until the provider
  // is invalidated, which moveTo does.
  std::optional<app::Profile> profile;
  std::unique_ptr<pobi::ProviderContainer> c;
  pobi::Subscription keep;

  // Without an organisation the rig starts signed out. Without a table list the fake feed answers
  // that it cannot tell, and the watchdog then listens to the full list. The fake lookups never
  // wait, so the first channel is already open when the constructor returns.
  explicit LiveRig(std::optional<QString> orgId = QStringLiteral("o1"), std::optional<app::LiveTablesPresent> present = {}) {
    if (orgId) profile = livetest::member("m1", *orgId);
    feed->present = std::move(present);
    // These two names stand in no table's row: the first runs when a round's flat is added or
    // removed, the second on a chat member's update. The set registers a name shared by several
    // tables just once.
    std::set<QString> names{"invalidateRoundPlanIn", "channelMemberRolesProvider"};
    for (const auto& row : expectedTables())
      for (const auto& n : row.runs) names.insert(n);
    // Registering a core routine's name replaces it, so ran records "invalidateRosterIn" itself
    // and not the routines it is made of. The name is captured by copy because the set ends with
    // the constructor.
    for (const auto& n : names) routines.add(n, [this, n](pobi::ProviderContainer&) { ran << n; });
    // Notes the row's id as well, so a test can tell which message was handed on and that this
    // came before the burst's routine.
    routines.addRowHook("rememberArrival", [this](pobi::ProviderContainer&, const QJsonObject& row) {
      ran << "rememberArrival:" + row.value("id").toString();
    });
    pobi::ProviderContainer::Options o;
    // Puts the debounce, re-join and refill timings on the fake clock, so they move only when a
    // test advances it.
    o.clock = &clock;
    o.overrides = {app::liveFeedProvider.overrideWithValue(feed),
                   app::liveInvalidationsProvider.overrideWithValue(&routines),
                   app::profileProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<app::ProfileValue> {
                     co_return app::ProfileValue(profile);
                   })};
    c = std::make_unique<pobi::ProviderContainer>(std::move(o));
    // Listening starts the watchdog, so the profile, the feed's answer and the routines all have
    // to be in place before this.
    keep = c->listen(app::orgLiveWatchdogProvider, [] {});
  }

  // The newest channel, looked up on each call. A reference kept across a re-join stays valid,
  // because the feed holds on to all it opened, but it then means the old channel.
  FakeChannel& channel() const { return feed->last(); }
  // Switches organisation, or signs out when given none. The flush lets the watchdog react before
  // the next line of the test.
  void moveTo(std::optional<QString> orgId) {
    profile = orgId ? std::optional(livetest::member("m1", *orgId)) : std::nullopt;
    c->invalidate(app::profileProvider);
    c->flush();
  }
  // Raises a counter, so two returns in a row are two separate changes.
  void resume() { c->notifier(app::appResumedProvider).setState(c->read(app::appResumedProvider) + 1); }
  // Empties the list as it hands it over, so each check covers only what ran since the one before.
  QStringList take() { return std::exchange(ran, {}); }
};

// Adds up the routines row by row without merging repeats, because a refill runs them that way:
// invalidateTimesheetsIn, for example, counts once for each table that names it.
int routinesOfAllRows() {
  int n = 0;
  for (const auto& row : app::orgLiveTables()) n += row.routines.size();
  return n;
}

TEST(OrgLiveWatchdog, EveryTableIsHeardWithItsFilterAndRunsItsRoutinesAfterItsBurst) {
  LiveRig rig;
  ASSERT_EQ(rig.feed->opened.size(), 1u);
  FakeChannel& ch = rig.channel();
  EXPECT_TRUE(ch.topic().startsWith("org-live-o1-")) << ch.topic().toStdString();

  // Subscription order is the list's order; two tables go without the organisation filter and the
  // checklist lines are heard on updates only.
  ASSERT_EQ(ch.listeners.size(), expectedTables().size());
  // The size check above must stop the test on a mismatch, since expectedTables() is indexed by
  // the listener's position.
  for (size_t i = 0; i < ch.listeners.size(); ++i) {
    const auto& l = ch.listeners[i];
    const QString table = expectedTables()[i].table;
    SCOPED_TRACE(table.toStdString());
    EXPECT_EQ(l.table, table);
    const bool unfiltered = table == "support_codes" || table == "organizations";
    EXPECT_EQ(l.filter, unfiltered ? QString() : QString("org_id=eq.o1"));
    EXPECT_EQ(l.event, table == "assignment_checklist_items" ? Event::update : Event::all);
  }

  for (const auto& row : expectedTables()) {
    const QString table = row.table;
    SCOPED_TRACE(table.toStdString());
    // Inserts where only an insert goes through (an office audit entry; a member joining a chat).
    Event event = Event::update;
    // The "pending" status keeps the checklist row from being taken for the member's own tick or
    // issue, so the same row serves nearly all tables.
    QJsonObject newRow{{"id", "r1"}, {"status", "pending"}};
    // An audit entry goes through only when the office made it and it names at least one field.
    if (table == "shift_audit") {
      event = Event::insert;
      newRow = {{"by_office", true}, {"fields", QJsonArray{"clock_in_at"}}};
    }
    // An update of a chat member takes another path, which runs at once and runs other routines,
    // so the row expected here needs an insert.
    if (table == "chat_members") event = Event::insert;
    ch.send(table, event, newRow);
    EXPECT_TRUE(rig.ran.isEmpty() || table == "chat_messages") << "nothing runs before the burst ends";
    // Long enough for the slowest burst, whose cap is ten seconds, so each table is finished
    // before the next one is sent and no two are merged.
    rig.clock.advance(10'000);
    EXPECT_EQ(rig.take(), row.runs);
  }
}

TEST(OrgLiveWatchdog, ChecklistTicksAreDebouncedThreeSecondsAndCappedAtTen) {
  struct Case {
    qint64 gapMs;
    // With ticks 1,000 ms apart the last comes at 9,000 and three quiet seconds would end at
    // 12,000, so the cap of 10,000 fires first. With 500 ms the last comes at 4,500 and the quiet
    // time ends at 7,500, below the cap.
    qint64 firesAtMs;
  } cases[] = {{1'000, 10'000}, {500, 7'500}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.gapMs);
    LiveRig rig;
    const qint64 start = rig.clock.nowMs();
    std::vector<qint64> firedAt;
    // Takes the place of the rig's noting routine of the same name, to record when it ran and not
    // just that it did.
    rig.routines.add("invalidateRoundTicksIn", [&](pobi::ProviderContainer&) { firedAt.push_back(rig.clock.nowMs() - start); });
    for (int i = 0; i < 10; ++i) {
      // Advances only between ticks, so the first falls at 0 and the tenth nine gaps later.
      if (i > 0) rig.clock.advance(k.gapMs);
      rig.channel().send("assignment_checklist_items", Event::update, {{"status", "done"}, {"ticked_by", "m2"}});
    }
    rig.clock.advance(20'000);
    // The single element also shows that the routine ran once: the tick at 9,000 is covered by the
    // capped run at 10,000 and starts no second one.
    EXPECT_EQ(firedAt, std::vector<qint64>{k.firesAtMs});
  }
}

TEST(OrgLiveWatchdog, RoundsAndTheirDayAreOneBurstAndNewOrRemovedFlatsAlsoReplan) {
  LiveRig rig;
  rig.channel().send("daily_assignments", Event::update);
  // Shorter than the quiet time, so the second table's change joins the burst that the first
  // began. Separate bursts would list the two routines twice.
  rig.clock.advance(200);
  rig.channel().send("assignment_flats", Event::update);
  rig.clock.advance(5'000);
  EXPECT_EQ(rig.take(), (QStringList{"invalidateRoundsIn", "homeDayCountsProvider"}));

  rig.channel().send("assignment_flats", Event::insert);
  rig.clock.advance(5'000);
  // The plan comes first and in addition to the usual routines. The plain update above left it
  // out.
  EXPECT_EQ(rig.take(), (QStringList{"invalidateRoundPlanIn", "invalidateRoundsIn", "homeDayCountsProvider"}));
  rig.channel().send("assignment_flats", Event::remove);
  rig.clock.advance(5'000);
  EXPECT_EQ(rig.take(), (QStringList{"invalidateRoundPlanIn", "invalidateRoundsIn", "homeDayCountsProvider"}));
}

TEST(OrgLiveWatchdog, OwnEchoesAndQuietAuditEntriesChangeNothing) {
  LiveRig rig;
  auto& ch = rig.channel();
  // The rig's member is m1, so this is their own tick coming back from the server.
  ch.send("assignment_checklist_items", Event::update, {{"status", "done"}, {"ticked_by", "m1"}});
  ch.send("assignment_checklist_items", Event::update, {{"status", "issue"}, {"issue_by", "m1"}});
  // Made by the office but naming no changed field. The next entry names a field but was not made
  // by the office; each fails one half of the condition.
  ch.send("shift_audit", Event::insert, {{"by_office", true}, {"fields", QJsonArray{}}});
  ch.send("shift_audit", Event::insert, {{"by_office", false}, {"fields", QJsonArray{"x"}}});
  // Twice the longest cap, so an empty list means that nothing was scheduled, not that it is still
  // to come.
  rig.clock.advance(20'000);
  EXPECT_EQ(rig.take(), QStringList());

  const qint64 start = rig.clock.nowMs();
  ch.send("assignment_checklist_items", Event::update, {{"status", "done"}, {"ticked_by", "m2"}});
  // One millisecond short of the quiet time. Together with the next step this pins the delay to
  // exactly 3,000 ms and shows that the ignored echoes left no timer running.
  rig.clock.advance(2'999);
  EXPECT_EQ(rig.take(), QStringList());
  rig.clock.advance(1);
  EXPECT_EQ(rig.take(), QStringList{"invalidateRoundTicksIn"});
  EXPECT_EQ(rig.clock.nowMs() - start, 3'000);

  // A roster member's row that changes only bookkeeping columns is an echo too.
  const app::Profile ana = livetest::member("a1", "o1", {{"full_name", "Ana"}});
  // Gives the watchdog the roster row it already knows, to compare the incoming one with. An
  // unknown id yields nothing.
  rig.routines.setRosterLookup([&](pobi::ProviderContainer&, const QString& id) -> std::optional<app::Profile> {
    if (id == "a1") return ana;
    return std::nullopt;
  });
  // Equal to the known row except for last_seen_at, which does not count as a change. The next
  // update differs in full_name and so refreshes the roster.
  ch.send("profiles", Event::update,
          {{"id", "a1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Ana"}, {"last_seen_at", "2024-01-01T10:00:00Z"}});
  rig.clock.advance(5'000);
  EXPECT_EQ(rig.take(), QStringList());
  ch.send("profiles", Event::update, {{"id", "a1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Ana B"}});
  rig.clock.advance(5'000);
  EXPECT_EQ(rig.take(), QStringList{"invalidateRosterIn"});
}

TEST(OrgLiveWatchdog, ChatMemberUpdatesRefreshAtOnceAndNewMessagesAreHandedOnBeforeTheBurst) {
  LiveRig rig;
  rig.channel().send("chat_members", Event::update);
  // Taken before the clock moves, so these ran without a burst. The empty list five seconds later
  // shows that none was scheduled as well.
  EXPECT_EQ(rig.take(), (QStringList{"invalidateChatListIn", "channelMemberRolesProvider"}));
  rig.clock.advance(5'000);
  EXPECT_EQ(rig.take(), QStringList());

  rig.channel().send("chat_messages", Event::insert, {{"id", "msg7"}});
  // The hook gets the row at once, while the refresh of the chat list still waits for its burst.
  EXPECT_EQ(rig.take(), QStringList{"rememberArrival:msg7"});
  rig.clock.advance(5'000);
  EXPECT_EQ(rig.take(), QStringList{"invalidateChatListIn"});
}

TEST(OrgLiveWatchdog, ADroppedChannelJoinsAgainAfterThreeSecondsAndRefillsTheGapOncePerTwoMinutes) {
  LiveRig rig;
  rig.channel().report(Status::subscribed);
  EXPECT_EQ(rig.take(), QStringList()) << "the first subscription refills nothing";

  rig.channel().report(Status::channelError);
  rig.clock.advance(2'999);
  // Still one channel a millisecond before the delay ends. The next step opens the second, so the
  // re-join comes at exactly 3,000 ms.
  ASSERT_EQ(rig.feed->opened.size(), 1u);
  rig.clock.advance(1);
  ASSERT_EQ(rig.feed->opened.size(), 2u);
  EXPECT_TRUE(rig.feed->opened[0]->removed);
  // Each join takes a new topic under the same organisation prefix, so the old and the new channel
  // cannot be mixed up.
  EXPECT_NE(rig.feed->opened[1]->topic(), rig.feed->opened[0]->topic());
  EXPECT_EQ(rig.feed->lookups, 2) << "after an error the backend is asked again which tables it has";

  rig.channel().report(Status::subscribed);
  // Taken without advancing the clock: the refill runs straight away once the channel is
  // subscribed again, not as a burst.
  const QStringList refill = rig.take();
  EXPECT_EQ(refill.size(), routinesOfAllRows());
  // First and last entries stand for the order: the refill goes through the tables from the top of
  // the list to its end.
  EXPECT_EQ(refill.first(), "mySupportCodesProvider");
  EXPECT_EQ(refill.last(), "invalidatePrideMonthsIn");

  // The old channel's late words are not heard.
  rig.feed->opened[0]->send("work_pauses", Event::insert);
  // The fake channel still delivers after its removal, so the watchdog itself has to ignore it. If
  // this error were heard, a third channel would open within the ten seconds that follow.
  rig.feed->opened[0]->report(Status::channelError);
  rig.clock.advance(10'000);
  EXPECT_EQ(rig.take(), QStringList());
  EXPECT_EQ(rig.feed->opened.size(), 2u);

  // A time-out soon after: joined again, but the gate keeps the refill shut for two minutes.
  rig.channel().report(Status::timedOut);
  rig.clock.advance(3'000);
  ASSERT_EQ(rig.feed->opened.size(), 3u);
  rig.channel().report(Status::subscribed);
  // The refill ran at 3,000 ms and the clock now stands at 16,000, well inside the two minutes.
  EXPECT_EQ(rig.take(), QStringList());
  rig.clock.advance(120'000);
  // The clock is at 136,000 ms, more than two minutes after the refill at 3,000. The return opens
  // a new channel, and it is that one which reports next.
  rig.resume();
  rig.channel().report(Status::subscribed);
  EXPECT_EQ(rig.take().size(), routinesOfAllRows());
}

TEST(OrgLiveWatchdog, AnOrganisationSwitchDropsPendingBurstsAndJoinsTheNewOneWithoutARefill) {
  LiveRig rig;
  rig.channel().report(Status::subscribed);
  // Leaves a burst waiting for the first organisation, and the switch comes before it can fire.
  rig.channel().send("work_pauses", Event::insert);
  rig.moveTo("o2");
  ASSERT_EQ(rig.feed->opened.size(), 2u);
  EXPECT_TRUE(rig.feed->opened[0]->removed);
  EXPECT_TRUE(rig.channel().topic().startsWith("org-live-o2-"));
  // Listener 0 is support_codes, which has no filter, so the second one is the first that shows
  // the organisation.
  EXPECT_EQ(rig.channel().listeners[1].filter, "org_id=eq.o2");
  // Longer than the burst needed, so the pending work_pauses change would have run by now had it
  // survived the switch.
  rig.clock.advance(5'000);
  rig.channel().report(Status::subscribed);
  EXPECT_EQ(rig.take(), QStringList());

  // Signed out: the channel goes and none takes its place.
  rig.moveTo(std::nullopt);
  // channel() still gives the last one opened, here the second organisation's, because signing out
  // opens no other.
  EXPECT_TRUE(rig.channel().removed);
  EXPECT_EQ(rig.feed->opened.size(), 2u);
  rig.resume();
  EXPECT_EQ(rig.feed->opened.size(), 2u) << "no organisation, no channel, also after a return";
}

TEST(OrgLiveWatchdog, TwoQuickReturnsJoinTwiceAndOnlyTheLastChannelRefills) {
  LiveRig rig;
  rig.channel().report(Status::subscribed);
  rig.resume();
  rig.resume();
  // One channel from the start and one for each return: a return joins again at once, without the
  // three-second delay that follows an error.
  ASSERT_EQ(rig.feed->opened.size(), 3u);
  EXPECT_TRUE(rig.feed->opened[1]->removed);
  EXPECT_NE(rig.feed->opened[1]->topic(), rig.feed->opened[2]->topic());
  // A late word from the channel between the two returns. If it were heard, it would run the
  // refill itself and shut the two-minute gate on the last channel.
  rig.feed->opened[1]->report(Status::subscribed);
  EXPECT_EQ(rig.take(), QStringList());
  rig.feed->opened[2]->report(Status::subscribed);
  EXPECT_EQ(rig.take().size(), routinesOfAllRows());
}

TEST(OrgLiveWatchdog, TablesTheBackendLacksAreLeftOutUntilALaterJoinFindsThem) {
  app::LiveTablesPresent some;
  // Tells for each table the backend has whether it carries the organisation column; a table not
  // listed is missing altogether. support_codes is heard even with false, because its subscription
  // uses no filter.
  some.hasOrgColumn = {{"support_codes", false}, {"profiles", true}, {"work_pauses", true}, {"flats", false}};
  // The rig takes its own copy, so the later change to this list has no effect until it is handed
  // to the feed again.
  LiveRig rig("o1", some);
  QStringList heard;
  // A table without a filter leaves a trailing space, as in "support_codes ".
  for (const auto& l : rig.channel().listeners) heard << l.table + " " + l.filter;
  // "flats" without its organisation column would make the whole join fail.
  EXPECT_EQ(heard, (QStringList{"support_codes ", "profiles org_id=eq.o1", "work_pauses org_id=eq.o1"}));

  // After an error the backend is asked again; while it cannot be asked there is no channel, and
  // another try follows 3 s later.
  rig.feed->lookupFails = true;
  rig.channel().report(Status::channelError);
  rig.clock.advance(3'000);
  // One lookup from the start and the failed one after the error. The old channel is already
  // removed by then, so for a while nothing is heard.
  EXPECT_EQ(rig.feed->lookups, 2);
  EXPECT_EQ(rig.feed->opened.size(), 1u);
  EXPECT_TRUE(rig.channel().removed);
  some.hasOrgColumn.insert("flats", true);
  rig.feed->present = some;
  rig.feed->lookupFails = false;
  rig.clock.advance(3'000);
  EXPECT_EQ(rig.feed->lookups, 3);
  ASSERT_EQ(rig.feed->opened.size(), 2u);
  // The three from before and flats. The tables that are still not listed stay out.
  EXPECT_EQ(rig.channel().listeners.size(), 4u) << "the table that gained its column is heard now";
}

TEST(LiveInvalidations, CoreRoutinesRunTheFeaturesRoutinesTheyAreMadeOf) {
  app::LiveInvalidations r;
  QStringList ran;
  // Registers only the parts, so the core routines keep their built-in make-up and the list shows
  // which parts each of them runs. The names are string literals, so capturing the pointer is
  // enough.
  for (const char* n : {"orgRosterProvider", "orgPayOverviewProvider", "allPeopleProvider", "myMembershipsProvider",
                        "invalidatePrideSwitchIn", "draftRequestsProvider", "draftRepeatsProvider"})
    r.add(n, [&ran, n](pobi::ProviderContainer&) { ran << n; });
  // One of the parts of invalidateRosterIn. It throws without noting itself, which is why the
  // expected list has only the other three.
  r.add("orgProfilesProvider", [](pobi::ProviderContainer&) { throw std::runtime_error("boom"); });
  pobi::ProviderContainer c;

  r.run("invalidateRosterIn", c);
  EXPECT_EQ(ran, (QStringList{"orgRosterProvider", "orgPayOverviewProvider", "allPeopleProvider"}))
      << "a routine that throws does not stop the rest";
  ran.clear();
  r.run("invalidateOrgNamesIn", c);
  r.run("invalidateDraftRequestsIn", c);
  // No routine has this name, and running it does nothing: the list below holds only the parts of
  // the two calls before it.
  r.run("invalidateNothingIn", c);
  EXPECT_EQ(ran, (QStringList{"myMembershipsProvider", "invalidatePrideSwitchIn", "draftRequestsProvider",
                              "draftRepeatsProvider"}));

  // A feature may take a core routine over by registering its name.
  ran.clear();
  r.add("invalidateRosterIn", [&ran](pobi::ProviderContainer&) { ran << "own roster"; });
  r.run("invalidateRosterIn", c);
  // The registered routine replaces the core one entirely, so none of the roster's parts run
  // beside it.
  EXPECT_EQ(ran, QStringList{"own roster"});
}

TEST(EchoFilters, ChecklistEchoIsTheMembersOwnTickOrIssue) {
  struct Case {
    // Empty when nobody is signed in; no row is then the member's own, whoever ticked it.
    std::optional<QString> me;
    QJsonObject row;
    bool mine;
  } cases[] = {
      {"m1", {{"status", "done"}, {"ticked_by", "m1"}}, true},
      {"m1", {{"status", "done"}, {"ticked_by", "m2"}}, false},
      {"m1", {{"status", "issue"}, {"issue_by", "m1"}, {"ticked_by", "m2"}}, true},
      {"m1", {{"status", "issue"}, {"ticked_by", "m1"}}, false},
      {"m1", {{"status", "pending"}, {"ticked_by", "m1"}}, false},
      {"m1", {{"status", "Done"}, {"ticked_by", "m1"}}, false},
      {std::nullopt, {{"status", "done"}, {"ticked_by", "m1"}}, false},
  };
  // The status decides which column counts: "done" looks at ticked_by and "issue" at issue_by, so
  // an issue ticked by m1 without an issue_by is not m1's echo. The status is matched exactly, and
  // "Done" is no match.
  for (const auto& k : cases) EXPECT_EQ(app::checklistEchoIsMine(k.me, k.row), k.mine) << QJsonDocument(k.row).toJson().constData();

  struct Audit {
    QJsonObject row;
    bool repaints;
  } audits[] = {
      {{{"by_office", true}, {"fields", QJsonArray{"clock_out_at"}}}, true},
      {{{"by_office", true}, {"fields", QJsonArray{}}}, false},
      {{{"by_office", "true"}, {"fields", QJsonArray{"x"}}}, false},
      {{{"by_office", true}}, false},
      {{{"fields", QJsonArray{"x"}}}, false},
  };
  // by_office must be a real JSON true, so the text "true" does not count, and fields must hold at
  // least one entry. A missing key is treated like a false or empty one.
  for (const auto& a : audits) EXPECT_EQ(app::shiftAuditRepaints(a.row), a.repaints) << QJsonDocument(a.row).toJson().constData();
}

}  // namespace
