// How an announcement row reads, which audience a choice of members posts as, and who a post's
// receipts list.
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/features/announcements/ui/announcement_sheet.h"
#include "app/features/announcements/ui/announcements_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Goes through Profile::fromJson, so the role and active values are read the way a stored row's
// are. The name is built from the id: "w1" becomes "Member w1".
Profile member(const char* id, const char* role, bool active = true) {
  return Profile::fromJson({{"id", id}, {"org_id", "o1"}, {"role", role}, {"active", active},
                            {"full_name", QStringLiteral("Member %1").arg(QLatin1String(id))}});
}

// A complete, valid row that a test bends through `extra`. insert replaces an existing key, so
// row({{"created_by", "ma"}}) has the author ma, not m1, while the other fields stay as they are.
QJsonObject row(QJsonObject extra = {}) {
  // The time carries a +01:00 offset so that a reader which dropped the offset would be an hour
  // out and fail the createdAt check below.
  QJsonObject r{{"id", "a1"},        {"org_id", "o1"}, {"title", "Keys"}, {"body", "In the box"},
                {"created_by", "m1"}, {"created_at", "2026-03-04T10:00:00+01:00"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return r;
}

TEST(AnnouncementRow, AudienceRecipientsAndArchiveRead) {
  struct Case {
    const char* what;
    QJsonValue audience;
    AnnouncementAudience expected;
  };
  // The match is exact and in lower case. A missing, unknown or differently cased value reads as
  // all and does not throw, so a row with a new audience name still loads.
  const std::vector<Case> cases = {
      {"admins", "admins", AnnouncementAudience::admins},
      {"managers", "managers", AnnouncementAudience::managers},
      {"custom", "custom", AnnouncementAudience::custom},
      {"all", "all", AnnouncementAudience::all},
      {"missing", QJsonValue(QJsonValue::Undefined), AnnouncementAudience::all},
      {"unknown", "cleaners", AnnouncementAudience::all},
      {"capitals", "ADMINS", AnnouncementAudience::all},
  };
  for (const Case& c : cases) {
    QJsonObject r = row();
    // Leaving the key out is what makes the "missing" case: the parser then meets a row without
    // any audience, not one with a null in it.
    if (!c.audience.isUndefined()) r.insert("audience", c.audience);
    EXPECT_EQ(Announcement::fromJson(r).audience, c.expected) << c.what;
  }
  const Announcement plain = Announcement::fromJson(row({{"audience", "custom"}}));
  // A custom post without the embedded recipient rows still parses; its list of people is simply
  // empty.
  EXPECT_TRUE(plain.recipientIds.isEmpty());
  EXPECT_FALSE(plain.archivedAt.has_value());
  // 10:00 at +01:00 is 09:00 UTC, so the two texts name the same instant.
  EXPECT_EQ(plain.createdAt, *pobi::Instant::parse(QStringLiteral("2026-03-04T09:00:00Z")));
  // The full row covers the optional parts together: recipients keep the order of the embedded
  // array, archived_at becomes a value, and a null body reads as an empty string.
  const Announcement full = Announcement::fromJson(
      row({{"announcement_recipients", QJsonArray{QJsonObject{{"profile_id", "w1"}}, QJsonObject{{"profile_id", "w2"}}}},
           {"archived_at", "2026-03-05T10:00:00Z"},
           {"body", QJsonValue()}}));
  EXPECT_EQ(full.recipientIds, QStringList({"w1", "w2"}));
  EXPECT_TRUE(full.archivedAt.has_value());
  EXPECT_EQ(full.body, QString());
  // A fresh row is made on each pass, so exactly one key is missing when the parser throws. The
  // audience, the recipients and archived_at are not listed, since the rows above load without
  // them.
  for (const char* required : {"id", "title", "created_by", "created_at"}) {
    QJsonObject r = row();
    r.remove(QLatin1String(required));
    EXPECT_ANY_THROW((void)Announcement::fromJson(r)) << required;
  }
}

TEST(AnnouncementChoice, TheFirstGroupThatIsExactlyTheChoiceElseChosenPeople) {
  // "gone" is inactive, so "everyone" in this team means four of its five profiles.
  const std::vector<Profile> team{member("ad", "admin"), member("ma", "manager"), member("w1", "worker"),
                                  member("w2", "worker"), member("gone", "worker", false)};
  const std::vector<Profile> allAdmins{member("a1", "admin"), member("a2", "admin")};
  struct Case {
    const char* what;
    QStringList chosen;
    std::vector<Profile> members;
    AnnouncementAudience expected;
    const char* label;
  };
  // The order of the chosen ids does not matter, but the set must match a group exactly. With
  // admins only, the choice fits several groups and all wins. In the last case ma has become a
  // worker, so the managers group is just ad, and choosing ad and ma is custom. The label counts
  // the chosen ids: adding "gone" gives 5 people.
  const std::vector<Case> cases = {
      {"every active member", {"w2", "ad", "w1", "ma"}, team, AnnouncementAudience::all, "Everyone — 4 people"},
      {"the admins and managers", {"ma", "ad"}, team, AnnouncementAudience::managers, "Managers — 2 people"},
      {"the admins", {"ad"}, team, AnnouncementAudience::admins, "Admins — 1 person"},
      {"the housekeepers", {"w1", "w2"}, team, AnnouncementAudience::custom, "Selected people — 2 people"},
      {"everyone and a former member", {"w2", "ad", "w1", "ma", "gone"}, team, AnnouncementAudience::custom,
       "Selected people — 5 people"},
      {"an organisation of admins only: everyone first", {"a1", "a2"}, allAdmins, AnnouncementAudience::all,
       "Everyone — 2 people"},
      {"the office chosen before one of them became a worker", {"ad", "ma"},
       {member("ad", "admin"), member("ma", "worker"), member("w1", "worker")}, AnnouncementAudience::custom,
       "Selected people — 2 people"},
  };
  const AppLocalizations& t = *AppLocalizations::current();
  for (const Case& c : cases) {
    // The audience and its label are checked on the same inputs, so the words on the sheet cannot
    // drift from the audience that is posted.
    EXPECT_EQ(audienceOfChoice(c.chosen, c.members), c.expected) << c.what;
    EXPECT_EQ(choiceLabel(t, c.chosen, c.members), QString::fromUtf8(c.label)) << c.what;
  }
}

TEST(AnnouncementReceipts, TheGroupNowOrTheChosenPeopleWithoutTheAuthor) {
  const std::vector<Profile> team{member("ad", "admin"), member("ma", "manager"), member("w1", "worker"),
                                  member("late", "worker")};
  // The row has no audience key and therefore posts to all; its author is ma, who must be missing
  // from the list that follows.
  Announcement a = Announcement::fromJson(row({{"created_by", "ma"}}));
  EXPECT_EQ(announcementAudienceIds(a, team), QStringList({"ad", "w1", "late"})) << "who joined later is listed";
  // The managers group is ad and ma here. Taking out the author leaves ad.
  a.audience = AnnouncementAudience::managers;
  EXPECT_EQ(announcementAudienceIds(a, team), QStringList({"ad"}));
  a.audience = AnnouncementAudience::custom;
  // "x" belongs to no profile in the team and is still listed: for a custom post the stored ids
  // count, in their own order, less the author.
  a.recipientIds = {"w1", "ma", "x"};
  EXPECT_EQ(announcementAudienceIds(a, team), QStringList({"w1", "x"}));
}

// The writes the repository sends for a post and a receipt.
TEST(AnnouncementWrites, ACustomPostWritesItsPeopleASeenMarkTwiceIsNoFailure) {
  // Nobody signs in on this client. The post therefore has to work from the author and
  // organisation it is given, and the marks further down meet a missing session.
  auto http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  const AnnouncementRepository repo(&client);
  // The answer's recipient list is empty on purpose: the w1 and w2 expected in the result can then
  // only come from the ids passed to post.
  const QByteArray made = R"({"id":"a9","org_id":"o1","title":"Keys","body":"","audience":"custom","created_by":"m1",
                              "created_at":"2026-03-04T10:00:00Z","archived_at":null,"announcement_recipients":[]})";
  // The answers are queued in the order of the requests: first the announcement, then its
  // recipient rows.
  http->answer(pobitest::jsonResponse(201, made));
  http->answer(pobitest::jsonResponse(201, "[]"));
  const Announcement a = pobitest::run(
      repo.post(AnnouncementAudience::custom, QStringLiteral(" Keys "), QString(), QStringLiteral("m1"),
                QStringLiteral("o1"), {QStringLiteral("w1"), QStringLiteral("w2")}));
  EXPECT_EQ(a.recipientIds, QStringList({"w1", "w2"}));
  // An ASSERT, because the lines below index both requests and would read past the end if one were
  // missing.
  ASSERT_EQ(http->requests.size(), 2u) << "signed out: the organisation given is used without a profile read";
  EXPECT_TRUE(http->requests[0].url.toString().contains(QStringLiteral("select=id,org_id,title")));
  // The title was given as " Keys " and must leave trimmed.
  EXPECT_TRUE(http->requests[0].body.contains(R"("title":"Keys")"));
  EXPECT_TRUE(http->requests[1].url.toString().contains(QStringLiteral("announcement_recipients")));
  // Both people travel in one request body, one profile_id each, not in a request per person.
  EXPECT_EQ(http->requests[1].body.count("profile_id"), 2);

  // Cleared so that the count below covers this post alone.
  http->requests.clear();
  http->answer(pobitest::jsonResponse(201, made));
  (void)pobitest::run(repo.post(AnnouncementAudience::all, QStringLiteral("Keys"), QString(), QStringLiteral("m1"),
                                QStringLiteral("o1"), {QStringLiteral("w1")}));
  // w1 was passed here too; with the audience all, the list of people is ignored and no second
  // request follows.
  EXPECT_EQ(http->requests.size(), 1u) << "no people for a post to everyone";

  // Signed out, a seen mark sends nothing and an acknowledgement fails before sending.
  http->requests.clear();
  pobitest::run(repo.markSeen(QStringLiteral("a9"), QStringLiteral("o1")));
  EXPECT_THROW(pobitest::run(repo.markRead(QStringLiteral("a9"), QStringLiteral("o1"))), std::logic_error);
  // The list was cleared before both calls, so this covers the silent mark as well as the one that
  // throws.
  EXPECT_TRUE(http->requests.empty());
}

}  // namespace
