// What the manager home remembers on the device: the counts of the last visit and the hidden rows.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/admin/data/attention_cache.h"
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/domain/admin/data/needs_you_hidden.h"
#include "app/core/session/app_providers.h"
#include "platform/prefs/prefs.h"
#include "tests/support/event_wait.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks what the manager home keeps in the device preferences: hidden rows, cached counts, and
// the day confirmation rules applied to rows parsed from JSON. The tests of hidden rows and counts
// share one temporary preferences store, fresh for each test. Sessions are built and dropped over
// that store, so what a later session sees must have come through the preferences. The rules for
// hiding and for confirmations are also called directly, on values built in the test.
struct HomeData : ::testing::Test {
  std::unique_ptr<pobi::ProviderContainer> signedIn(const QString& org, const QString& member) {
    const auto profile = app::Profile::fromJson(QJsonObject{{"id", member}, {"org_id", org}, {"role", "admin"}});
    auto c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs),
                      app::profileProvider.overrideWithValue(app::ProfileValue(profile))}});
    (void)c->read(app::profileProvider);
    // The profile is read once to start it, then waited for, because the hidden rows depend on
    // which member and organisation are signed in.
    pobitest::waitUntil([&] { return c->read(app::profileProvider).hasValue(); }, 2000);
    return c;
  }
  // Declared before prefs, so the directory exists when prefs opens it and is removed only after
  // prefs is gone.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
};

TEST_F(HomeData, HiddenRowsAreKeptPerMemberAndOrganisation) {
  const QString today = QStringLiteral("2026-12-17");
  {
    auto c = signedIn("o1", "m1");
    c->notifier(app::needsYouHiddenProvider).hide("linen", 2, today);
    c->notifier(app::needsYouHiddenProvider).hide("awaiting", 1, today, true);
    EXPECT_EQ(c->read(app::needsYouHiddenProvider).size(), 2);
  }
  // Each of the last two cases changes one half of the pair: another member of o1, then the same
  // member id in o2. Neither may see the two rows.
  struct Case {
    const char* org;
    const char* member;
    int rows;
  } cases[] = {{"o1", "m1", 2}, {"o1", "m2", 0}, {"o2", "m1", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.org) + "/" + k.member);
    auto c = signedIn(k.org, k.member);
    EXPECT_EQ(c->read(app::needsYouHiddenProvider).size(), k.rows);
  }
  // This session stays open while a second one reads the same store, so each change must have
  // reached the preferences by then, not only this container's state.
  auto c = signedIn("o1", "m1");
  c->notifier(app::needsYouHiddenProvider).unhide("linen");
  EXPECT_EQ(signedIn("o1", "m1")->read(app::needsYouHiddenProvider).keys(), QStringList({"awaiting"}));
  c->notifier(app::needsYouHiddenProvider).unhideAll();
  EXPECT_TRUE(signedIn("o1", "m1")->read(app::needsYouHiddenProvider).isEmpty());
}

TEST_F(HomeData, AHiddenRowComesBackOnANewDayOrWhenSomethingNewArrives) {
  const QString today = QStringLiteral("2026-12-17");
  // Each entry holds the count when hidden, the day it was hidden, and whether it is hidden for
  // good.
  const app::NeedsYouHiddenRows rows = {{"linen", {2, today, false}},
                                        {"awaiting", {1, QStringLiteral("always"), true}},
                                        {"orders", {1, QStringLiteral("2026-12-16"), false}}};
  // linen was hidden at 2, so 2 or 1 keeps it hidden and 3 brings it back. awaiting stays hidden
  // even at 9, orders was hidden the day before, and time_off has no entry.
  struct Case {
    const char* row;
    int count;
    bool hidden;
  } cases[] = {{"time_off", 3, false}, {"linen", 2, true},   {"linen", 1, true},  {"linen", 3, false},
               {"awaiting", 9, true},  {"orders", 1, false}};
  for (const Case& k : cases)
    EXPECT_EQ(app::needsYouRowHidden(rows, k.row, k.count, today), k.hidden) << k.row << " " << k.count;

  // Read back from the device: yesterday's entries go, "always" stays, unreadable text is nothing.
  const QString stored = app::encodeNeedsYouHidden(rows);
  EXPECT_EQ(app::decodeNeedsYouHidden(stored, today).keys(), QStringList({"awaiting", "linen"}));
  EXPECT_EQ(app::decodeNeedsYouHidden(stored, std::nullopt).size(), 3) << "today unknown: all kept";
  // Well-formed JSON, but the count is text and the day is not today's; the entry is dropped
  // without an error.
  EXPECT_TRUE(app::decodeNeedsYouHidden(QStringLiteral("{\"linen\":{\"n\":\"2\",\"day\":\"x\"}}"), today).isEmpty());
  EXPECT_TRUE(app::decodeNeedsYouHidden(QStringLiteral("not json"), today).isEmpty());
}

