// The organisation rules that need no backend: what a settings save sends, the two number limits,
// role lines and names of memberships, the deletion's failure kinds and name check, the pill's name
// fit, and the adoption's two-second latch.
#include "app/core/auth/session_reset.h"
#include "app/core/data/row_cache.h"
#include "app/core/widgets/orgs/create_org_sheet.h"
#include "app/core/widgets/orgs/join_sheet.h"
#include "app/core/widgets/orgs/org_pill.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/orgs/org_switch.h"
#include "app/core/widgets/orgs/org_switcher_sheet.h"
#include "app/core/orgs/switch_org.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/features/settings/data/delete_org.h"
#include "app/features/settings/ui/admin_org_settings_screen.h"
#include "app/features/settings/ui/delete_org_screen.h"
#include "app/core/media/app_storage.h"
#include "app/core/widgets/auth/account_parts.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/channels/wait_task.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Builds a settings record from a minimal row, where the extra keys are added to the two defaults
// or replace them. The currency key is present but null, which is not the same as a missing key:
// the save test also builds a record without it to show the difference.
OrgSettings row(QJsonObject extra = {}) {
  QJsonObject r{{"org_id", "o1"}, {"currency", QJsonValue::Null}};
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return OrgSettings::fromJson(r);
}

TEST(OrgSettingsSave, SendsOnlyWhatChangedAndOwnersOnlyColumnsOnlyForOwners) {
  // The base already holds 12 hours, so the case that sets 12 again ends up equal to it and must
  // send an empty object.
  const OrgSettings base = row({{"timezone", "Europe/Paris"}, {"long_shift_warn_hours", 12}});
  struct Case {
    const char* what;
    OrgSettings::Change change;
    bool owner;
    QJsonObject sent;
  } cases[] = {
      {"nothing", {}, true, {}},
      {"changed and changed back", {.longShiftWarnHours = 12}, true, {}},
      {"one column", {.weekStart = 3}, false, {{"week_start", 3}}},
      {"two columns", {.timezone = QString("Africa/Lagos"), .clockInNeedsPlan = true}, false,
       {{"timezone", "Africa/Lagos"}, {"clock_in_needs_plan", true}}},
      {"map by a non-owner is left out", {.managersSeeManagersOnMap = true}, false, {}},
      {"map by an owner", {.managersSeeManagersOnMap = true}, true, {{"managers_see_managers_on_map", true}}},
      {"a chosen currency", {.currency = QString("EUR")}, false, {{"currency", "EUR"}}},
  };
  // The comparison is on the whole object, so a column sent needlessly fails a case just as a
  // missing one does. The owner flag matters only for the map column: the same change gives an
  // empty object for a non-owner and one key for an owner.
  for (const Case& c : cases)
    EXPECT_EQ(base.copyWith(c.change).changesFrom(base, c.owner), c.sent) << c.what;

  // Without the column no currency goes, whatever the record says.
  const OrgSettings old = OrgSettings::fromJson({{"org_id", "o1"}});
  EXPECT_FALSE(old.toUpdate(true).contains("currency"));
  // The full update, unlike the difference above, carries unchanged columns too, but it still
  // leaves out the owners-only column for a non-owner.
  EXPECT_FALSE(old.toUpdate(false).contains("managers_see_managers_on_map"));
  EXPECT_FALSE(old.toUpdate(true).contains("org_id"));
  // The start mode is matched by its exact spelling. The upper-case value is not recognised, so
  // the record falls back to the manual start and writes that back.
  EXPECT_EQ(row({{"progress_start_mode", "AUTO_ON_OPEN"}}).toUpdate(false).value("progress_start_mode"), "manual_start");
}

TEST(OrgSettingsSave, CurrencyChangeAndCopiesThatCannotClearACurrency) {
  const OrgSettings nairobi = row({{"timezone", "Africa/Nairobi"}});
  // No currency is chosen here, so the effective one is derived from the time zone: Africa/Nairobi
  // gives KES.
  EXPECT_EQ(nairobi.currencyEffective(), "KES");
  // With no earlier record there is nothing to compare with, and a first load must not count as a
  // change.
  EXPECT_FALSE(OrgSettings::currencyChanged(std::nullopt, nairobi));
  EXPECT_TRUE(OrgSettings::currencyChanged(nairobi, nairobi.copyWith({.currency = QString("EUR")})));
  EXPECT_FALSE(OrgSettings::currencyChanged(nairobi, nairobi.copyWith({.weekStart = 2})));
  const OrgSettings chosen = nairobi.copyWith({.currency = QString("EUR")});
  // An absent field in a change means "keep", so an empty change leaves EUR in place and cannot
  // take the record back to the derived currency.
  EXPECT_EQ(chosen.copyWith({}).currency(), QString("EUR"));
}

