// What the first-run screens send and keep: the organisation calls' parameters and answers, the
// role chips of an invite, and the device's first-run flags.
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/orgs/create_org.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "tests/platform/channels/wait_task.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Waits for a task and hands back its value. A failure inside the task has to come out of this
// call, since the EXPECT_THROW below depends on it.
template <typename T>
T run(QCoro::Task<T> task) {
  return waitTask(std::move(task));
}

TEST(OrgCalls, NamesAreSentTrimmedAndAMissingFullNameAsNull) {
  EXPECT_EQ(app::createOrganisationArgs(QStringLiteral("  Sunny Flats "), QStringLiteral(" Ann ")),
            (QJsonObject{{"p_name", "Sunny Flats"}, {"p_full_name", "Ann"}}));
  // With no full name the key is still sent, holding null, rather than being left out.
  EXPECT_EQ(app::createOrganisationArgs(QStringLiteral("Co"), std::nullopt),
            (QJsonObject{{"p_name", "Co"}, {"p_full_name", QJsonValue::Null}}));
  EXPECT_EQ(app::acceptInviteArgs(QStringLiteral(" ABCD1234 "), std::nullopt),
            (QJsonObject{{"p_code", "ABCD1234"}, {"p_full_name", QJsonValue::Null}}));
}

TEST(OrgCalls, APeekIsTheFirstRowOfAListAndNothingElse) {
  const QJsonObject row{{"org_name", "Sunny"}, {"role", "admin"}, {"is_housekeeper", true}};
  // The second, empty row must make no difference to the answer.
  EXPECT_EQ(app::invitePeekFrom(QJsonArray{row, QJsonObject{}}),
            (app::InvitePeek{.orgName = "Sunny", .role = "admin", .isHousekeeper = true}));
  EXPECT_FALSE(app::invitePeekFrom(QJsonArray{}));
  EXPECT_FALSE(app::invitePeekFrom(QJsonValue::Null));
  EXPECT_FALSE(app::invitePeekFrom(row)) << "a row outside a list";
  // An empty row still counts as an invite, unlike an empty list: every key it lacks falls back to
  // the default of InvitePeek.
  EXPECT_EQ(app::invitePeekFrom(QJsonArray{QJsonObject{}}), app::InvitePeek{}) << "worker, no name, no work";
}

// A plain worker gets the member chip, but one with a kind of work gets the work chips alone.
// Managers and admins keep their role chip, and an admin's work follows it.
TEST(OrgCalls, TheChipsOfAnInvite) {
  const auto& t = app::AppLocalizations::of();
  struct Case {
    app::InvitePeek peek;
    QStringList chips;
  } cases[] = {
      {{.role = "worker"}, {t.inviteRoleMember()}},
      {{.role = "admin", .isHousekeeper = true}, {t.roleAdmin(), t.roleHousekeeper()}},
      {{.role = "manager"}, {t.roleManager()}},
      {{.role = "worker", .isHousekeeper = true, .isHandyman = true}, {t.roleHousekeeper(), t.roleHandyman()}},
  };
  for (const auto& c : cases) EXPECT_EQ(app::joiningAsChips(t, c.peek), c.chips) << c.peek.role.toStdString();
}

// The calls over a recorded procedure seam.
struct Recorder {
  QList<std::pair<QString, QJsonObject>> calls;
  // Must be set before the first call, because an empty std::function throws when it is called.
  std::function<QJsonValue(const QString&)> answer;
  // The returned function keeps a pointer to this Recorder, which therefore has to outlive the
  // container that uses it. Name and arguments are taken by value so that they live in the
  // coroutine's own frame.
  app::OrgRpc rpc() {
    return [this](QString name, QJsonObject args) -> QCoro::Task<QJsonValue> {
      // Noted before the answer is asked for, so a call that is refused by a throw is counted too.
      calls.append({name, args});
      co_return answer(name);
    };
  }
};

TEST(OrgCalls, CreateFallsBackToTheOlderCallOnlyWhenTheServerLacksTheNewer) {
  // PGRST202 is PostgREST's code for a function it cannot find, which here permits the second
  // call. P0001 is an error raised by a database function itself, so it must reach the caller.
  for (const char* refusal : {"PGRST202", "P0001"}) {
    Recorder r;
    // Refuses just the newer call; any other name, such as the older call's, is answered with
    // "org-1".
    r.answer = [refusal](const QString& name) -> QJsonValue {
      if (name == "create_organisation_v2")
        throw pobi::PostgrestException(QStringLiteral("refused"), QString::fromLatin1(refusal));
      return QStringLiteral("org-1");
    };
    pobi::ProviderContainer c({.overrides = {app::orgRpcProvider.overrideWithValue(r.rpc())}});
    auto create = c.read(app::createOrganisationProvider);
    const bool older = QString::fromLatin1(refusal) == "PGRST202";
    if (older) {
      EXPECT_EQ(run(create(QStringLiteral(" Co "), QStringLiteral("Ann"), QStringLiteral("req-1"))), "org-1");
      ASSERT_EQ(r.calls.size(), 2);
      EXPECT_EQ(r.calls[0].second.value("p_request_id"), "req-1");
      EXPECT_EQ(r.calls[1].first, "create_organisation");
      // The older call gets the trimmed name and no p_request_id.
      EXPECT_EQ(r.calls[1].second, (QJsonObject{{"p_name", "Co"}, {"p_full_name", "Ann"}}));
    } else {
      EXPECT_THROW(run(create(QStringLiteral("Co"), std::nullopt, QStringLiteral("req-1"))), pobi::PostgrestException);
      EXPECT_EQ(r.calls.size(), 1) << "no second call after another refusal";
    }
    c.dispose();
  }
}

TEST(OrgCalls, AcceptAnswersNoneForACodeThatIsNoLongerValid) {
  Recorder r;
  // The same null answers both calls below: accepting gives no result, and peeking gives no
  // invite.
  r.answer = [](const QString&) { return QJsonValue::Null; };
  pobi::ProviderContainer c({.overrides = {app::orgRpcProvider.overrideWithValue(r.rpc())}});
  EXPECT_FALSE(run(c.read(app::acceptInviteProvider)(QStringLiteral("ABCD1234"), QStringLiteral("Jo"))));
  EXPECT_FALSE(run(c.read(app::peekInviteProvider)(QStringLiteral("ABCD1234"))));
  c.dispose();
}

TEST(OnboardingFlags, MarksLandOnDiskAndEachReaderRemovesItsOwn) {
  QTemporaryDir dir;
  {
    // This scope ends the first store before the second opens the same folder, so the flags read
    // afterwards must have come from disk.
    pobi::Prefs prefs(dir.path());
    app::OnboardingFlags flags(prefs);
    EXPECT_FALSE(flags.justCreated() || flags.justJoined() || flags.notifCardPending());
    // One mark sets two flags, the joined one and the notification card, and each is cleared on
    // its own further down.
    flags.markJoined();
  }
  pobi::Prefs reopened(dir.path());
  app::OnboardingFlags flags(reopened);
  EXPECT_TRUE(flags.justJoined());
  EXPECT_TRUE(flags.notifCardPending());
  EXPECT_FALSE(flags.justCreated());
  flags.clearNotifCard();
  EXPECT_TRUE(flags.justJoined());
  EXPECT_FALSE(flags.notifCardPending());
  flags.markCreated();
  flags.clearJoined();
  // markCreated put the card flag back after clearNotifCard had removed it, and clearJoined took
  // away only the joined flag, so two keys are left.
  EXPECT_EQ(reopened.keys(), (QStringList{"onboarding_created", "onboarding_notif_card"}));
}

}  // namespace