TEST_F(HomeData, TheAttentionCacheKeepsCountsPerMemberUntilItIsCleared) {
  const app::AttentionCache cache(&prefs);
  EXPECT_EQ(cache.read(std::nullopt, "running"), std::nullopt);
  cache.write(QStringLiteral("m1"), "running", 3);
  cache.write(QStringLiteral("m2"), "running", 5);
  EXPECT_EQ(cache.read(QStringLiteral("m1"), "running"), 3);
  EXPECT_EQ(cache.read(QStringLiteral("m2"), "running"), 5);
  EXPECT_EQ(cache.read(QStringLiteral("m1"), "staff"), std::nullopt);
  // The last write names the user; the reads of m1 in between do not change it.
  EXPECT_EQ(cache.lastUserId(), QStringLiteral("m2"));
  // A key outside the cache, to show that clearing leaves other preferences alone.
  prefs.setString("other", "kept");
  cache.clearNow();
  EXPECT_EQ(cache.read(QStringLiteral("m1"), "running"), std::nullopt);
  EXPECT_EQ(cache.lastUserId(), std::nullopt);
  EXPECT_EQ(prefs.getString("other"), QStringLiteral("kept"));
}

TEST_F(HomeData, DayConfirmationRulesAndRows) {
  const auto row = [](const char* id, const char* worker, const char* kind) {
    return QJsonObject{{"id", id},         {"org_id", "o1"}, {"worker_id", worker}, {"work_date", "2026-12-17"},
                       {"kind", kind},     {"confirmed_at", "2026-12-17T09:05:00+00:00"}, {"confirmed_via", "tap"}};
  };
  QList<app::DayConfirmation> list;
  for (const auto& r : {row("1", "a", "housekeeping"), row("2", "a", "housekeeping"), row("3", "c", "housekeeping"),
                        row("4", "b", "maintenance")})
    list << app::DayConfirmation::fromJson(r);
  // a has two housekeeping rows but counts once, b has only a maintenance row, and c is not asked
  // about. The repeated b counts once in the total, giving 1 of 2.
  EXPECT_EQ(app::seenCount(list, app::DayKind::housekeeping, {"a", "b", "b"}), std::make_pair(1, 2));
  EXPECT_EQ(app::confirmationFor(list, app::DayKind::housekeeping, "a")->id, QStringLiteral("1"));
  EXPECT_EQ(app::confirmationFor(list, app::DayKind::housekeeping, "b"), std::nullopt) << "b confirmed the jobs only";
  // Matching is case-sensitive: the capital M makes this an unknown kind, which falls back to
  // housekeeping.
  EXPECT_EQ(app::dayKindFromWire("Maintenance"), app::DayKind::housekeeping);
  EXPECT_EQ(list[0].confirmedAt, QDateTime(QDate(2026, 12, 17), QTime(9, 5), Qt::UTC));

  struct Broken {
    const char* column;
    QJsonValue value;
  } broken[] = {{"id", QJsonValue()}, {"org_id", 7}, {"work_date", "17/12/2026"}, {"confirmed_at", "soon"}};
  for (const Broken& b : broken) {
    QJsonObject r = row("9", "a", "housekeeping");
    // A null value stands for a missing column; the others replace a good value with a wrong type
    // or an unreadable date. The rest of the row stays valid, so the error comes from that one
    // column.
    if (b.value.isUndefined() || b.value.isNull()) r.remove(QString::fromLatin1(b.column));
    else r.insert(QString::fromLatin1(b.column), b.value);
    EXPECT_THROW((void)app::DayConfirmation::fromJson(r), app::DayConfirmationFormatError) << b.column;
  }
}

}  // namespace