// Both limits include their ends: 4 and 24 hours pass while 3 and 25 do not, and 0 and 180 minutes
// pass while -1 and 181 do not. An empty field gets a message of its own, asking for a number
// instead of naming the range.
TEST(OrgSettingsLimits, Ranges) {
  const auto& t = AppLocalizations::of();
  struct Case {
    std::optional<int> value;
    bool hours;
    std::optional<QString> error;
  } cases[] = {
      {std::nullopt, true, t.orgEnterHours()},  {3, true, t.orgBetweenHours(4, 24)}, {4, true, std::nullopt},
      {24, true, std::nullopt},                 {25, true, t.orgBetweenHours(4, 24)}, {std::nullopt, false, t.orgEnterMinutes()},
      {-1, false, t.orgBetweenMinutes(0, 180)}, {0, false, std::nullopt},             {180, false, std::nullopt},
      {181, false, t.orgBetweenMinutes(0, 180)},
  };
  for (const Case& c : cases) {
    const auto got = c.hours ? OrgSettingsLimits::longShiftHours(c.value, t) : OrgSettingsLimits::earlyMinutes(c.value, t);
    // The -999 only labels the empty value in a failure message; it is never given to a limit.
    EXPECT_EQ(got, c.error) << c.value.value_or(-999) << (c.hours ? " hours" : " minutes");
  }
  // Text that is not a number counts as 0, so "abc" with step 5 gives 5. The result stays within 0
  // and 9999: "0" with step -5 remains 0, and 9999 does not grow. These bounds are wider than the
  // hour and minute limits, which are checked separately.
  struct Bump {
    const char* text;
    int step;
    int result;
  } bumps[] = {{"", 1, 1}, {"0", -5, 0}, {"9999", 1, 9999}, {"abc", 5, 5}, {"16", -1, 15}};
  for (const Bump& b : bumps) EXPECT_EQ(AdminOrgSettingsScreen::bumped(b.text, b.step), b.result) << b.text;
  EXPECT_EQ(AdminOrgSettingsScreen::currencyLabel("GBP"), QString("GBP  £"));
}

// Admin hides the work flags, a manager shows them after the role, and a worker's flag takes the
// place of the plain role. A worker with no flag falls back to the worker label.
TEST(Memberships, RoleLinesNamesAndInitials) {
  const auto& t = AppLocalizations::of();
  struct Case {
    OrgMembership m;
    QString line;
  } cases[] = {
      {{.orgId = "a", .role = "admin", .isHousekeeper = true}, t.roleAdmin()},
      {{.orgId = "a", .role = "manager", .isHandyman = true}, t.roleManager() + " · " + t.roleHandyman()},
      {{.orgId = "a", .role = "worker"}, t.roleWorker()},
      {{.orgId = "a", .role = "worker", .isHousekeeper = true}, t.roleHousekeeper()},
  };
  for (const Case& c : cases) EXPECT_EQ(membershipRoleLine(t, c.m), c.line);

  // A name is given only when there are several memberships to tell apart. With one the answer is
  // empty, with two "  Sunny  " comes back trimmed, and a blank name or a list not yet loaded
  // gives nothing.
  const QList<OrgMembership> one{{.orgId = "a", .name = "Sunny", .role = "admin"}};
  const QList<OrgMembership> two{{.orgId = "a", .name = "  Sunny  ", .role = "admin"}, {.orgId = "b", .name = " ", .role = "worker"}};
  EXPECT_EQ(orgNameForPrefs(one, "a"), std::nullopt);
  EXPECT_EQ(orgNameForPrefs(two, "a"), QString("Sunny"));
  EXPECT_EQ(orgNameForPrefs(two, "b"), std::nullopt);
  EXPECT_EQ(orgNameForPrefs(std::nullopt, "a"), std::nullopt);

  EXPECT_EQ(orgInitialOf("  "), "?");
  EXPECT_EQ(orgInitialOf(" élan"), "É");
  // The broom takes two UTF-16 units, so the initial has to be a whole character; cutting after
  // the first QChar would leave half a surrogate pair.
  EXPECT_EQ(orgInitialOf("🧹 Sweep"), "🧹");
}

TEST(Memberships, TheCachedListIsAllOrNothing) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  const RowCache cache(prefs);
  EXPECT_EQ(cachedMemberships(std::nullopt), std::nullopt);
  // A cache with nothing written gives no list at all, not an empty one, so a caller can tell
  // "unknown" from "member of nothing".
  EXPECT_EQ(cachedMemberships(cache), std::nullopt);
  const QJsonObject good{{"org_id", "a"}, {"role", "admin"}, {"organizations", QJsonObject{{"name", "Sunny"}}}};
  // The write is a task and has to finish before the read, or the next check could still meet the
  // empty cache.
  waitTask(cache.write(QString("u1"), kMembershipsCacheName, {good}));
  ASSERT_TRUE(cachedMemberships(cache));
  EXPECT_EQ(cachedMemberships(cache)->first().name, "Sunny");
  // This replaces the list under the same user and name. The first row is still good, yet it is
  // not returned alone: a shortened list would look like a lost membership.
  waitTask(cache.write(QString("u1"), kMembershipsCacheName, {good, QJsonObject{{"role", "admin"}}}));
  EXPECT_EQ(cachedMemberships(cache), std::nullopt) << "one row without org_id spoils the list";
}

TEST(DeleteOrg, FailureKindsAndTheNameCheck) {
  // The exception takes its message first and its code second, the reverse of this helper's
  // arguments.
  auto refusal = [](const char* code, const char* message) {
    return std::make_exception_ptr(pobi::PostgrestException(message, QString(code)));
  };
  // The code is looked at first. P0001 is PostgreSQL's general code for a raised exception, so
  // there the message decides between a wrong name and any other failure. The same words under
  // 22023 do not count, and an error that is not from the database is "other".
  struct Case {
    std::exception_ptr error;
    DeleteOrgFailure kind;
  } cases[] = {
      {refusal("42501", "Only the person who created"), DeleteOrgFailure::notCreator},
      {refusal("57014", "canceling statement due to statement timeout"), DeleteOrgFailure::tooLarge},
      {refusal("P0001", "The organisation name does not match."), DeleteOrgFailure::nameMismatch},
      {refusal("P0001", "something else"), DeleteOrgFailure::other},
      {refusal("22023", "name does not match"), DeleteOrgFailure::other},
      {std::make_exception_ptr(std::runtime_error("SocketException: Connection refused")), DeleteOrgFailure::other},
  };
  for (const Case& c : cases) EXPECT_EQ(deleteOrgFailureOf(c.error), c.kind);

  // Outer spaces are ignored but case is not. Two names that are both blank after trimming do not
  // match, so an empty field can never confirm a deletion.
  EXPECT_TRUE(DeleteOrgScreen::nameMatches("  Sunny Flats ", "Sunny Flats"));
  EXPECT_FALSE(DeleteOrgScreen::nameMatches("sunny flats", "Sunny Flats"));
  EXPECT_FALSE(DeleteOrgScreen::nameMatches("", " "));
  // The length is counted after trimming: " a " has one character and is refused, " ab " has two
  // and passes.
  EXPECT_FALSE(orgNameAcceptable(" a "));
  EXPECT_TRUE(orgNameAcceptable(" ab "));
}

// The deletion loop over recorded calls.
TEST(DeleteOrg, ChunksUntilZeroThenTheFinalCallAtMostTwoThousand) {
  // The answer of 0 is itself a call, so 5, 3, 0 makes three chunks. A backend that never answers
  // 0 is stopped by the cap.
  struct Case {
    const char* what;
    std::function<int(int)> answer;  // call index -> rows removed
    int chunks;
  } cases[] = {
      {"first answer 0", [](int) { return 0; }, 1},
      {"5, 3, 0", [](int i) { return i == 0 ? 5 : i == 1 ? 3 : 0; }, 3},
      {"never 0", [](int) { return 7; }, kMaxDeleteChunks},
  };
  for (const Case& c : cases) {
    int chunks = 0, finals = 0;
    // The step before the deletion throws on purpose: the chunks and the final call must run all
    // the same. The co_return after the throw keeps that lambda a coroutine, so the error comes
    // out of the awaited task and not out of the plain call.
    pobi::ProviderContainer container({.overrides = {
        deleteOrgChunkRpcProvider.overrideWithValue(DeleteOrgChunk([&](QString) -> QCoro::Task<int> { co_return c.answer(chunks++); })),
        deleteOrgRpcProvider.overrideWithValue(DeleteOrgAction([&](QString) -> QCoro::Task<void> { ++finals; co_return; })),
        deleteOrgBeforeProvider.overrideWithValue(DeleteOrgBefore([]() -> QCoro::Task<void> { throw std::runtime_error("no"); co_return; })),
    }});
    waitTask(container.read(deleteOrgProvider)(QStringLiteral("Sunny")));
    EXPECT_EQ(chunks, c.chunks) << c.what;
    // The final call runs exactly once in each case, even when the cap ended the loop before a 0
    // came.
    EXPECT_EQ(finals, 1) << c.what;
    container.dispose();
  }
}

// The first number is the width the name asks for, the second the room it has; no room given means
// no limit. The smallest scale is 0.85 and is still allowed: 85 of 100 is scaled, 84 goes to two
// lines.
TEST(OrgPill, NameFit) {
  EXPECT_EQ(OrgPill::fitName(100, std::nullopt), OrgPill::NameFit::full);
  EXPECT_EQ(OrgPill::fitName(100, 100), OrgPill::NameFit::full);
  EXPECT_EQ(OrgPill::fitName(100, 85), OrgPill::NameFit::scaled);
  EXPECT_EQ(OrgPill::fitName(100, 84), OrgPill::NameFit::twoLines);
}

// A name squeezed into less than it asks is drawn smaller on one line, and that line fits its room:
// the kit cuts a line a fraction of a point too wide with an ellipsis.
TEST(OrgPill, ASqueezedNameFitsOnOneLineUntilItTakesTwo) {
  const auto style = [](double size) { return AppType::style(600, size, AppTheme::colors().inkText); };
  int tried = 0;
  for (const QString& name : {QStringLiteral("Demo Team"), QStringLiteral("Sunny Flats"), QStringLiteral("Harbour Homes & Co"),
                             QStringLiteral("فريق العرض")}) {
    const double full = textWidth(style(13), name);
    EXPECT_EQ(OrgPill::oneLineSize(name, full), 13.0) << name.toStdString();
    EXPECT_EQ(OrgPill::oneLineSize(name, std::nullopt), 13.0);
    // Starts half a point above the 85 % edge and widens in quarter points, so many fractional
    // widths are tried where rounding could make the line too wide.
    for (double room = full * 0.85 + 0.5; room < full; room += 0.25) {
      SCOPED_TRACE(name.toStdString() + " in " + std::to_string(room));
      const std::optional<double> size = OrgPill::oneLineSize(name, room);
      if (!size) {
        // Text width need not shrink in exact proportion to the font size. Two lines are therefore
        // accepted only if the name, measured at the smallest size, really is wider than the room.
        EXPECT_GT(textWidth(style(13 * 0.85), name), room) << "takes two lines where the smallest line fits";
        continue;
      }
      EXPECT_LE(textWidth(style(*size), name), room);
      EXPECT_GE(*size, 13 * 0.85);
      ++tried;
    }
    EXPECT_FALSE(OrgPill::oneLineSize(name, full * 0.8));
  }
  // Without this count the test could pass with every room answered by "two lines" and no size
  // ever measured.
  EXPECT_GT(tried, 40);
}

TEST(AdoptOrgChange, RunsAtMostOnceInTwoSecondsPerSession) {
  pobi::FakeClock clock;
  int restarts = 0;
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  prefs.setString("rows_u1_memberships", "[]");
  prefs.setString("home_attention_x", "1");
  pobi::ProviderContainer c({.overrides = {restartSessionProvider.overrideWithValue(std::function<void()>([&] { ++restarts; })),
                                           sharedPreferencesProvider.overrideWithValue(&prefs)},
                             .clock = &clock});
  // Each step moves the clock and then calls once. The call at 1,900 ms is held back and does not
  // renew the latch: 100 ms later the full two seconds since the first run are over and it runs
  // again. The last pair checks the edge, 1,999 ms against 2,000.
  struct Step {
    qint64 advanceMs;
    int restarts;
  } steps[] = {{0, 1}, {1'900, 1}, {100, 2}, {1'999, 2}, {1, 3}};
  for (const Step& s : steps) {
    clock.advance(s.advanceMs);
    adoptOrgChange(c);
    EXPECT_EQ(restarts, s.restarts) << "after " << s.advanceMs;
  }
  // Adopting a change also drops the cached rows, which belong to the organisation being left.
  EXPECT_TRUE(prefs.keysWithPrefix("rows_").isEmpty());
  c.dispose();
  // A fresh session has a latch of its own.
  pobi::ProviderContainer fresh({.overrides = {restartSessionProvider.overrideWithValue(std::function<void()>([&] { ++restarts; }))},
                                 .clock = &clock});
  // The clock has not moved since the last restart, so this run shows that the latch belongs to
  // the container and is not shared by the process.
  adoptOrgChange(fresh);
  EXPECT_EQ(restarts, 4);
  fresh.dispose();
}

}  // namespace

// The profile's storage row on a desktop says where the copies are: on this computer.
TEST(StorageRow, SaysTheCopiesAreOnThisComputer) {
  // The language is global to the process. The expected text is English, so it is set here and the
  // earlier one put back at the end.
  const auto before = AppLocalizations::current();
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
  pobi::ProviderContainer c({.overrides = {appStorageProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<StorageUse> {
    co_return StorageUse{.media = 150 * 1024, .tiles = 7 * 1024};
  })}});
  (void)waitTask(c.future(appStorageProvider));
  // The subtitle is a replaceable hook and has to be set before it is called. The storage future
  // was waited for above, so the hook finds a loaded value: 150 KB of media and 7 KB of tiles make
  // 157 KB, at 1,024 bytes each.
  ASSERT_TRUE(AccountParts::instance().storageSubtitle);
  EXPECT_EQ(AccountParts::instance().storageSubtitle(c), std::optional<QString>("157 KB on this computer"));
  AppLocalizations::setCurrent(before);
}
